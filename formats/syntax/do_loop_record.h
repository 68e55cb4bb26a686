// %d.do: one DoLoopRecord per DO statement of a module, in statement order
// (one for each InsRecord of type 8).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/dump_names.h"
#include "zivid/endian.h"

namespace zarn {

struct DoLoopRecord {
    std::int32_t variable = 0;  // NameId of the control variable
    std::int32_t label = 0;     // terminal label, -1 none
    std::array<std::int32_t, 3> values{};  // start, end, step; kNotConstant when not folded
    std::array<std::string, 3> texts;      // their texts; the step "1" when absent

    std::int32_t start() const { return values[0]; }
    std::int32_t end() const { return values[1]; }
    std::int32_t step() const { return values[2]; }
    const std::string& startText() const { return texts[0]; }
    const std::string& endText() const { return texts[1]; }
    const std::string& stepText() const { return texts[2]; }
};

void encodeDoLoopRecord(ByteWriter& out, const DoLoopRecord& r);
[[nodiscard]] bool decodeDoLoopRecord(ByteReader& in, DoLoopRecord& r);
// "    do <var> label=<l> <start>,<end>,<step> [<text>] [<text>] [<text>]"
std::string dumpDoLoopRecord(const DoLoopRecord& r, const DumpNames& names);

}  // namespace zarn
