// Alias pass. Names that share storage are related through the member lists
// of their groups and blocks, never by scanning every name of the module, so
// a call costs what its arguments and their groups hold.
#include "dan/load/alias.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dan/load/lengths.h"
#include "dan/program/db_files.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/data/alias_record.h"
#include "stage/profile.h"
#include "stage/progress.h"

namespace zarn::dan {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Members of every group of rows, as lists of local name indexes.
std::vector<std::vector<int>> memberLists(const ModuleTables& mod, const std::vector<Row>& rows) {
    std::vector<std::vector<int>> lists(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int t = mod.G; t < mod.N && at(t) < rows[r].size(); ++t)
            if (rows[r][at(t)] != 0) lists[r].push_back(t);
    return lists;
}

// The per-module lists the relating rules walk.
struct StorageLists {
    std::vector<std::vector<int>> equivalence, alias, common;
};

StorageLists storageLists(const ModuleTables& mod) {
    StorageLists s;
    s.equivalence = memberLists(mod, mod.equivGroups);
    s.alias = memberLists(mod, mod.aliasGroups);
    std::vector<Row> blocks;
    for (const CommonBlock& b : mod.commons) blocks.push_back(b.members);
    s.common = memberLists(mod, blocks);
    return s;
}

// The state of one call site. Positions that share storage are joined into
// sets; each set becomes one alias record, with the globals its positions
// reach. Two different members of one COMMON block occupy different storage,
// so they are joined only when something else relates them (the same name,
// an EQUIVALENCE, the caller's own alias group): the block's byte goes with
// each of them in records of their own, never into one record that would
// make the callee take its dummies for one another.
class CallSite {
public:
    CallSite(Dan& d, const StorageLists& lists, int n)
        : d_(d), mod_(d.mod), lists_(lists), n_(n), parent_(at(n)), globals_(at(n)), passed_(at(n), -1),
          position_(at(d.mod.N), -1) {
        for (int p = 0; p < n; ++p) parent_[at(p)] = p;
    }

    void argument(int name, int p) {
        check(p);
        passed_[at(p)] = name;
        int q = position_[at(name)];
        if (q >= 0) join(q, p);
        place(name, p);
        // Names sharing storage with the argument count as passed at p too.
        auto relateAll = [&](const std::vector<int>& members) {
            for (int t : members) relate(t, p);
        };
        int group = groupOf(mod_.equivGroupOf, name);
        if (group >= 0) relateAll(lists_.equivalence[at(group)]);
        if (d_.opt.subscriptMode == 1) {
            int block = groupOf(mod_.commonOf, name);
            if (block >= 0 && mod_.isLocal(name))
                for (int t : lists_.common[at(block)])
                    if (mod_.isArr[at(name)] != 0 || mod_.isArr[at(t)] != 0) relate(t, p);
        }
        group = groupOf(mod_.aliasGroupOf, name);
        if (group >= 0) relateAll(lists_.alias[at(group)]);
    }

    // Storage the callee can reach through its own COMMON statements, and
    // the groups of names with positions.
    void finish() {
        for (int t : placed_) {
            if (!mod_.isLocal(t)) continue;
            int q = position_[at(t)];
            int g = mod_.memberGlobal[at(t)];
            if (g > 0) {
                reach(q, g);
            } else if (int block = mod_.commonOf[at(t)]; block >= 0) {
                reach(q, mod_.commons[at(block)].id);
            }
            if (int group = groupOf(mod_.equivGroupOf, t); group >= 0) joinPositions(q, lists_.equivalence[at(group)]);
            if (int group = groupOf(mod_.aliasGroupOf, t); group >= 0) joinPositions(q, lists_.alias[at(group)]);
        }
    }

