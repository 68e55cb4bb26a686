// Variable lengths. Arithmetic runs in 64 bits and is held to the int32 range
// of the files, so a huge declared array cannot wrap into a small or negative
// length that a later stage would trust.
#include "dan/load/lengths.h"

#include <algorithm>
#include <limits>

#include "dan/program/db_files.h"
#include "formats/data/length_file.h"
#include "dan/program/messages.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn::dan {
namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();

std::int32_t held(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, largest)); }

}  // namespace

std::int32_t Len_local(const Dan& d, int i, std::int32_t passed) {
    const ModuleTables& mod = d.mod;
    std::int64_t len = Type_size(mod.nameTypes[static_cast<std::size_t>(i)]);
    if (mod.isArr[static_cast<std::size_t>(i)] == 0) return held(len);
    for (const DimBounds& b : mod.dimBounds[static_cast<std::size_t>(i)]) {
        if (b.lower == kNotConstant || b.upper == kNotConstant) return held(passed);
        std::int64_t extent = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        if (extent <= 0) return 0;
        len = std::min<std::int64_t>(len * extent, largest);
    }
    return held(len);
}

void Len_compute(Dan& d, int m) {
    ModuleTables& mod = d.mod;
    ProgramTables& prog = d.prog;
    auto& lengths = prog.nameLengths[static_cast<std::size_t>(m)];
    if (lengths.size() < static_cast<std::size_t>(mod.N) + 1) lengths.resize(static_cast<std::size_t>(mod.N) + 1, 0);

    for (int i = mod.G; i < mod.N; ++i) {
        std::int32_t& slot = lengths[static_cast<std::size_t>(i)];
        std::int32_t len = Len_local(d, i, slot);
        if (mod.isArg[static_cast<std::size_t>(i)] != 0 && slot > 0 && slot < len) {
            danMessage(d, DanMessage::DummyLongerThanActual, Name_text(i), Name_text(m));
            if (prog.shortDummies.size() < static_cast<std::size_t>(mod.G)) prog.shortDummies.resize(static_cast<std::size_t>(mod.G));
            prog.shortDummies[static_cast<std::size_t>(m)].push_back(i);
        }
        slot = len;
    }

    // Invariant members: the largest length any module gives the member.
    auto& global = prog.globNameLengths;
    for (int v = mod.G; v < mod.N; ++v) {
        int g = mod.memberGlobal[static_cast<std::size_t>(v)];
        if (g >= 2 && g < mod.G)
            global[static_cast<std::size_t>(g)] = std::max(global[static_cast<std::size_t>(g)], lengths[static_cast<std::size_t>(v)]);
    }
    // Blocks: members without a global member name count positive, invariant
    // members negative, so a block seen only through member names keeps its
    // (smallest) negative sum and readers take its absolute value.
    for (const CommonBlock& block : mod.commons) {
        int g = block.id;
        if (g < 2 || g >= mod.G || prog.isCom[static_cast<std::size_t>(g)] == 0) continue;
        if (mod.memberLocal[static_cast<std::size_t>(g)] != 0) continue;
        std::int64_t sum = 0;
        for (int k = mod.G; k < mod.N; ++k) {
            if (block.members[static_cast<std::size_t>(k)] == 0) continue;
            std::int64_t len = lengths[static_cast<std::size_t>(k)];
            sum += mod.memberGlobal[static_cast<std::size_t>(k)] == 0 ? len : -len;
        }
        sum = std::clamp<std::int64_t>(sum, -largest, largest);
        std::int32_t& entry = global[static_cast<std::size_t>(g)];
        if (sum > 0) entry = std::max(entry, static_cast<std::int32_t>(sum));
        else if (sum < 0) entry = std::min(entry, static_cast<std::int32_t>(sum));
    }
    std::int64_t saved = global[static_cast<std::size_t>(m)];
    for (int k = mod.G; k < mod.N; ++k)
        if (mod.isSave[static_cast<std::size_t>(k)] != 0) saved += lengths[static_cast<std::size_t>(k)];
    global[static_cast<std::size_t>(m)] = held(saved);

    ByteWriter out;
    encodeLengths(out, std::span<const std::int32_t>(lengths.data(), static_cast<std::size_t>(mod.N)));
    writeDatabaseFile(moduleFile(m, "LEN"), out.data());
}

void Len_writeGlobal(Dan& d) {
    ByteWriter out;
    encodeLengths(out, d.prog.globNameLengths);
    writeDatabaseFile("0.LEN", out.data());
    d.prog.globNameLengths.clear();
}

}  // namespace zarn::dan
