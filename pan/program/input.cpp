// Input of the analysis database: the global files once per run, the files
// of a module into its tables, and the per-statement step that rewrites the
// statement's time record and reads its array sections. Every count and
// index read from a file is checked before it sizes or indexes anything; a
// bad one is a database error.
#include <algorithm>
#include <cmath>
#include <map>
#include <limits>
#include <set>

#include "pan/pan.h"
#include "formats/data/dan_version_record.h"
#include "formats/data/alias_record.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/length_file.h"
#include "formats/data/packed_rows.h"
#include "formats/data/recurrence_file.h"
#include "formats/file_bytes.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/type_codes.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

std::string moduleFile(const PanState& s, const char* extension) {
    return std::to_string(s.curModule) + "." + extension;
}

// The bytes of a database file; a missing file is fatal (system message 1).
std::vector<std::uint8_t> readFile(PanState& s, const std::string& name) {
    auto bytes = readFileBytes(Db_path(name));
    // Pan_fatal must not return here, since the next line moves the bytes out of the optional
    // without testing it again.
    if (!bytes) Pan_fatal(s, systemCannotOpen);
    return std::move(*bytes);
}

// A decoder's verdict on a file: bytes missing are a short read, a count no
// writer gives is a database error naming the file.
template <class T>
T decoded(PanState& s, Decoded<T> result, const std::string& name) {
    if (!result) {
        // A count that no writer gives is reported with the file name; every other kind of damage
        // falls through to the plain read failure below.
        if (result.error().kind == Damage::badCount) Pan_databaseError(s, ": " + name);
        Pan_fatal(s, systemCannotRead);
    }
    return std::move(result).value();
}

// A set over the locals as a flag vector over all names (local k at G + k).
FlagVector localFlags(PanState& s, const PackedBitSet& set) {
    // The result is indexed by name, so the first G flags stay 0. With G = 10, local 3 sets flag
    // 13; a member that would land at T or beyond is dropped.
    FlagVector flags(static_cast<std::size_t>(s.T()), 0);
    for (std::int32_t k : set.members())
        if (s.G() + k < s.T()) flags[static_cast<std::size_t>(s.G() + k)] = 1;
    return flags;
}

// A NameId of a database file as a name index of the module, checked.
int nameIndexOf(PanState& s, std::int32_t id, const std::string& file) {
    std::int64_t index = nameIndexOfId(id, s.G());
    // The check is made on the 64-bit index before it is narrowed to int, so callers can index any
    // table of T entries with the result.
    if (index < 0 || index >= s.T()) Pan_databaseError(s, ": " + file);
    return static_cast<int>(index);
}



// Numbers the COMMON blocks of the module in file order. commonOf leads from a name to that
// number, and commonGlobal leads from the number back to the block's global name. The SAVE flags
// must already be loaded, because members have theirs cleared here.
void readCommons(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.commonOf.assign(static_cast<std::size_t>(T), -1);
    m.commonGlobal.clear();
    m.commonMembers.clear();
    std::string name = moduleFile(s, "DCB");
    std::vector<std::uint8_t> bytes = readFile(s, name);
    ByteReader in(bytes);
    // At most G records are read, one number per block; the end of the file ends the loop earlier
    // without an error.
    for (int block = 0; block < G && !in.at_end(); ++block) {
        CommonMemberSet r;
        if (!decodeCommonMemberSet(in, r)) Pan_fatal(s, systemCannotOpen);
        if (static_cast<int>(r.members.bytes.size()) > s.P()) Pan_databaseError(s, ": " + name);
        int global = r.block;
        if (r.block >= 0 && r.block < T) m.commonOf[static_cast<std::size_t>(r.block)] = block;
        // This number marks the blank block and is not used as its name index. The search below
        // looks for the global that carries it, and index 1 stands in when none is found.
        if (r.block == 32002) {
            // The blank COMMON block: its global name, when there is one.
            global = 1;
            for (int g = 2; g < G; ++g)
                if (Stage_names().globals[static_cast<std::size_t>(g)] == "*main,") {
                    global = g;
                    break;
                }
        }
        m.commonGlobal.push_back(global);
        FlagVector flags = localFlags(s, r.members);
        for (int i = G; i < T; ++i) {
            if (!flags[static_cast<std::size_t>(i)]) continue;
            // A local listed in two blocks keeps the later one, as each record overwrites
            // commonOf. Membership of a COMMON block also takes the name out of the SAVE set.
            m.commonOf[static_cast<std::size_t>(i)] = block;
            m.isSave[static_cast<std::size_t>(i)] = 0;
        }
        m.commonMembers.push_back(std::move(flags));
    }
}

