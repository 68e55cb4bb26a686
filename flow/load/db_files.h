// How the model's readers of the analysis database (the LPF tree, the
// statement loader, the module readers, the scheduler's loaders) reach its
// files: names in the database directory of the current Env, whole files read
// through the file layer and decoded by formats/, and the two messages for a
// file that cannot be opened (standard error 17) or is damaged (18).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "formats/syntax/ins_record.h"  // Ins_hasUsageRows, for the readers of %d.io

namespace zarn {

struct Vec;

// <tmpDir>/<name> and <tmpDir>/<num><extension> of the current Env.
std::string Flow_dbPath(const char* name);
std::string Flow_modPath(std::int32_t num, const char* extension);

// The bytes of a database file; nullopt after standard error 17 naming it.
std::optional<std::vector<std::uint8_t>> Flow_readDbFile(const std::string& path);
// Standard error 18 naming the file: its contents cannot be trusted.
void Flow_damaged(const std::string& path);

// The decoded records of a whole file; nullopt after error 17 or 18.
template <class T, class Decode>
std::optional<T> Flow_decodeDbFile(const std::string& path, Decode decode) {
    auto bytes = Flow_readDbFile(path);
    if (!bytes) return std::nullopt;
    Decoded<T> decoded = decode(std::span<const std::uint8_t>(*bytes));
    if (!decoded) {
        Flow_damaged(path);
        return std::nullopt;
    }
    return std::move(decoded).value();
}

// A packed bit set's bytes as a Vec of 8 bits a byte, bit i of byte i / 8
// least significant first.
void Vec_fromBytes(Vec* vec, std::span<const std::uint8_t> bytes);

}  // namespace zarn
