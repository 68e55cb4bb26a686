// The result of decoding a database file: the records, or where and why the
// bytes could not be trusted. Decoders never print or end the run; the level
// that knows the file reports the damage with the system's coded message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

// What kind of damage: bytes missing, or a count or size field that no
// writer produces (a stage may answer the two with different messages).
enum class Damage { truncated, badCount };

// Damage found by a decoder: the byte offset in the file and what is wrong.
struct FormatError {
    std::size_t offset = 0;
    std::string what;
    Damage kind = Damage::truncated;
};

// Either a decoded value or the FormatError that stopped the decoder.
template <class T>
class [[nodiscard]] Decoded {
public:
    Decoded(T value) : state_(std::move(value)) {}
    Decoded(FormatError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const FormatError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, FormatError> state_;
};

// A file of fixed-size records read with the record decoder `decode`; a part
// record at the end is damage.
template <class T, class Decode>
Decoded<std::vector<T>> decodeFixedRecords(std::span<const std::uint8_t> bytes, std::size_t size, Decode decode) {
    std::size_t whole = bytes.size() - bytes.size() % size;
    if (whole != bytes.size()) return FormatError{whole, "part of a record of " + std::to_string(size) + " bytes"};
    ByteReader in(bytes);
    std::vector<T> out(bytes.size() / size);
    for (auto& r : out) (void)decode(in, r);
    return out;
}

// "<what> at byte <offset>", the text a dump or a test shows for damage.
std::string describe(const FormatError& error);

}  // namespace zarn
