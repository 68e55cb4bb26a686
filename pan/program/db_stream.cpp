// The window of a DbStream grows only to the largest record asked for and is
// refilled in large reads, so a long statement file costs a few big reads
// and no more memory than its largest record; a length past the end of the
// file costs no more than the file.
#include "pan/program/db_stream.h"

#include "stage/db.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {
constexpr std::size_t readChunk = 65536;
}

DbStream::~DbStream() { close(); }

bool DbStream::open(const std::string& name) {
    close();
    name_ = name;
    file_ = Db_open(name, "r");
    window_.clear();
    start_ = 0;
    eof_ = false;
    consumed_ = 0;
    return file_ != nullptr;
}

void DbStream::close() {
    if (file_ != nullptr) {
        nfclose(file_);
        file_ = nullptr;
    }
    window_.clear();
    window_.shrink_to_fit();
    start_ = 0;
}

bool DbStream::fill(std::size_t n) {
    if (window_.size() - start_ >= n) return true;
    if (file_ == nullptr) return false;
    // Move the unconsumed rest to the front before reading more.
    if (start_ > 0) {
        window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    // Read by chunks: a record length from a damaged file can ask for far
    // more than the file holds, and the window must grow only with bytes
    // that are really there.
    while (window_.size() < n && !eof_) {
        std::size_t want = readChunk;
        std::size_t old = window_.size();
        window_.resize(old + want);
        std::size_t got = nfread(window_.data() + old, 1, want, file_);
        window_.resize(old + got);
        if (got == 0) eof_ = true;
    }
    return window_.size() >= n;
}

bool DbStream::atEnd() { return !fill(1); }

std::span<const std::uint8_t> DbStream::take(std::size_t n) {
    if (!fill(n)) return {};
    std::span<const std::uint8_t> out(window_.data() + start_, n);
    start_ += n;
    consumed_ += n;
    return out;
}

std::span<const std::uint8_t> DbStream::peek(std::size_t n) {
    if (!fill(n)) return {};
    return {window_.data() + start_, n};
}

bool DbStream::readInt(std::int32_t& value) {
    auto b = take(4);
    if (b.size() != 4) return false;
    ByteReader r(b);
    value = r.i32();
    return true;
}

}  // namespace zarn
