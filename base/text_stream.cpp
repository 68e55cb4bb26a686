// Owned text streams over FS: line reading into std::string, positions and
// writing, closed when the owner goes out of scope.
#include "base/text_stream.h"

#include <utility>

#include "base/str.h"

namespace zarn {

TextStream::TextStream(const std::string& path, const char* mode, bool quiet) : path_(path) {
    int saved = Err_ignore;
    if (quiet) Err_ignore = 1;
    fs_ = FS_open(path.c_str(), mode);
    Err_ignore = saved;
}

TextStream::TextStream(TextStream&& other) noexcept
    : fs_(std::exchange(other.fs_, nullptr)), path_(std::move(other.path_)) {}

TextStream& TextStream::operator=(TextStream&& other) noexcept {
    if (this != &other) {
        close();
        fs_ = std::exchange(other.fs_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

TextStream::~TextStream() { close(); }

bool TextStream::readLine(std::string& line) {
    if (!isOpen()) return false;
    Str* text = Str_new();
    if (!text) return false;
    bool got = Str_gets(text, fs_) != nullptr;
    if (got) {
        line.assign(Str_s(text));
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    Str_del(text);
    return got;
}

long TextStream::position() {
    long position = 0;
    if (isOpen()) FS_getpos(fs_, &position);
    return position;
}

bool TextStream::setPosition(long position) { return isOpen() && FS_setpos(fs_, &position) != 0; }

bool TextStream::write(std::string_view text) {
    if (!isOpen()) return false;
    return text.empty() || FS_write(fs_, text.data(), text.size()) != 0;
}

bool TextStream::close() {
    if (!fs_) return true;
    // FS_close keeps the stream of a failed close; a plain file's handle is
    // gone by then, so the record is released here.
    if (FS_close(&fs_)) return true;
    delete fs_;
    fs_ = nullptr;
    return false;
}

}  // namespace zarn
