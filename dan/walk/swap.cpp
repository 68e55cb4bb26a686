// Swap file. Blocks are appended at the end of the file; each is found again
// by the position and length recorded when it was written. Reading a block
// back when the data is still in memory, or a block that does not decode,
// is an internal fault of this program.
#include "dan/walk/swap.h"

#include "dan/walk/section_records.h"

#include "dan/program/memory.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "formats/data/packed_rows.h"
#include "formats/data/recurrence_block.h"
#include "formats/data/section_list.h"
#include "formats/syntax/ins_record.h"
#include "stage/db.h"
#include "stage/progress.h"
#include "zivid/nfile.h"

namespace zarn::dan {
namespace {

// Moves a level's USE and MOD section lists, flag rows and recurrence cells between memory and the
// swap file. Swap_out encodes whatever is in memory, appends it, notes its place in the swap table
// and empties the memory copy; the Swap_in functions follow that place back, refill the level and
// mark the place as used up. Swap_memCheck probes memory, picks levels to move and sets the memory
// level that Swap_out and loopEntry consult. SwapFile opens and closes the file around one module
// and installs itself as the hooks in d.lev.swap.
std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

constexpr long lowMemory = 51199;  // at or below: memory level 3

// Higher means scarcer: 71680 gives 1, 71679 gives 2 and 51199 gives 3. The last limit must stay
// one above lowMemory, or the check in Swap_memCheck and the level stored there would disagree.
int memoryLevel(long probe) {
    if (probe > 102399) return 0;
    if (probe >= 71680) return 1;
    if (probe >= 51200) return 2;
    return 3;
}

// The table has nloops + 1 entries, so levels 0 to nloops qualify. Without an open file every swap
// operation ends here.
bool active(const Dan& d, int level) {
    return d.swap.file != nullptr && level >= 0 && at(level) < d.swap.table.size();
}

// Appends a block at the end of the file and records where it went.
void writeBlock(Dan& d, SwapPlace& place, const ByteWriter& block) {
    NFILE* f = d.swap.file;
    // Reads leave the file position in the middle, so each write must first go to the end or it
    // would overwrite other blocks.
    if (nfseek(f, 0, 2) != 0) danSystem(d, systemCannotWrite);
    place.position = nftell(f);
    place.length = block.size();
    Db_write(block.data().data(), 1, block.size(), f);
}

std::vector<std::uint8_t> readBlock(Dan& d, SwapPlace& place) {
    NFILE* f = d.swap.file;
    std::vector<std::uint8_t> bytes(place.length);
    if (nfseek(f, place.position, 0) != 0) danSystem(d, systemCannotRead);
    if (!bytes.empty()) Db_read(bytes.data(), 1, bytes.size(), f);
    // A negative position means nothing is out. A second swap-in then returns early, and the next
    // swap-out appends a new block instead of reusing this one.
    place.position = -1;
    return bytes;
}

void outSections(Dan& d, int level) {
    SectionList& use = d.lev.useSections[at(level)];
    SectionList& mod = d.lev.modSections[at(level)];
    if (!use.present && !mod.present) return;
    ByteWriter block;
    // Both lists share one block and one place, so one present list is enough to write the pair.
    encodeSectionLists(block, levelSectionLists(d, level));
    writeBlock(d, d.swap.table[at(level)].sections, block);
    use = SectionList{};
    mod = SectionList{};
}

void outRow(Dan& d, Row& row, SwapPlace& place) {
    if (row.empty()) return;
    ByteWriter block;
    encodeFlagRow(block, row);
    writeBlock(d, place, block);
    row = Row{};
}

void outCells(Dan& d, int level) {
    auto& cells = d.lev.recCells[at(level)];
    if (cells.empty()) return;
    std::vector<RecurrenceCellRecord> records;
    for (const RecCell& c : cells) {
        RecurrenceCellRecord r{c.kind, c.line, {}, {}};
        if (c.kind >= kRecurrenceFormKind) {
            // Only kinds from kRecurrenceFormKind up carry a text and dependences, and for them
            // both are required; lower kinds store just kind and line.
            if (!c.text || c.deps.empty()) danSystem(d, systemAllocationFault);
            r.text = *c.text;
            r.deps = c.deps;
        }
        records.push_back(std::move(r));
    }
    ByteWriter block;
    encodeRecurrenceBlock(block, records);
    writeBlock(d, d.swap.table[at(level)].cells, block);
    cells.clear();
}

void inRow(Dan& d, Row& row, SwapPlace& place) {
    if (place.position < 0) return;
    // A row in memory while its block is still out would mean two copies, with no way to tell
    // which is current.
    if (!row.empty()) danSystem(d, systemInternal);
    auto rows = decodeFlagRows(readBlock(d, place), d.mod.N);
    if (!rows || rows.value().size() != 1) danSystem(d, systemInternal);
    row = std::move(rows).value().front();
}

}  // namespace

void Swap_out(Dan& d, int level) {
    if (!active(d, level) || d.swap.memLevel == 0) return;
    SwapEntry& e = d.swap.table[at(level)];
    outSections(d, level);
    outRow(d, d.lev.useRows[at(level)], e.use);
    outRow(d, d.lev.modRows[at(level)], e.mod);
    if (d.opt.optLevel > 0) outCells(d, level);
}

void Swap_inSections(Dan& d, int level) {
    if (!active(d, level)) return;
    SwapPlace& place = d.swap.table[at(level)].sections;
    if (place.position < 0) return;
    SectionList& use = d.lev.useSections[at(level)];
    SectionList& mod = d.lev.modSections[at(level)];
    if (use.present || mod.present) danSystem(d, systemInternal);
    std::vector<std::uint8_t> bytes = readBlock(d, place);
    if (d.mod.maxSections == 0) return;
    ByteReader in(bytes);
    SectionLists lists;
    // Bytes left over after decoding count as a fault too, since the block holds nothing but the
    // two lists.
    if (!decodeSectionLists(in, d.mod.numDims, lists) || !in.at_end()) danSystem(d, systemInternal);
    // Both lists come back as present, even if one of them is empty.
    use.present = mod.present = true;
    for (const SectionRecord& r : lists.use) use.sections.push_back(fromSectionRecord(r));
    for (const SectionRecord& r : lists.mod) mod.sections.push_back(fromSectionRecord(r));
}

void Swap_inUse(Dan& d, int level) {
    if (active(d, level)) inRow(d, d.lev.useRows[at(level)], d.swap.table[at(level)].use);
}

void Swap_inMod(Dan& d, int level) {
    if (active(d, level)) inRow(d, d.lev.modRows[at(level)], d.swap.table[at(level)].mod);
}

void Swap_inCells(Dan& d, int level) {
    if (!active(d, level)) return;
    SwapPlace& place = d.swap.table[at(level)].cells;
    if (place.position < 0) return;
    auto& cells = d.lev.recCells[at(level)];
    if (!cells.empty()) danSystem(d, systemInternal);
    std::vector<std::uint8_t> bytes = readBlock(d, place);
    ByteReader in(bytes);
    std::vector<RecurrenceCellRecord> records;
    if (!decodeRecurrenceBlock(in, d.mod.L, d.mod.N, records)) danSystem(d, systemInternal);
    for (RecurrenceCellRecord& r : records) {
        RecCell c;
        c.kind = r.kind;
        c.line = r.line;
        if (r.kind >= kRecurrenceFormKind) {
            c.text = std::move(r.text);
            c.deps = std::move(r.deps);
        }
        cells.push_back(std::move(c));
    }
}

// Each part has its own place, so parts that are not out are left as they are. The optLevel test
// matches the one in Swap_out.
void Swap_inAll(Dan& d, int level) {
    Swap_inSections(d, level);
    Swap_inUse(d, level);
    Swap_inMod(d, level);
    if (d.opt.optLevel > 0) Swap_inCells(d, level);
}

void Swap_memCheck(Dan& d) {
    SwapState& s = d.swap;
    long probe = Mem_tick(d);
    if (probe <= lowMemory && s.memLevel <= 2) {
        probe = Mem_probe(d);
        Progress_put(progressAction, "Swapping");
        // Goes outward from the level just outside the current one, which itself stays in memory,
        // and stops once the probe rises above lowMemory.
        for (int level = d.lev.curLevel - 1; level >= 0 && probe <= lowMemory; --level) {
            // An empty MOD row marks a level with nothing to move or already out. With optLevel
            // above 0, a level without recurrence cells is passed over as well.
            bool rowIn = at(level) < d.lev.modRows.size() && !d.lev.modRows[at(level)].empty();
            bool cellsIn = d.opt.optLevel <= 0 || !d.lev.recCells[at(level)].empty();
            if (!rowIn || !cellsIn) continue;
            Swap_out(d, level);
            probe = Mem_probe(d);
        }
    }
    const InsRecord& ins = d.walk.ins;
    // A statement with calls that is not a DO keeps the previous mode.
    if (ins.numCalls == 0) s.baseMode = 1;
    else if (ins.type == typeDo) s.baseMode = 17;
    s.memLevel = memoryLevel(probe);
    // The sum holds both mode and memory level, because the level is at most 3: 1 + 2 = 3 shows
    // "Analyzing instructions..", 17 + 2 = 19 shows "Analyzing module calls..". Sums above 16 are
    // reported at every check, others only when they change.
    int shown = s.baseMode + s.memLevel;
    if (shown != s.lastShown || shown > 16) {
        Position_report(d);
        static const char* const suffix[] = {"", ".", "..", ":."};
        std::string text = std::string("Analyzing ") + (shown > 16 ? "module calls" : "instructions") + suffix[s.memLevel];
        Progress_put(progressAction, text.substr(0, 27).c_str());
    }
    s.lastShown = shown;
}

// The loop count in d.lev must be set beforehand, as it sizes the table. Opening with "w+" drops
// the blocks of the previous module.
SwapFile::SwapFile(Dan& d) : d_(d) {
    SwapState& s = d.swap;
    s.table.assign(at(d.lev.nloops) + 1, SwapEntry{});
    s.file = Db_open("IO.SWP", "w+");
    s.lastShown = 0;
    d.lev.swap = this;
}

SwapFile::~SwapFile() {
    SwapState& s = d_.swap;
    s.table.clear();
    if (s.file != nullptr) {
        nfseek(s.file, 0, 2);
        Db_close(s.file);
        // With the file pointer null, later swap calls do nothing.
        s.file = nullptr;
    }
    s.lastShown = 0;
    // Unhooks only itself, so another SwapFile installed since then keeps its hooks.
    if (d_.lev.swap == this) d_.lev.swap = nullptr;
}

void SwapFile::loopEntry(int currentLevel) {
    // Stricter than Swap_out, which already works at memory level 1: entering a loop moves data
    // only at levels 2 and 3.
    if (d_.swap.memLevel <= 1) return;
    Position_report(d_);
    Swap_out(d_, currentLevel);
}

void SwapFile::out(int level) { Swap_out(d_, level); }
void SwapFile::inAll(int level) { Swap_inAll(d_, level); }
void SwapFile::inCells(int level) { Swap_inCells(d_, level); }
void SwapFile::memCheck() { Swap_memCheck(d_); }

}  // namespace zarn::dan