// Builds the EQUIVALENCE groups and the alias sets. It reads commonOf and commonGlobal, so
// readCommons has to run first for the same module.
void readEquivalences(PanState& s) {
    ModuleTables& m = s.m;
    int T = s.T();
    std::string name = moduleFile(s, "EQV");
    EquivalenceFile eqv = decoded(s, decodeEquivalenceFile(readFile(s, name), T), name);
    m.eqGroup.assign(static_cast<std::size_t>(T), -1);
    m.aliasGroup.assign(static_cast<std::size_t>(T), -1);
    m.eqMembers.clear();
    m.aliasMembers.clear();
    for (FlagVector& members : eqv.groups) {
        int g = static_cast<int>(m.eqMembers.size());
        // The loop walks this copy because it adds block globals to members as it goes; walking
        // members itself could treat an added global as a member in its own right. An added global
        // gets no eqGroup entry from this.
        FlagVector row = members;
        for (int j = 0; j < T; ++j) {
            if (!row[static_cast<std::size_t>(j)]) continue;
            m.eqGroup[static_cast<std::size_t>(j)] = g;
            // A COMMON member stands for its block too.
            int block = m.commonOf[static_cast<std::size_t>(j)];
            if (block >= 0 && static_cast<std::size_t>(block) < m.commonGlobal.size()) {
                int global = m.commonGlobal[static_cast<std::size_t>(block)];
                if (global >= 0 && global < T) members[static_cast<std::size_t>(global)] = 1;
            }
        }
        m.eqMembers.push_back(std::move(members));
    }
    // Each name of an alias row gets its own set, holding every name that
    // shares a row with it.
    for (const FlagVector& row : eqv.aliasRows) {
        for (int j = 0; j < T; ++j) {
            if (!row[static_cast<std::size_t>(j)]) continue;
            // Sets are built per name and are not merged transitively. Rows {a, b} and {b, c} give
            // a the set {a, b}, b the set {a, b, c} and c the set {b, c}.
            int& set = m.aliasGroup[static_cast<std::size_t>(j)];
            if (set == -1) {
                set = static_cast<int>(m.aliasMembers.size());
                m.aliasMembers.emplace_back(static_cast<std::size_t>(T), 0);
            }
            FlagVector& members = m.aliasMembers[static_cast<std::size_t>(set)];
            // Row entries can hold kAliasSameActual as well as a plain mark, so they are reduced
            // to 0 or 1 before being merged into the set.
            for (int k = 0; k < T; ++k) members[static_cast<std::size_t>(k)] |= row[static_cast<std::size_t>(k)] != 0 ? 1 : 0;
        }
    }
    // A pair is one actual only when every row holding both says so.
    m.sameActual.clear();
    // Pairs that some row does not mark as the same actual are collected apart and removed at the
    // end, so the outcome does not depend on the order of the rows.
    std::set<std::pair<int, int>> overlapping;
    for (const FlagVector& row : eqv.aliasRows) {
        std::vector<int> names;
        // Only locals take part. They are gathered in rising order, so every pair is stored with
        // the smaller index first and the two sets can be compared directly.
        for (int j = s.G(); j < T; ++j)
            if (row[static_cast<std::size_t>(j)] != 0) names.push_back(j);
        for (std::size_t x = 0; x < names.size(); ++x)
            for (std::size_t y = x + 1; y < names.size(); ++y) {
                bool same = row[static_cast<std::size_t>(names[x])] == kAliasSameActual &&
                            row[static_cast<std::size_t>(names[y])] == kAliasSameActual;
                (same ? m.sameActual : overlapping).insert({names[x], names[y]});
            }
    }
    for (const auto& pair : overlapping) m.sameActual.erase(pair);
}

void readLengths(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.nameLength.assign(static_cast<std::size_t>(T), 0);
    std::string name = moduleFile(s, "LEN");
    // This file may be missing, in which case the locals keep length 0. Entries past T are
    // ignored, and whatever it says about globals is overwritten by the loop below.
    if (auto bytes = readFileBytes(Db_path(name))) {
        std::vector<std::int32_t> lengths = decoded(s, decodeLengths(*bytes), name);
        for (std::size_t i = 0; i < lengths.size() && i < static_cast<std::size_t>(T); ++i) m.nameLength[i] = lengths[i];
    }
    for (int i = 0; i < G; ++i) {
        std::int32_t v = s.globalLength[static_cast<std::size_t>(i)];
        // The sign is dropped for the module's table only; s.globalLength keeps it. INT32_MIN has
        // no positive counterpart in 32 bits, so negating it would overflow, and it becomes
        // INT32_MAX instead.
        m.nameLength[static_cast<std::size_t>(i)] = v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v);
    }
}

void readTypes(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.nameType.assign(static_cast<std::size_t>(T), 0);
    std::string name = moduleFile(s, "tln");
    std::vector<std::int32_t> codes = decoded(s, decodeTypeCodes(readFile(s, name)), name);
    // One code per local but the last, "_control", which has none.
    if (static_cast<int>(codes.size()) < T - 1 - G) Pan_fatal(s, systemCannotRead);
    // Globals and the last local keep type 0. With G = 10 and T = 15, four codes are needed and
    // they go to names 10 to 13; further codes are ignored.
    for (int i = G; i <= T - 2; ++i) m.nameType[static_cast<std::size_t>(i)] = codes[static_cast<std::size_t>(i - G)];
}

