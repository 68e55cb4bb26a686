// Pragma comments: comment lines whose squeezed text begins "$zarn" steer
// parallelization. Each pragma becomes one statement record of type 400-411
// and one names record whose body is the pragma's byte stream, which the
// later stages read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "san/output/defuse.h"
#include "san/output/global_files.h"
#include "san/core/state.h"
#include "san/core/units.h"
#include "zivid/endian.h"

namespace zarn {

inline constexpr int kMaxPragmaLines = 30;
inline constexpr std::size_t kMaxPragmaName = 41;

struct PragmaContext {
    SanState& s;
    GlobalNumbering& globals;
    UnitNames unit;
    ByteWriter& ins;  // the unit's statement records
    ByteWriter& ni;   // the unit's names records
    std::unordered_map<std::string, std::int32_t> locals{};  // built at first use
};

// Offers the comment record `statement` (records up to `end` exclusive
// follow it): the number of comment records that form a pragma, after its
// records have been written; 0 when the comment is no pragma.
std::int32_t scanPragma(PragmaContext& c, std::int32_t statement, std::int32_t end);

// Writes a pragma's statement record and names record.
void pragmaRecord(PragmaContext& c, const StatementRecord& first, std::int32_t code,
                  const std::vector<std::uint8_t>& body);

// The comment text squeezed: blanks, tabs and carriage returns removed,
// letters lower-cased.
std::string squeezePragmaText(std::string_view text);

}  // namespace zarn
