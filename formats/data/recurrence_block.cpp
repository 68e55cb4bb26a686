// Recurrence blocks of IO.SWP.
//
//   offset  size  field
//   0       1     0
//   then per cell:
//           1     kind
//           4     line: 0.src line of the assignment that defined the cell
//           4     kinds 64 and more: t = length of the text + 1
//           t     kinds 64 and more: the text and its NUL
//           N     kinds 64 and more: dependency row, one byte per name
//   last    1     255
#include "formats/data/recurrence_block.h"

namespace zarn {

void encodeRecurrenceBlock(ByteWriter& out, std::span<const RecurrenceCellRecord> cells) {
    out.u8(0);
    for (const RecurrenceCellRecord& c : cells) {
        out.u8(c.kind);
        out.i32(c.line);
        if (c.kind < 64) continue;
        out.i32(static_cast<std::int32_t>(c.text.size()) + 1);
        out.cstr(c.text);
        out.bytes(c.deps);
    }
    out.u8(255);
}

bool decodeRecurrenceBlock(ByteReader& in, std::int32_t count, std::int32_t N, std::vector<RecurrenceCellRecord>& cells) {
    if (in.u8() != 0 || !in.ok() || count < 0 || N < 0) return false;
    cells.assign(static_cast<std::size_t>(count), RecurrenceCellRecord{});
    for (RecurrenceCellRecord& c : cells) {
        c.kind = in.u8();
        c.line = in.i32();
        if (!in.ok()) return false;
        if (c.kind < 64) continue;
        std::int32_t t = in.i32();
        if (!in.ok() || t < 1 || static_cast<std::size_t>(t) > in.remaining()) return false;
        auto text = in.bytes(static_cast<std::size_t>(t));
        if (text.back() != 0) return false;
        c.text.assign(text.begin(), text.end() - 1);
        auto deps = in.bytes(static_cast<std::size_t>(N));
        if (!in.ok()) return false;
        c.deps.assign(deps.begin(), deps.end());
    }
    return in.u8() == 255 && in.ok();
}

}  // namespace zarn