void readRecurrences(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T(), R = s.R();
    // The tables have one row more than there are regions. The file fills rows 0 to R - 1, and row
    // R starts out as zeros, within reach of Pan_setRecKind.
    m.recKind.assign(static_cast<std::size_t>(R) + 1, std::vector<std::int8_t>(static_cast<std::size_t>(T), 0));
    m.recText.assign(static_cast<std::size_t>(R) + 1, {});
    m.recSet.assign(static_cast<std::size_t>(R) + 1, {});
    std::string name = moduleFile(s, "REC");
    std::vector<std::uint8_t> bytes = readFile(s, name);
    ByteReader in(bytes);
    for (int region = 0; region < R; ++region) {
        RecurrenceLevel level;
        // Levels lie one after another without an index, so a level that fails to decode leaves no
        // way to find the next one. Input that has run out and input that is malformed get
        // different messages.
        if (!decodeRecurrenceLevel(in, G, T - G, level)) Pan_fatal(s, in.at_end() ? systemCannotRead : systemCannotOpen);
        auto& kinds = m.recKind[static_cast<std::size_t>(region)];
        for (int g = 0; g < G && static_cast<std::size_t>(g) < level.globals.size(); ++g)
            kinds[static_cast<std::size_t>(g)] = static_cast<std::int8_t>(level.globals[static_cast<std::size_t>(g)]);
        for (int k = 0; k < T - G && static_cast<std::size_t>(k) < level.locals.size(); ++k) {
            RecurrenceEntry& e = level.locals[static_cast<std::size_t>(k)];
            int i = G + k;
            kinds[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(e.kind);
            // Text and dependences are kept only from this kind upwards; for a lower kind just the
            // number is stored. Both are moved out of the entry, which is not used again.
            if (e.kind >= kRecurrenceFormKind) {
                m.recText[static_cast<std::size_t>(region)][i] = std::move(e.text);
                m.recSet[static_cast<std::size_t>(region)][i] = std::move(e.deps);
            }
        }
    }
}

// Fills arrayNdims, which Pan_readSectionLists hands to its decoder, so this must run before the
// first section list of the module is read. A second record for the same name replaces the first.
void readArrayBounds(PanState& s) {
    ModuleTables& m = s.m;
    int T = s.T();
    m.arrayNdims.assign(static_cast<std::size_t>(T), 0);
    m.arrayBounds.clear();
    std::string name = moduleFile(s, "ARD");
    std::vector<std::uint8_t> bytes = readFile(s, name);
    ByteReader in(bytes);
    while (!in.at_end()) {
        ArrayBoundsRecord r;
        if (!decodeArrayBoundsRecord(in, r)) Pan_databaseError(s, ": " + name);
        int i = nameIndexOf(s, r.nameId, name);
        int d = static_cast<int>(r.dimensions.size());
        // Zero in arrayNdims is the value of a name without a bounds record, so a record with no
        // dimensions is refused instead of being stored.
        if (d == 0) Pan_fatal(s, systemAllocationFault);
        m.arrayNdims[static_cast<std::size_t>(i)] = d;
        if (d > m.maxDims) m.maxDims = d;
        m.arrayBounds[i] = std::move(r.dimensions);
    }
}

// An assumed-size dummy (last upper bound `*`) that every call passes the
// same stretch of an array of known size, as %d.ASZ says, ends where that
// stretch ends: its sections then have a last element the generated program
// can move. The other bounds must be constants to count the elements.
void boundAssumedSizes(PanState& s) {
    ModuleTables& m = s.m;
    // Without this file no dummy is bounded and the module is still read normally; a file that is
    // there but does not decode is a database error.
    auto bytes = readFileBytes(Db_path(moduleFile(s, "ASZ")));
    if (!bytes) return;
    auto decodedBytes = decodeLengths(*bytes);
    if (!decodedBytes) Pan_databaseError(s, ": " + moduleFile(s, "ASZ"));
    const std::vector<std::int32_t>& passed = decodedBytes.value();
    // The table is kept whole, including entries for names that the loop below leaves unbounded.
    m.passedBytes = passed;
    for (auto& [i, dims] : m.arrayBounds) {
        // The table can be shorter than the name list, so the index is tested before it is used. A
        // name without a positive byte count, without dimensions or that is not an argument keeps
        // its `*`.
        if (static_cast<std::size_t>(i) >= passed.size() || passed[static_cast<std::size_t>(i)] <= 0 || dims.empty() ||
            !m.isArg[static_cast<std::size_t>(i)])
            continue;
        ArrayDimension& last = dims.back();
        if (upperBoundText(last) != "*" || last.lower == kNotConstant) continue;
        std::int64_t size = Type_size(m.nameType[static_cast<std::size_t>(i)]);
        std::int64_t lead = 1;
        // lead counts the elements in one step of the last dimension: bounds 1:10 and 0:4 before
        // it give 10 * 5 = 50. A bound that is not constant makes it 0, which stops the loop and
        // leaves the array as it was.
        for (std::size_t k = 0; k + 1 < dims.size() && lead > 0; ++k)
            lead = dims[k].lower == kNotConstant || dims[k].upper == kNotConstant
                       ? 0
                       : lead * (static_cast<std::int64_t>(dims[k].upper) - dims[k].lower + 1);
        if (size <= 0 || lead <= 0) continue;
        // Both divisions round down, so only complete steps of the last dimension count. With 450
        // bytes passed, elements of 4 bytes and lead 10, this gives 112 elements, then extent 11;
        // a lower bound of 1 leads to upper 11.
        std::int64_t extent = passed[static_cast<std::size_t>(i)] / size / lead;
        std::int64_t upper = last.lower + extent - 1;
        // An extent of 0 means the stretch does not hold even one full step. The upper bound is
        // worked out in 64 bits and must fit the 32-bit field it is stored in.
        if (extent <= 0 || upper > std::numeric_limits<std::int32_t>::max()) continue;
        last.upper = static_cast<std::int32_t>(upper);
        // The number and the text are changed together, so that both forms of the bound agree.
        last.text = lowerBoundText(last) + ":" + std::to_string(upper);
        m.sizedByCallers.insert(i);
    }
}

// The blocks each name's storage may lie in (ModuleTables::storageBlocks).
// A name of an EQUIVALENCE group or an alias set may lie in what any name
// of it does; each group is walked once.
void readStorageBlocks(PanState& s) {
    // Needs the COMMON, EQUIVALENCE and alias tables of the module. Each list is free of
    // duplicates, and a name with no known block keeps an empty one.
    ModuleTables& m = s.m;
    const int G = s.G(), T = s.T();
    // Gives the block a name lies in by itself, before groups are considered: from blockOfGlobal
    // for a global, through commonOf and commonGlobal for a local. It is -1 when there is none.
    auto own = [&](int i) -> int {
        if (i < G) return static_cast<std::size_t>(i) < s.blockOfGlobal.size() ? s.blockOfGlobal[static_cast<std::size_t>(i)] : -1;
        int b = m.commonOf[static_cast<std::size_t>(i)];
        if (b < 0 || static_cast<std::size_t>(b) >= m.commonGlobal.size()) return -1;
        int g = m.commonGlobal[static_cast<std::size_t>(b)];
        // The blank block is named by the main program's marker here.
        if (g >= 0 && g < G && s.isCommon[static_cast<std::size_t>(g)]) return g;
        return s.blankBlock;
    };
    m.storageBlocks.assign(static_cast<std::size_t>(T), {});
    auto add = [&](int i, int block) {
        std::vector<int>& v = m.storageBlocks[static_cast<std::size_t>(i)];
        if (block >= 0 && std::find(v.begin(), v.end(), block) == v.end()) v.push_back(block);
    };
    for (int i = 0; i < T; ++i) add(i, own(i));
    auto spread = [&](const std::vector<FlagVector>& sets) {
        for (const FlagVector& set : sets) {
            // The blocks of a set are collected first and then given to each of its names. They
            // come from own and not from the growing lists, so which blocks a name gets does not
            // depend on the order in which the sets are walked.
            std::vector<int> blocks;
            for (int j = 0; j < T && static_cast<std::size_t>(j) < set.size(); ++j)
                if (set[static_cast<std::size_t>(j)] != 0)
                    if (int b = own(j); b >= 0 && std::find(blocks.begin(), blocks.end(), b) == blocks.end())
                        blocks.push_back(b);
            if (blocks.empty()) continue;
            for (int j = 0; j < T && static_cast<std::size_t>(j) < set.size(); ++j)
                if (set[static_cast<std::size_t>(j)] != 0)
                    for (int b : blocks) add(j, b);
        }
    };
    spread(m.eqMembers);
    spread(m.aliasMembers);
}

void readDoLoops(PanState& s) {
    ModuleTables& m = s.m;
    int R = s.R();
    m.doLoops.assign(static_cast<std::size_t>(R), DoLoop{});
    std::string name = moduleFile(s, "DO");
    std::vector<std::uint8_t> bytes = readFile(s, name);
    ByteReader in(bytes);
    // Region 0 is the module itself and has no DO record, so the file starts with region 1 and
    // entry 0 keeps its default value.
    for (int k = 1; k < R; ++k) {
        DoLoop& d = m.doLoops[static_cast<std::size_t>(k)];
        if (!decodeDoLoopRecord(in, d.record)) Pan_fatal(s, systemCannotRead);
        d.variable = nameIndexOf(s, d.record.variable, name);
    }
}

}  // namespace