    // One record per set of positions that shares storage with another
    // position or with a global; the sets in order of their first position.
    // `sameActual(p, q)` says whether positions p and q receive one and the
    // same actual argument; a set whose positions all do is marked so.
    template <typename SameActual>
    std::vector<Row> records(SameActual sameActual) const {
        std::vector<Row> rows;
        std::vector<int> rowOf(at(n_), -1);
        for (int p = 0; p < n_; ++p) {
            int root = find(p);
            if (rowOf[at(root)] < 0) {
                rowOf[at(root)] = static_cast<int>(rows.size());
                rows.emplace_back(at(mod_.G + n_ + 1), 0);
            }
            Row& row = rows[at(rowOf[at(root)])];
            row[at(mod_.G + 1 + p)] = 1;
            for (int g : globals_[at(p)]) row[at(g)] = 1;
        }
        std::vector<Row> kept;
        for (Row& row : rows) {
            int members = 0;
            for (std::uint8_t b : row) members += b != 0;
            if (members <= 1) continue;
            markSameActual(row, sameActual);
            kept.push_back(std::move(row));
        }
        return kept;
    }

private:
    // Positions of one name only, each pair passed the same text: the
    // dummies start at one address. Anything else in the set (another
    // name, an EQUIVALENCE member) may overlap them at some other offset.
    template <typename SameActual>
    void markSameActual(Row& row, SameActual& sameActual) const {
        int first = -1, count = 0;
        for (int p = 0; p < n_; ++p) {
            if (row[at(mod_.G + 1 + p)] == 0) continue;
            if (first < 0) first = p;
            else if (passed_[at(p)] != passed_[at(first)] || !sameActual(first, p)) return;
            ++count;
        }
        if (count < 2) return;
        for (int p = 0; p < n_; ++p)
            if (row[at(mod_.G + 1 + p)] != 0) row[at(mod_.G + 1 + p)] = kAliasSameActual;
    }

    static int groupOf(const std::vector<std::int32_t>& table, int name) {
        return at(name) < table.size() ? table[at(name)] : -1;
    }
    void place(int name, int p) {
        if (position_[at(name)] < 0) placed_.push_back(name);
        position_[at(name)] = p;
    }
    void relate(int t, int p) {
        int q = position_[at(t)];
        if (q >= 0) join(q, p);
        place(t, p);
    }
    void joinPositions(int q, const std::vector<int>& members) {
        for (int u : members)
            if (int r = position_[at(u)]; r >= 0) join(q, r);
    }
    int find(int p) const {
        while (parent_[at(p)] != p) p = parent_[at(p)];
        return p;
    }
    void join(int q, int p) {
        check(q);
        check(p);
        int a = find(q), b = find(p);
        if (a != b) parent_[at(std::max(a, b))] = std::min(a, b);
    }
    void reach(int q, int g) {
        check(q);
        if (g < 0 || g >= mod_.G) danSystem(d_, systemInternal);
        globals_[at(q)].push_back(g);
    }
    void check(int p) const {
        // Positions come from this call's own items, so one outside them is
        // a fault of this program, never of the database.
        if (p < 0 || p >= n_) danSystem(d_, systemInternal);
    }

