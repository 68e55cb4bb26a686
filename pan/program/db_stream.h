// Sequential reading of a database file in records: the stream keeps a
// window of the file in memory and hands out spans of exactly the bytes a
// record needs, so every decoder works on checked bytes and a file that ends
// inside a record is noticed, never read past.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

struct NFILE;

class DbStream {
public:
    DbStream() = default;
    DbStream(const DbStream&) = delete;
    DbStream& operator=(const DbStream&) = delete;
    ~DbStream();

    // Opens the database file for reading through Db_open; false when it
    // cannot be opened.
    bool open(const std::string& name);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    const std::string& name() const { return name_; }

    // True when no byte is left.
    bool atEnd();
    // The next n bytes, consumed; an empty span (with n > 0) when the file
    // ends first, in which case nothing is consumed.
    std::span<const std::uint8_t> take(std::size_t n);
    // The next n bytes without consuming them; empty when the file ends first.
    std::span<const std::uint8_t> peek(std::size_t n);
    // One little-endian int32; false at the end of the file.
    bool readInt(std::int32_t& value);
    // Bytes consumed since the file was opened.
    std::uint64_t position() const { return consumed_; }

private:
    bool fill(std::size_t n);

    NFILE* file_ = nullptr;
    std::string name_;
    std::vector<std::uint8_t> window_;
    std::size_t start_ = 0;  // first unconsumed byte of the window
    bool eof_ = false;
    std::uint64_t consumed_ = 0;
};

}  // namespace zarn