bool rowsMeet(const Row& a, const Row& b) {
    // The longer row is compared only as far as the shorter one reaches, as if the missing bytes
    // were zero.
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] & b[i]) return true;
    return false;
}


void Pan_setRecKind(PanState& s, int region, int name, int kind) {
    // Indices outside the table are ignored silently. Region R is accepted, because
    // readRecurrences makes one row beyond the last region.
    if (region < 0 || static_cast<std::size_t>(region) >= s.m.recKind.size()) return;
    auto& kinds = s.m.recKind[static_cast<std::size_t>(region)];
    if (name >= 0 && static_cast<std::size_t>(name) < kinds.size()) kinds[static_cast<std::size_t>(name)] = static_cast<std::int8_t>(kind);
}

void Pan_progressPosition(PanState& s) {
    Progress_put(progressLine, s.curLine);
    // The file name is sent only when it differs from the last one sent, while the line goes out
    // on each call. lastFile has to change together with the display.
    if (s.curFile != s.lastFile) {
        Progress_put(progressFile, s.curFile.c_str());
        s.lastFile = s.curFile;
    }
}

std::string Pan_storedName(const PanState& s, int name) {
    const StageNames& n = Stage_names();
    // Indices below G are globals and the rest are locals shifted by G. Nothing is checked here,
    // so the caller must pass an index from 0 to T - 1.
    if (name < s.G()) return n.globals[static_cast<std::size_t>(name)];
    return n.locals[static_cast<std::size_t>(name - s.G())];
}