    Dan& d_;
    const ModuleTables& mod_;
    const StorageLists& lists_;
    int n_;
    std::vector<int> parent_;               // union-find over the positions
    std::vector<std::vector<int>> globals_;  // per position: globals it reaches
    std::vector<int> passed_;                // per position: the name passed, -1 none
    std::vector<int> position_;
    std::vector<int> placed_;
};

// A NameId of a record as a name index of the module, or -1.
int nameIndex(const ModuleTables& mod, std::int32_t id) {
    if (id >= kLocalBase) {
        std::int64_t k = static_cast<std::int64_t>(id) - kLocalBase;
        return k < mod.L ? mod.G + static_cast<int>(k) : -1;
    }
    return id >= 0 && id < mod.G ? id : -1;
}

std::vector<std::int64_t>& passedSlots(Dan& d, int callee) {
    auto& all = d.prog.passedBytes;
    if (all.size() < at(d.prog.G)) all.resize(at(d.prog.G));
    return all[at(callee)];
}

// One call's bytes for a position: the first call sets them, a call that
// differs makes them unknown.
void passBytes(Dan& d, int callee, int p, std::int64_t bytes) {
    std::vector<std::int64_t>& slots = passedSlots(d, callee);
    if (slots.size() <= at(p)) slots.resize(at(p) + 1, kBytesUnset);
    std::int64_t& slot = slots[at(p)];
    if (slot == kBytesUnset) slot = bytes;
    else if (slot != bytes) slot = kBytesUnknown;
}

// The bytes from an actual argument to the end of its array: a whole array
// or an element with constant subscripts, of an array whose bounds are all
// constants; kBytesUnknown for anything else. `subscripts` holds the (v, c)
// pairs of the item, v 0 for a constant c. A dummy's bounds are not its
// storage and are never counted here (passOn).
std::int64_t bytesToEnd(const Dan& d, int name, const std::vector<std::int32_t>& subscripts) {
    const ModuleTables& mod = d.mod;
    if (!mod.isLocal(name) || mod.isArr[at(name)] == 0 || mod.isArg[at(name)] != 0) return kBytesUnknown;
    const std::vector<DimBounds>& dims = mod.dimBounds[at(name)];
    if (dims.empty() || (!subscripts.empty() && subscripts.size() != 2 * dims.size())) return kBytesUnknown;
    std::int64_t stride = 1, offset = 0;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        const DimBounds& b = dims[k];
        if (b.lower == kNotConstant || b.upper == kNotConstant) return kBytesUnknown;
        std::int64_t extent = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        if (extent <= 0) return kBytesUnknown;
        if (!subscripts.empty()) {
            std::int32_t v = subscripts[2 * k], c = subscripts[2 * k + 1];
            if (v != 0 || c < b.lower || c > b.upper) return kBytesUnknown;
            offset += (static_cast<std::int64_t>(c) - b.lower) * stride;
        }
        stride *= extent;
        if (stride > (std::int64_t{1} << 40)) return kBytesUnknown;
    }
    std::int64_t size = Type_size(mod.nameTypes[at(name)]);
    if (size <= 0) return kBytesUnknown;
    return (stride - offset) * size;
}

// The bytes from a dummy array's first element to the element passed: 0
// for the whole dummy; the leading dimensions must have constant bounds
// (they place the element), the last needs only its lower bound, since its
// upper one may be a note the caller's array runs past.
std::optional<std::int64_t> bytesBefore(const Dan& d, int name, const std::vector<std::int32_t>& subscripts) {
    const ModuleTables& mod = d.mod;
    const std::vector<DimBounds>& dims = mod.dimBounds[at(name)];
    if (dims.empty() || (!subscripts.empty() && subscripts.size() != 2 * dims.size())) return std::nullopt;
    const std::int64_t size = Type_size(mod.nameTypes[at(name)]);
    if (size <= 0) return std::nullopt;
    if (subscripts.empty()) return 0;
    std::int64_t stride = 1, offset = 0;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        const DimBounds& b = dims[k];
        const bool last = k + 1 == dims.size();
        std::int32_t v = subscripts[2 * k], c = subscripts[2 * k + 1];
        if (b.lower == kNotConstant || v != 0 || c < b.lower) return std::nullopt;
        offset += (static_cast<std::int64_t>(c) - b.lower) * stride;
        if (last) break;
        if (b.upper == kNotConstant || c > b.upper) return std::nullopt;
        std::int64_t extent = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        if (extent <= 0) return std::nullopt;
        stride *= extent;
        if (stride > (std::int64_t{1} << 40) || offset > (std::int64_t{1} << 40)) return std::nullopt;
    }
    return offset * size;
}

std::vector<PassedOn>& passedOnList(Dan& d, int callee, int p) {
    auto& all = d.prog.passedOn;
    if (all.size() < at(d.prog.G)) all.resize(at(d.prog.G));
    auto& slots = all[at(callee)];
    if (slots.size() <= at(p)) slots.resize(at(p) + 1);
    return slots[at(p)];
}

// One call's actual for position p of the callee. A dummy of the caller is
// as long as what the caller's own callers pass, not as its declared bounds
// say (X(10) of a caller handed an array of 200): that is known only when
// every call of the caller has been seen, so it is noted and resolved
// after pass 1 (Alias_passedBytes).
void passActual(Dan& d, int m, int callee, int p, int name, const std::vector<std::int32_t>& subscripts) {
    const ModuleTables& mod = d.mod;
    if (mod.isLocal(name) && mod.isArg[at(name)] != 0 && mod.isArr[at(name)] != 0) {
        // The unit's own dummies come first among its locals, in the order
        // of its argument list.
        const int position = name - mod.G - 1;
        bool listed = position >= 0 && position < mod.numArgs;
        for (int n = mod.G + 1; listed && n < name; ++n) listed = mod.isArg[at(n)] != 0;
        const std::optional<std::int64_t> offset = bytesBefore(d, name, subscripts);
        if (!offset || !listed) {
            passBytes(d, callee, p, kBytesUnknown);
            return;
        }
        passedOnList(d, callee, p).push_back(PassedOn{m, position, *offset});
        return;
    }
    passBytes(d, callee, p, bytesToEnd(d, name, subscripts));
}

