// The COMMON registry of zarn.san and the check that every unit gives a
// block the same layout: only then may its members be treated as globals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "san/core/state.h"

namespace zarn {

// COMMON record (44 bytes):
//   offset size field
//   0      33   block name, NUL-padded ("" for blank COMMON)
//   36     4    member count: 0 until the check finds the block invariant
//   40     4    unit list: name indexes of the units' block records
struct CommonRecord {
    std::string name;
    std::int32_t memberCount = 0;
    std::int32_t unitList = 0;
};
CommonRecord commonRecord(SanState& s, std::int32_t index);
void storeCommonRecord(SanState& s, std::int32_t index, const CommonRecord& record);
std::int32_t commonCount(SanState& s);  // number of COMMON records

std::int32_t commonBlock(SanState& s, std::string_view name);
void addCommonMember(SanState& s, std::int32_t block, std::int32_t member);
std::int32_t commonMemberCount(SanState& s, std::int32_t block);
void checkCommonBlocks(SanState& s);

}  // namespace zarn