// Collects the names that are both in set and used by a loop region that one of the descriptors
// refers to. The same name can appear several times in the result, for instance when both bounds
// of a descriptor refer to one loop.
std::vector<int> Pan_loopControlNames(const PanState& s, const Descriptors& desc, const Row& set) {
    std::vector<int> names;
    int T = s.T();
    for (const SubscriptDescriptor& d : desc) {
        for (std::int32_t kind : {d.lowVar, d.upVar, d.loopRef}) {
            // A negative value refers to a loop region by its negated number, so -3 means region
            // 3. Other values name no loop, and a number of R or more has no row to look in.
            if (kind >= 0) continue;
            long q = -static_cast<long>(kind);
            if (q >= s.R()) continue;
            const Row& use = s.m.regionUseRows[static_cast<std::size_t>(q)];
            for (std::size_t b = 0; b < use.size() && b < set.size(); ++b) {
                // Visits the set bits of a byte from the lowest up, as both & (both - 1) clears
                // the lowest one. If byte 2 is 00010100 in binary, it yields names 18 and 20.
                for (auto both = static_cast<std::uint8_t>(use[b] & set[b]); both != 0;
                     both = static_cast<std::uint8_t>(both & (both - 1))) {
                    int n = static_cast<int>(b) * 8 + __builtin_ctz(both);
                    // Indices 0 and 1 and the last name, the control entry, are left out of the
                    // result.
                    if (n >= 2 && n < T - 1) names.push_back(n);
                }
            }
        }
    }
    return names;
}



void Pan_readGlobalLengths(PanState& s) {
    std::vector<std::int32_t> lengths = decoded(s, decodeLengths(readFile(s, "0.LEN")), "0.len");
    int G = s.G();
    // The table must cover every global, so the global names have to be loaded first. Extra
    // entries are cut off, and signs are kept as read.
    if (lengths.size() < static_cast<std::size_t>(G)) Pan_fatal(s, systemCannotRead);
    lengths.resize(static_cast<std::size_t>(G));
    s.globalLength = std::move(lengths);
}

void Pan_readGlobals(PanState& s) {
    StageNames& names = Stage_names();
    names.locals.clear();
    // The names come first, because their number G sizes each of the tables filled below and is
    // the limit for the indices in them.
    names.globals = decodeGlobalNames(readFile(s, "0.GN"));
    int G = names.G();
    if (G == 0) Pan_fatal(s, systemAllocationFault);
    Src_readFileNames(s.source);

    s.execCount.assign(static_cast<std::size_t>(G), 0.0);
    s.countKnown.assign(static_cast<std::size_t>(G), 0);
    // Only the main program starts with a known count, one execution. The other globals start at 0
    // and not known.
    for (int g = 0; g < G; ++g)
        if (names.globals[static_cast<std::size_t>(g)] == "*main") {
            s.execCount[static_cast<std::size_t>(g)] = 1.0;
            s.countKnown[static_cast<std::size_t>(g)] = 1;
        }

    GlobalSets sets = decoded(s, decodeGlobalSets(readFile(s, "0.DGN")), "0.dgn");
    s.isModule.assign(static_cast<std::size_t>(G), 0);
    s.isCommon.assign(static_cast<std::size_t>(G), 0);
    for (std::int32_t g : sets.isMod.members())
        if (g < G) s.isModule[static_cast<std::size_t>(g)] = 1;
    for (std::int32_t g : sets.isCom.members())
        if (g < G) s.isCommon[static_cast<std::size_t>(g)] = 1;
    names.globalIsCommon.assign(s.isCommon.begin(), s.isCommon.end());
    // A member's global ("_<block>@<j>") belongs to the block of that name.
    std::map<std::string, int> blockNamed;
    // Maps a block's name to its index; emplace keeps the first index if a name occurs twice. The
    // map must be complete before the next loop, since a member can precede its block.
    for (int g = 2; g < G; ++g)
        if (s.isCommon[static_cast<std::size_t>(g)]) blockNamed.emplace(names.globals[static_cast<std::size_t>(g)], g);
    s.blockOfGlobal.assign(static_cast<std::size_t>(G), -1);
    // A block belongs to itself, a member to the block its name gives, and other globals stay at
    // -1. With a block "abc" at index 7, the global "_abc@2" gets 7.
    for (int g = 2; g < G; ++g) {
        if (s.isCommon[static_cast<std::size_t>(g)]) {
            s.blockOfGlobal[static_cast<std::size_t>(g)] = g;
            continue;
        }
        std::string block = commonMemberBlock(names.globals[static_cast<std::size_t>(g)]);
        if (auto it = blockNamed.find(block); !block.empty() && it != blockNamed.end())
            s.blockOfGlobal[static_cast<std::size_t>(g)] = it->second;
    }
    auto blank = blockNamed.find(std::string(kBlankCommonName));
    s.blankBlock = blank == blockNamed.end() ? -1 : blank->second;

    // A missing 0.VER fails like a short one.
    std::vector<std::uint8_t> version = readFileBytes(Db_path("0.VER")).value_or(std::vector<std::uint8_t>{});
    if (version.size() < 4) Pan_fatal(s, systemCannotRead);
    if (std::string(version.begin(), version.begin() + 4) != kDanDatabaseVersion)
        Msg_fatal(s.curLine, s.curFile.c_str(), msgFatalModuleRow, static_cast<int>(panIncompatibleVersion));
    s.meanExtent = decoded(s, decodeDanVersionRecord(version), "0.ver").meanExtent;
    // The finiteness test is needed besides the range, because both comparisons are false for NaN
    // and would let it through.
    if (!std::isfinite(s.meanExtent) || s.meanExtent < 0 || s.meanExtent > 1e9) Pan_databaseError(s, ": 0.ver");

    Pan_readGlobalLengths(s);
    // Globals of no storage (modules without SAVE data, unused COMMON
    // members) are dropped from every row the analyses compare.
    s.globalRemoveMask.assign(static_cast<std::size_t>((G + 7) / 8), 0);
    // One bit per global, set for each length below 1, which includes negative lengths. Bits past
    // G in the last byte stay 0, and Pan_removeEmptyGlobals relies on that.
    for (int g = 2; g < G; ++g)
        if (s.globalLength[static_cast<std::size_t>(g)] < 1) rowSet(s.globalRemoveMask, g);
}