// The bytes every call passes for position p of module m, following the
// dummies the calls pass on up to the arrays they stand for; kBytesUnknown
// when calls differ, a link is unknown, or the chain is deeper than any
// call chain (the call graph has no cycle once pass 1 is done).
std::int64_t resolvedBytes(const Dan& d, int m, int p, int depth) {
    const ProgramTables& prog = d.prog;
    if (depth > prog.G) return kBytesUnknown;
    // A routine passed as an argument is also called where its dummy is:
    // calls this pass never sees.
    if (prog.procedures.isPassed(m)) return kBytesUnknown;
    std::int64_t bytes = kBytesUnset;
    if (at(m) < prog.passedBytes.size() && at(p) < prog.passedBytes[at(m)].size())
        bytes = prog.passedBytes[at(m)][at(p)];
    if (bytes == kBytesUnknown) return kBytesUnknown;
    if (at(m) < prog.passedOn.size() && at(p) < prog.passedOn[at(m)].size()) {
        for (const PassedOn& on : prog.passedOn[at(m)][at(p)]) {
            const std::int64_t from = resolvedBytes(d, on.caller, on.position, depth + 1);
            if (from <= 0 || from - on.offset <= 0) return kBytesUnknown;
            if (bytes != kBytesUnset && bytes != from - on.offset) return kBytesUnknown;
            bytes = from - on.offset;
        }
    }
    return bytes == kBytesUnset ? kBytesUnknown : bytes;
}

// What an actual argument passed whole is as a procedure: a routine of the
// project (its module number), something else that may be called (a
// routine outside the project, an intrinsic), or data. A routine named in
// an EXTERNAL statement is one of the module's own names.
constexpr int kDataArgument = -1;
constexpr int kOtherProcedure = -2;

int procedureOf(Dan& d, int name) {
    const ModuleTables& mod = d.mod;
    ProgramTables& prog = d.prog;
    if (name < mod.G) return name >= 0 && prog.isMod[at(name)] != 0 ? name : kDataArgument;
    if (!mod.isLocal(name) || mod.isArg[at(name)] != 0) return kDataArgument;
    if (mod.isIntr[at(name)] != 0) return kOtherProcedure;
    if (mod.isExtern[at(name)] == 0) return kDataArgument;
    if (!prog.moduleByName) {
        prog.moduleByName.emplace();
        for (int g = 0; g < prog.G; ++g)
            if (prog.isMod[at(g)] != 0) prog.moduleByName->emplace(prog.globNames[at(g)], g);
    }
    const std::size_t k = at(name - mod.G);
    if (k >= mod.locNames.size()) return kOtherProcedure;
    auto found = prog.moduleByName->find(mod.locNames[k]);
    return found == prog.moduleByName->end() ? kOtherProcedure : found->second;
}

// What a call binds to its callee's dummy procedures (dan/program/procedures.h).
void bindProcedure(Dan& d, int m, int callee, int p, int name) {
    const ModuleTables& mod = d.mod;
    ProcedureBindings& bindings = d.prog.procedures;
    const bool globalCallee = callee < mod.G;
    if (mod.isLocal(name) && mod.isArg[at(name)] != 0) {
        // The caller's own dummy, passed on: what its callers bound to it.
        // Through a dummy procedure the callees are passed routines, whose
        // dummies are unknown anyway.
        if (globalCallee) bindings.passDummy(callee, p, m, name - mod.G - 1);
        return;
    }
    const int routine = procedureOf(d, name);
    if (routine == kDataArgument) return;
    if (routine >= 0) bindings.passedAsArgument(routine);
    if (!globalCallee) return;
    if (routine >= 0) bindings.passRoutine(callee, p, routine);
    else bindings.passUnknown(callee, p);
}

