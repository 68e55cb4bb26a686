// Little-endian reading and writing of binary database formats.
// Every file format of the system goes through these two classes: records are
// written and read field by field, never dumped as structs, and a reader never
// trusts the bytes it is given.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// Appends little-endian fields to a byte buffer.
class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // A 32-bit word most significant byte first, for the few formats that
    // store words in network order.
    void u32be(std::uint32_t v) {
        for (int i = 3; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void i32be(std::int32_t v) { u32be(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void bytes(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // A text in a fixed field of `width` bytes, NUL-padded. The caller checks
    // that it fits (a longer value must get a coded message, never be cut).
    void fixed(std::string_view s, std::size_t width) {
        std::size_t n = s.size() < width ? s.size() : width;
        bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
        bytes_.insert(bytes_.end(), width - n, 0);
    }
    void cstr(std::string_view s) {
        bytes(s);
        u8(0);
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    // Overwrites an int32 already written at `offset`.
    void patch_i32(std::size_t offset, std::int32_t v) {
        auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
    }
    // Overwrites a double already written at `offset`.
    void patch_f64(std::size_t offset, double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(bits >> (8 * i));
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Bounds-checked little-endian reader over a byte span. A read past the end
// sets the failed flag and yields zero; callers check ok() once after a record.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> b) : bytes_(b) {}

    bool ok() const { return !failed_; }
    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }
    void seek(std::size_t p) {
        if (p > bytes_.size()) failed_ = true;
        else pos_ = p;
    }

    std::uint8_t u8() {
        if (!need(1)) return 0;
        return bytes_[pos_++];
    }
    std::uint32_t u32() {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // A 32-bit word most significant byte first.
    std::uint32_t u32be() {
        if (!need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | bytes_[pos_ + i];
        pos_ += 4;
        return v;
    }
    std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
    std::uint64_t u64() {
        if (!need(8)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 8;
        return v;
    }
    double f64() {
        std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    float f32() {
        std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::span<const std::uint8_t> bytes(std::size_t n) {
        if (!need(n)) return {};
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // A NUL-padded text in a fixed field of `width` bytes.
    std::string fixed(std::size_t width) {
        auto s = bytes(width);
        std::string out(s.begin(), s.end());
        auto nul = out.find('\0');
        if (nul != std::string::npos) out.resize(nul);
        return out;
    }
    // A NUL-terminated text; fails when no NUL comes before the end.
    std::string cstr() {
        for (std::size_t i = pos_; i < bytes_.size(); ++i) {
            if (bytes_[i] == 0) {
                std::string out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                bytes_.begin() + static_cast<std::ptrdiff_t>(i));
                pos_ = i + 1;
                return out;
            }
        }
        failed_ = true;
        return {};
    }

private:
    bool need(std::size_t n) {
        if (failed_ || n > bytes_.size() - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace zarn