// On entry moduleCount is the upper limit of lists to take, and on return it is the number taken.
// Afterwards moduleGlobal and callees run in parallel, and each callee is either 0 or one of the
// modules in moduleGlobal.
void Pan_readCallLists(PanState& s) {
    Progress_put(progressAction, "Reading database");
    int G = s.G();
    int M = s.moduleCount;
    s.moduleGlobal.clear();
    s.callees.clear();
    std::vector<ModuleCallList> lists = decoded(s, decodeModuleCallLists(readFile(s, "0.mln")), "0.mln");
    s.inMln.assign(static_cast<std::size_t>(G), 0);
    for (int i = 0; i < M && static_cast<std::size_t>(i) < lists.size(); ++i) {
        const ModuleCallList& list = lists[static_cast<std::size_t>(i)];
        if (list.module > 0 && list.module < G) s.inMln[static_cast<std::size_t>(list.module)] = 1;
        // Negative callees are refused here because the warning below uses the number as an index
        // into the global names after testing only its upper limit.
        for (std::int32_t c : list.callees)
            if (c < 0) Pan_databaseError(s, ": 0.mln");
        s.moduleGlobal.push_back(list.module);
        s.callees.emplace_back(list.callees.begin(), list.callees.end());
    }
    s.moduleCount = static_cast<int>(s.moduleGlobal.size());
    std::set<int> known(s.moduleGlobal.begin(), s.moduleGlobal.end());
    for (auto& list : s.callees) {
        s.curLine = 0;
        s.curFile.clear();
        for (int& c : list) {
            if (c == 0 || known.count(c) != 0) continue;
            if (s.opt.listing && c < G)
                Pan_listf(s, "\n  WARNING: Unknown module: %s", Stage_names().globals[static_cast<std::size_t>(c)].c_str());
            // The entry is set to 0 and not erased, so the other callees keep their positions in
            // the list.
            c = 0;
        }
    }
}

Row Pan_readRow(PanState& s, DbStream& file) {
    // The row size follows from T, so the module's local names must be loaded before any row is
    // read.
    std::size_t size = packedRowBytes(s.T());
    auto bytes = file.take(size);
    if (bytes.size() != size) Pan_fatal(s, systemCannotRead);
    // The bytes are copied because the span points into the stream's window, which a later read
    // may shift or reallocate.
    return Row(bytes.begin(), bytes.end());
}

void Pan_removeEmptyGlobals(PanState& s, Row& row) {
    // Only bytes covered by the mask change. With G = 10 the second mask byte also spans names 10
    // to 15, which are locals; their mask bits are 0, so they survive.
    std::size_t n = s.globalRemoveMask.size() < row.size() ? s.globalRemoveMask.size() : row.size();
    for (std::size_t i = 0; i < n; ++i) row[i] &= static_cast<std::uint8_t>(~s.globalRemoveMask[i]);
}

// Reads the next pair of use and mod lists from the loop file or the statement file, both held in
// memory. Each has its own cursor, so calls must follow the order of the records: one call too
// many or too few shifts every later list.
SectionLists Pan_readSectionLists(PanState& s, bool loops, bool internalOnCount) {
    std::vector<std::uint8_t>& bytes = loops ? s.m.darBytes : s.m.arBytes;
    std::size_t& position = loops ? s.m.darPos : s.m.arPos;
    if (position >= bytes.size()) Pan_fatal(s, systemCannotRead);
    ByteReader in(bytes);
    in.seek(position);
    SectionLists lists;
    if (!decodeSectionLists(in, s.m.arrayNdims, lists)) Pan_databaseError(s, ": IO");
    position = in.pos();
    // A list can name at most as many entries as the module has arrays, so nArrays must be counted
    // before the first call. internalOnCount only chooses which error is raised.
    auto tooMany = [&s](std::size_t count) { return count > static_cast<std::size_t>(s.m.nArrays); };
    if (tooMany(lists.use.size()) || tooMany(lists.mod.size())) {
        if (internalOnCount) Pan_fatal(s, systemInternal);
        Pan_databaseError(s, ": IO");
    }
    return lists;
}

