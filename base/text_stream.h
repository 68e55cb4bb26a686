// TextStream: a file stream owned by one scope, for the programs that read
// and write text reports line by line (zarn.mak, zarn.inf). It goes through
// FS, so failures are the usual numbered messages 17 to 20 and 15.
#pragma once

#include <string>
#include <string_view>

#include "base/fs.h"

namespace zarn {

class TextStream {
public:
    TextStream() = default;
    // Opens through FS_open; with `quiet` a failed open reports nothing.
    TextStream(const std::string& path, const char* mode, bool quiet = false);
    TextStream(TextStream&& other) noexcept;
    TextStream& operator=(TextStream&& other) noexcept;
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    ~TextStream();

    bool isOpen() const { return FS_isOpen(fs_) != 0; }
    const std::string& path() const { return path_; }

    // The next line without its line end (a carriage return before it is
    // dropped too); false at the end of the file.
    bool readLine(std::string& line);
    // Byte position of the next read, and a return to such a position.
    long position();
    bool setPosition(long position);
    bool write(std::string_view text);
    // Closes now; false when the close failed (reported as code 20).
    bool close();

private:
    FS* fs_ = nullptr;
    std::string path_;
};

}  // namespace zarn