// One call's start for a position: the latest start any call passes, or
// unknown when one call's is.
void passStart(Dan& d, int callee, int p, std::int64_t start) {
    auto& all = d.prog.passedStarts;
    if (all.size() < at(d.prog.G)) all.resize(at(d.prog.G));
    std::vector<std::int64_t>& slots = all[at(callee)];
    if (slots.size() <= at(p)) slots.resize(at(p) + 1, kBytesUnset);
    std::int64_t& slot = slots[at(p)];
    if (slot == kBytesUnknown || start == kBytesUnknown) slot = kBytesUnknown;
    else slot = std::max(slot, start);
}

// The byte, counting from 1, at which an actual argument starts in its
// storage: 1 for a whole array or a scalar, the element's place for an
// element with constant subscripts of an array whose bounds are all
// constants; kBytesUnknown for anything else. A dummy of the caller counts
// as unknown: its own first element may lie past its caller's first, and
// the storage before it is then its caller's array.
std::int64_t startInArray(const Dan& d, int name, const std::vector<std::int32_t>& subscripts) {
    const ModuleTables& mod = d.mod;
    if (!mod.isLocal(name) || mod.isArg[at(name)] != 0) return kBytesUnknown;
    if (subscripts.empty()) return 1;
    if (mod.isArr[at(name)] == 0) return kBytesUnknown;
    const std::vector<DimBounds>& dims = mod.dimBounds[at(name)];
    if (dims.empty() || subscripts.size() != 2 * dims.size()) return kBytesUnknown;
    std::int64_t stride = 1, offset = 0;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        const DimBounds& b = dims[k];
        if (b.lower == kNotConstant || b.upper == kNotConstant) return kBytesUnknown;
        std::int64_t extent = static_cast<std::int64_t>(b.upper) - b.lower + 1;
        std::int32_t v = subscripts[2 * k], c = subscripts[2 * k + 1];
        if (extent <= 0 || v != 0 || c < b.lower || c > b.upper) return kBytesUnknown;
        offset += (static_cast<std::int64_t>(c) - b.lower) * stride;
        stride *= extent;
        if (stride > (std::int64_t{1} << 40)) return kBytesUnknown;
    }
    std::int64_t size = Type_size(mod.nameTypes[at(name)]);
    if (size <= 0) return kBytesUnknown;
    return offset * size + 1;
}