int Pan_readModule(PanState& s) {
    ModuleTables& m = s.m;
    // Drops everything held for the previous module, so nothing in the tables may be relied on
    // until the readers below have filled it again.
    m = ModuleTables{};
    m.module = s.curModule;
    StageNames& names = Stage_names();
    names.locals.clear();
    int G = s.G();

    if (!s.ins.open(moduleFile(s, "INS"))) Pan_fatal(s, systemCannotOpen);
    // The record is only peeked at to set the starting position, so it is still the first one
    // delivered when the statements are read.
    auto first = s.ins.peek(kInsRecordSize);
    InsRecord r;
    ByteReader firstReader(first);
    if (first.size() == kInsRecordSize && decodeInsRecord(firstReader, r)) {
        s.curStatement = r.start;
        Pan_locate(s, r.start);
        s.curLine = r.oriStart;
        Progress_put(progressModule, Name_text(s.curModule));
        Pan_progressPosition(s);
    }
    if (s.execCount[static_cast<std::size_t>(s.curModule)] == 0.0 && s.curStatement != 0)
        Pan_diag(s, panNeverCalled, Name_text(s.curModule));
    // Keeps the count known before this module was read. The entry in s.execCount is replaced
    // below by the count of region 0, while Pan_stepStatement scales with this one.
    m.execCount = s.execCount[static_cast<std::size_t>(s.curModule)];

    Pan_copyTimes(s);
    if (s.R() == 0) Pan_fatal(s, systemAllocationFault);
    s.execCount[static_cast<std::size_t>(s.curModule)] = m.regions[0].numReps;
    if (std::string(Name_text(s.curModule)) == "*MAIN")
        s.programTime = m.regions[0].time / Profile_params().TICKS_PER_SECOND;

    names.locals.clear();
    for (const LocalName& local : decodeLocalNames(readFile(s, moduleFile(s, "LN")))) names.locals.push_back(localNameLine(local));
    if (names.locals.empty()) Pan_fatal(s, systemAllocationFault);
    int T = s.T();
    int R = s.R();

    m.regionSets.clear();
    // Slot R, one past the regions, holds the sections of the current statement.
    m.regionSets.resize(static_cast<std::size_t>(R) + 1);
    for (int k = 0; k < 4; ++k) {
        s.prag.flagsA[k].assign(static_cast<std::size_t>(T), 0);
        s.prag.flagsB[k].assign(static_cast<std::size_t>(T), 0);
        s.prag.texts[k].clear();
        s.prag.given[k] = 0;
    }
    s.prag.itemFlags.assign(static_cast<std::size_t>(T), 0);
    s.prag.pardoText.reset();

    readRecurrences(s);

    std::string dlnName = moduleFile(s, "DLN");
    LocalSets localSets = decoded(s, decodeLocalSets(readFile(s, dlnName)), dlnName);
    if (static_cast<int>(localSets.isArg.bytes.size()) > s.P()) Pan_fatal(s, systemCannotOpen);
    m.isArg = localFlags(s, localSets.isArg);
    m.isArray = localFlags(s, localSets.isArr);
    // The SAVE flags are set before readCommons runs, which clears them again for members of
    // COMMON blocks.
    m.isSave = localFlags(s, localSets.isSave);
    for (int i = G; i < T; ++i)
        if (m.isArray[static_cast<std::size_t>(i)]) ++m.nArrays;

    s.pendingRecord = false;
    s.openDoLabels.clear();
    s.loopsToClose = 0;

    if (!s.io.open(moduleFile(s, "IO")) || !s.dio.open(moduleFile(s, "DIO"))) Pan_fatal(s, systemCannotOpen);
    // Two rows are read and dropped so that the next read of this stream begins at the third; a
    // file too short for them is fatal.
    Pan_readRow(s, s.dio);
    Pan_readRow(s, s.dio);
    m.darBytes = readFile(s, moduleFile(s, "DAR"));
    m.arBytes = readFile(s, moduleFile(s, "AR"));
    m.darPos = m.arPos = 0;

    readArrayBounds(s);
    // Region 0 of <n>.dar is the module's; the loops read theirs as they come.
    (void)Pan_readSectionLists(s, true, false);

    s.lpf.file = Db_open(moduleFile(s, "LPF"), "w");
    s.des.file = Db_open(moduleFile(s, "DES"), "w");
    s.lpfNodes.clear();
    s.lpfDepth = 0;
    s.modulePar = s.opt.par;
    s.segmentPar = s.modulePar;
    s.blockStart = s.blockOpen = 0;
    s.pendingPardo = s.pendingSeqdo = s.pardoScope = 0;
    s.moduleForefront.assign(static_cast<std::size_t>(T), 0);
    s.moduleForefront[0] = 1;
    s.forefront = &s.moduleForefront;

    // The order matters: equivalences use the COMMON tables, bounding assumed sizes needs the
    // types as well as the array bounds read above, and the storage blocks are spread over the
    // finished groups and alias sets.
    readCommons(s);
    readEquivalences(s);
    readLengths(s);
    readTypes(s);
    m.passedBytes.clear();
    boundAssumedSizes(s);
    readStorageBlocks(s);
    Pan_writeArgTable(s);

    readDoLoops(s);

    DbStream dhi;
    if (!dhi.open(moduleFile(s, "DHI"))) Pan_fatal(s, systemCannotOpen);
    // The file holds one row for each region, in region order, followed by a single row for the
    // locals.
    for (int k = 0; k < R; ++k) m.regionUseRows.push_back(Pan_readRow(s, dhi));
    m.localRow = Pan_readRow(s, dhi);

    s.cal.file = Db_open(moduleFile(s, "CAL"), "w");
    if (s.opt.full) s.txt.file = Db_open(moduleFile(s, "txt"), "w");
    return 1;
}

void Pan_freeSections(PanState& s, int row) {
    // An index outside the table is ignored, and freeing an empty slot does nothing.
    if (row >= 0 && static_cast<std::size_t>(row) < s.m.regionSets.size())
        s.m.regionSets[static_cast<std::size_t>(row)].reset();
}

// Takes one time record and one pair of section lists per call, so it must be called exactly once
// for each statement, in file order. The time record is changed in place and then copied to
// statTime; the sections end up in slot R.
void Pan_stepStatement(PanState& s) {
    ModuleTables& m = s.m;
    int R = s.R();
    if (m.nextStatTime >= m.statTimes.size()) Pan_fatal(s, systemCannotRead);
    TimesRecord& t = m.statTimes[m.nextStatTime++];
    t.numReps *= m.execCount;
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(t.numReps > 0)) t.numReps = 0;  // negative (or negative zero) is stored as 0
    if (s.rec.type == typeDo) {
        // The loop a DO statement opens is the region after the current one. Its cost per
        // iteration times its iterations is added to the statement: 1.0 of its own plus 2.0 over
        // 10 iterations gives 21.0.
        int loop = m.regionPos + 1;
        if (loop < R) {
            TimesRecord& region = m.regions[static_cast<std::size_t>(loop)];
            if (region.numIters < 0) region.numIters = 0;
            t.time += region.time * region.numIters;
            t.balance += region.balance * region.numIters;
        }
    }
    // An excess up to 1e-6 is taken as rounding and cut back to the time on the next line; a
    // larger one means the records contradict each other and is fatal.
    if (t.balance - t.time > 1e-6) Pan_fatal(s, systemInternal);
    if (t.balance > t.time) t.balance = t.time;
    s.statTime = t;

    Pan_freeSections(s, R);
    auto sections = std::make_unique<RegionSections>();
    SectionLists lists = Pan_readSectionLists(s, false, false);
    // Slot 1 takes the use list and slot 0 the mod list.
    for (int slot : {1, 0}) {
        for (const SectionRecord& e : slot == 1 ? lists.use : lists.mod) {
            int d = Pan_ndims(s, e.array);
            if (d <= 0) continue;
            Descriptors& desc = sections->slot[slot][e.array];
            // Only the first record of an array in a list counts; later ones for the same array
            // and slot are skipped.
            if (!desc.empty()) continue;
            desc.resize(static_cast<std::size_t>(d));
            for (int k = 0; k < d; ++k) {
                SubscriptDescriptor& x = desc[static_cast<std::size_t>(k)];
                std::int32_t var = e.dims[static_cast<std::size_t>(k)].desc;
                x.lowVar = var;
                x.lowOff = e.dims[static_cast<std::size_t>(k)].low;
                x.upVar = var == kSectionWhole ? boundDeclaredUp : var;
                x.upOff = e.dims[static_cast<std::size_t>(k)].up;
                x.loopRef = boundConstant;
                x.stride = 1;
                if (var < 0) {
                    long loop = -static_cast<long>(var);
                    // The loop number comes from the file and indexes doLoops, which has R
                    // entries, so it is checked first.
                    if (loop >= R) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".ar");
                    std::int32_t step = m.doLoops[static_cast<std::size_t>(loop)].record.step();
                    if (step == 0 || step == notConstant) {
                        // No known step: the section is the whole dimension.
                        Pan_setWholeDim(x);
                    } else {
                        // A single element per iteration moves by the loop's step, so offsets 0
                        // and 0 with step 4 give stride 4. A range such as offsets 0 to 3 keeps
                        // only the direction: 1 for step 4, -1 for step -4.
                        x.stride = x.lowOff == x.upOff ? step : (step > 0 ? 1 : -1);
                    }
                }
            }
        }
    }
    // Stored only once complete; until then slot R is empty, as the previous statement's sections
    // were freed above.
    m.regionSets[static_cast<std::size_t>(R)] = std::move(sections);
}

}  // namespace zarn