void callGroups(Dan& d, int m, int line, std::span<const std::int32_t> words, const StorageLists& lists) {
    const ModuleTables& mod = d.mod;
    std::size_t i = 0;
    while (i < words.size() && words[i] != kEndUsed) ++i;
    ++i;
    while (i < words.size()) {
        const std::size_t start = i;
        CallGroupWords group;
        const CallGroupFault fault = readCallGroup(words, i, group);
        int callee = nameIndex(mod, group.callee);
        if (callee < 0) danDatabaseError(d);
        if (callee == m) d.prog.callsItself[at(m)] = 1;
        if (fault == CallGroupFault::noArguments) danSystem(d, systemCannotRead);
        // A subscript group's end right after the arguments' marker is the
        // layout of an older version's database.
        if (start + 2 < words.size() && words[start + 2] == kSubscriptsEnd) danFatal(d, DanFatal::IncompatibleVersion);
        if (fault != CallGroupFault::none) danSystem(d, systemCannotRead);
        std::vector<std::int32_t> items;
        std::vector<std::vector<std::int32_t>> subscripts;
        for (const CallArgumentWords& a : group.arguments) {
            items.push_back(a.word);
            if (a.subscripted)
                subscripts.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(a.pairsBegin),
                                        words.begin() + static_cast<std::ptrdiff_t>(a.pairsEnd));
            else
                subscripts.emplace_back();
        }
        int n = static_cast<int>(items.size());
        if (n == 0) continue;

        CallSite site(d, lists, n);
        bool globalCallee = callee < mod.G;
        auto* calleeLengths = globalCallee ? &d.prog.nameLengths[at(callee)] : nullptr;
        const auto& ownLengths = d.prog.nameLengths[at(m)];
        for (int p = 0; p < n; ++p) {
            if (items[at(p)] == kNoName) {
                if (globalCallee) passBytes(d, callee, p, kBytesUnknown);
                if (globalCallee) passStart(d, callee, p, kBytesUnknown);
                continue;
            }
            int name = nameIndex(mod, items[at(p)]);
            if (name < 0) danDatabaseError(d);
            // The largest length ever passed to the callee's dummy p. A call
            // with more arguments than the callee has names has no slot for
            // the surplus; the CALL handling of pass 2 reports the mismatch.
            if (calleeLengths != nullptr && at(mod.G + 1 + p) < calleeLengths->size()) {
                std::int32_t& slot = (*calleeLengths)[at(mod.G + 1 + p)];
                slot = std::max(slot, ownLengths[at(name)]);
            }
            site.argument(name, p);
            if (globalCallee) passActual(d, m, callee, p, name, subscripts[at(p)]);
            if (subscripts[at(p)].empty()) bindProcedure(d, m, callee, p, name);
            if (globalCallee) passStart(d, callee, p, startInArray(d, name, subscripts[at(p)]));
            // A routine passed as an argument is called where its dummy is:
            // where its arguments start nothing here tells.
            if (name < mod.G && name != callee && d.prog.isMod[at(name)] != 0) {
                if (d.prog.passedAsArgument.size() < at(d.prog.G)) d.prog.passedAsArgument.resize(at(d.prog.G), 0);
                d.prog.passedAsArgument[at(name)] = 1;
            }
        }
        site.finish();
        auto sameActual = [&](int p, int q) {
            return globalCallee && d.prog.known &&
                   d.prog.known->sameActual(mod.number, line, d.prog.globNames[at(callee)], at(p), at(q));
        };
        std::vector<Row> rows = site.records(sameActual);
        if (rows.empty()) continue;
        Position_report(d);
        if (!globalCallee) continue;  // a procedure passed as an argument: no file
        ByteWriter out;
        for (Row& row : rows) encodeAliasRecord(out, AliasRecord{n, std::move(row)});
        appendDatabaseFile(moduleFile(callee, "ALS"), out.data());
    }
}

bool hasCallGroups(std::span<const std::int32_t> words) {
    return !words.empty() && (words.back() == kEndUsed || words.back() == kEndCall);
}

}  // namespace

std::int64_t Alias_passedBytes(const Dan& d, int m, int p) { return resolvedBytes(d, m, p, 0); }

void Alias_pass(Dan& d, int m) {
    Progress_put(progressAction, "Analyzing data");
    Len_compute(d, m);
    ProgramTables& prog = d.prog;
    const ModuleTables& mod = d.mod;
    prog.numLabelled[at(m)] = prog.numLoops[at(m)] = prog.numIfSlots[at(m)] = prog.numStmts[at(m)] = 0;
    StorageLists lists = storageLists(mod);

    std::size_t count = std::max(mod.statements.size(), mod.statementBodies.size());
    for (std::size_t s = 0; s < count; ++s) {
        const InsRecord* r = s < mod.statements.size() ? &mod.statements[s] : nullptr;
        // Messages about a statement's calls carry the statement's own place.
        if (r != nullptr) Position_set(d, *r);
        if (s < mod.statementBodies.size() && !(r != nullptr && isPragmaType(r->type))) {
            StatementNamesRecord record{mod.statementBodies[s]};
            std::vector<std::int32_t> words = statementWords(record);
            if (hasCallGroups(words)) callGroups(d, m, r != nullptr ? static_cast<int>(r->start) : 0, words, lists);
        }
        if (r == nullptr) continue;
        prog.maxSrcLine = std::max(prog.maxSrcLine, static_cast<int>(r->start));
        if (r->lab1 != 0) ++prog.numLabelled[at(m)];
        if (r->type == typeDo) ++prog.numLoops[at(m)];
        if (r->type == typeIfThen) prog.numIfSlots[at(m)] += 2;
        if (r->type != typeNoStatement && r->type != typeNoStatementToo &&
            !(r->type >= pragmaParbegin && r->type <= kLastPragmaRange)) ++prog.numStmts[at(m)];
    }
}

}  // namespace zarn::dan
