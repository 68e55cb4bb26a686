// Test driver for the level analyses: runs zarn.san on a small Fortran
// fixture, loads one module of the database into the stage state and walks its
// statements in the order of the pass-2 statement analysis (rows, sections,
// jumps, block and loop structure, recurrences), without times and calls.
// Driving the analyses alone, outside zarn.dan's own walk, tests each of
// them on what the front end writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dan/levels/labels.h"
#include "dan/levels/levels.h"
#include "dan/levels/loops.h"
#include "dan/levels/recurrences.h"
#include "dan/levels/sections.h"
#include "dan/program/messages.h"
#include "formats/data/recurrence_file.h"
#include "san/tests/support.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/source.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn::dan::test {

namespace fs = std::filesystem;
using zarn::test::readText;

// The position in the returned vector is the line number counted from 0, which moduleNumber uses
// as the module number. A file that can't be opened gives an empty vector, not an error.
inline std::vector<std::string> readLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<unsigned char> readBytes(const fs::path& path) {
    std::string s = readText(path);
    return {s.begin(), s.end()};
}

// A fixture project in a scratch directory and its database.
struct Database {
    fs::path dir;
    fs::path db;
};

// Writes the sources and runs zarn.san with plain database files.
inline Database makeDatabase(const fs::path& scratch, const std::map<std::string, std::string>& sources) {
    Database d{scratch, scratch / "db"};
    std::vector<std::string> args;
    // A std::map runs in key order, so the files reach zarn.san sorted by name, whatever order the
    // test lists them in.
    for (const auto& [name, text] : sources) {
        zarn::test::writeText(scratch / name, text);
        args.push_back(name);
    }
    args.push_back("-f");
    auto run = zarn::test::runSan(scratch, d.db, args);
    // EXPECT does not stop the test: a failed run still returns the paths, and the program's
    // output stands in the failure message.
    EXPECT_EQ(run.status, 0) << run.output;
    return d;
}

// Module number of a unit by its name in 0.gn.
inline int moduleNumber(const Database& d, const std::string& name) {
    auto globals = readLines(d.db / "0.gn");
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (globals[i] == name) return static_cast<int>(i);
    // The failure is not fatal, so the caller goes on with -1; a test that uses the result as an
    // index must check it first.
    ADD_FAILURE() << "no module " << name;
    return -1;
}

// One packed set record of %d.dln as a row over N names (locals from G).
inline Row unpackSet(ByteReader& r, int G, int N) {
    // The record is a byte count and then that many bytes, lowest bit first; bit k stands for
    // local k, which is row index G + k. With G = 5 and N = 12 a first byte of 5 has bits 0 and 2
    // set and marks rows 5 and 7. Padding bits that would land at N or beyond are dropped, and the
    // globals' part of the row stays 0.
    const std::int32_t bytes = r.i32();
    Row row(static_cast<std::size_t>(N), 0);
    for (std::int32_t b = 0; b < bytes; ++b) {
        const std::uint8_t v = r.u8();
        for (int bit = 0; bit < 8; ++bit) {
            const int k = b * 8 + bit;
            if ((v >> bit & 1) != 0 && G + k < N) row[static_cast<std::size_t>(G + k)] = 1;
        }
    }
    return row;
}

struct Module {
    Dan p;
    std::vector<InsRecord> ins;
    std::vector<std::vector<std::int32_t>> words;      // %d.ni records of statements
    std::vector<std::vector<unsigned char>> bodies;    // %d.ni records as bytes (pragmas)

    // Turns a local's name into the index that the rows use, with the locals after the G globals.
    // An unknown name fails the test and gives N, one past the last valid row index.
    int index(const std::string& local) const {
        const auto& names = p.mod.locNames;
        auto it = std::find(names.begin(), names.end(), local);
        EXPECT_NE(it, names.end()) << local;
        return p.mod.G + static_cast<int>(it - names.begin());
    }
};

// The fixture of the level tests: messages without the installation's
// profile, and every stage state a walk leaves (the database directory, the
// name table) reset around each test. Each module's Dan brings its own
// source reader.
class WalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        dava_use = 0;
        registerDanMessages();
    }
    void TearDown() override {
        Db_setDirectory("");
        Stage_names() = StageNames{};
    }
};

// Fills a Module from the plain database files. It needs a fresh Module, because statements,
// words, bodies and equivalence groups are appended to what is there. The function is void, as
// ASSERT_TRUE requires; a bad DO record leaves it at once, with the module half loaded and the
// walk state not yet sized.
inline void loadModule(Module& m, const Database& d, int module, const Options& options, double meanExtent = 1.0) {
    Db_setDirectory(d.db.string());
    Dan& p = m.p;
    p.opt = options;
    p.passNo = 2;
    p.prog.meanExtent = meanExtent;
    if (p.opt.sourceArg.empty()) p.opt.sourceArg = "project";
    ModuleTables& f = p.mod;
    f.number = module;
    StageNames& names = Stage_names();
    names.globals = readLines(d.db / "0.gn");
    names.globalIsCommon.assign(names.globals.size(), 0);
    const std::string prefix = std::to_string(module) + ".";
    names.locals = readLines(d.db / (prefix + "ln"));
    // The last local has to be "_control": index N - 1 is reserved for it here and in walkModule,
    // and this is why so many loops stop before N - 1.
    if (names.locals.empty() || names.locals.back() != "_control") names.locals.push_back("_control");
    f.locNames = names.locals;
    f.G = names.G();
    f.L = static_cast<int>(names.locals.size());
    f.N = f.G + f.L;
    const auto N = static_cast<std::size_t>(f.N);

    auto tln = readBytes(d.db / (prefix + "tln"));
    ByteReader types(tln);
    // Globals keep type 0, and so does _control, since the loop reads types for the locals before
    // it.
    f.nameTypes.assign(N, 0);
    for (int n = f.G; n < f.N - 1; ++n) f.nameTypes[static_cast<std::size_t>(n)] = types.i32();

    auto dln = readBytes(d.db / (prefix + "dln"));
    ByteReader sets(dln);
    // The sets are told apart by their order alone, so a set that isn't needed must still be
    // unpacked to move the reader on. The second one is kept, the next four are skipped, and
    // whatever remains is equivalence groups.
    unpackSet(sets, f.G, f.N);  // isArg
    f.isArr = unpackSet(sets, f.G, f.N);
    for (int k = 0; k < 4; ++k) unpackSet(sets, f.G, f.N);
    while (!sets.at_end()) f.equivGroups.push_back(unpackSet(sets, f.G, f.N));

    f.numDims.assign(N, 0);
    f.dimBounds.assign(N, {});
    f.boundTexts.assign(N, {});
    f.isDimVar.assign(N, 0);
    p.prog.nameLengths.assign(static_cast<std::size_t>(module) + 1, {});
    auto& lengths = p.prog.nameLengths[static_cast<std::size_t>(module)];
    lengths.assign(N, 0);
    f.memberLocal.assign(N, 0);
    // One element's size for now; the array pass below replaces the length of an array by that of
    // all its elements.
    for (int n = f.G; n < f.N - 1; ++n) lengths[static_cast<std::size_t>(n)] = Type_size(f.nameTypes[static_cast<std::size_t>(n)]);

    auto dos = readBytes(d.db / (prefix + "do"));
    auto insBytes = readBytes(d.db / (prefix + "ins"));
    auto records = decodeInsRecords(insBytes);
    EXPECT_TRUE(records.ok());
    if (records.ok())
        for (const InsRecord& r : records.value()) m.ins.push_back(r);
    const int numLoops = static_cast<int>(std::count_if(m.ins.begin(), m.ins.end(), [](const InsRecord& r) { return r.type == typeDo; }));
    // Loops are numbered from 1, so index 0 and one slot past the last loop are spare: three DO
    // statements give indexes 0 to 4.
    f.loops.assign(static_cast<std::size_t>(numLoops) + 2, DoLoop());
    f.maxSections = 0;
    // isArr holds 0 or 1, so the sum is the number of arrays.
    for (int n = f.G; n < f.N; ++n) f.maxSections += f.isArr[static_cast<std::size_t>(n)];
    Levels_create(p);

    // Arrays: bounds, texts, and lengths from constant extents.
    auto ard = readBytes(d.db / (prefix + "ard"));
    ByteReader ar(ard);
    while (!ar.at_end()) {
        // Ids of locals start at 10000. With G = 3, id 10002 becomes index 5.
        const int n = ar.i32() + f.G - 10000;
        const int dims = ar.i32();
        f.numDims[static_cast<std::size_t>(n)] = dims;
        std::int64_t elements = 1;
        for (int k = 0; k < dims; ++k) {
            // Braces evaluate their items from left to right, so the two words are read in file
            // order; as arguments in parentheses their order would be unspecified.
            DimBounds b{ar.i32(), ar.i32()};
            f.dimBounds[static_cast<std::size_t>(n)].push_back(b);
            // One non-constant bound sets the product to 0, and later dimensions can't raise it
            // again, so the array gets length 0. Constant bounds 1:10 and 0:4 give 10 * 5 = 50
            // elements, 200 bytes for a type of 4 bytes.
            if (b.lower == kNotConstant || b.upper == kNotConstant) elements = 0;
            else elements *= std::max<std::int64_t>(0, std::int64_t{b.upper} - b.lower + 1);
        }
        std::vector<BoundTexts> texts;
        // The texts of all dimensions follow the number pairs of all dimensions, hence a second
        // loop.
        for (int k = 0; k < dims; ++k) {
            std::string text = ar.cstr();
            auto colon = text.find(':');
            texts.push_back({text.substr(0, colon), text.substr(colon + 1)});
        }
        Bounds_setTexts(p, n, texts);
        lengths[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(elements * Type_size(f.nameTypes[static_cast<std::size_t>(n)]));
    }

    ByteReader dr(dos);
    for (int i = 1; i <= numLoops; ++i) {
        DoLoop& loop = f.loops[static_cast<std::size_t>(i)];
        // The records carry no count of their own: there must be one for each DO statement found
        // in ins, in loop order.
        ASSERT_TRUE(decodeDoLoopRecord(dr, loop.record)) << "DO loop record " << i;
        loop.var = static_cast<int>(nameIndexOfId(loop.record.variable, f.G));
        loop.linear.var = loop.var;
        loop.linear.label = loop.record.label;
        Loop_parseTexts(p, i);
    }

    auto ni = readBytes(d.db / (prefix + "ni"));
    ByteReader nr(ni);
    for (std::size_t i = 0; i < m.ins.size(); ++i) {
        const std::int32_t c = nr.i32();
        auto body = nr.bytes(static_cast<std::size_t>(c));
        m.bodies.emplace_back(body.begin(), body.end());
        std::vector<std::int32_t> w;
        ByteReader br(body);
        // An incomplete last word is left out: a body of 10 bytes gives two words, and its last
        // two bytes are found in bodies alone.
        for (std::int32_t k = 0; k + 4 <= c; k += 4) w.push_back(br.i32());
        m.words.push_back(std::move(w));
    }

    WalkState& walk = p.walk;
    // Bounds the block depth from above: a DO opens one row and an IF THEN two. Two loops among 10
    // statements give 2 + 20 + 4 = 26 rows.
    const auto depths = static_cast<std::size_t>(numLoops) + 2 * m.ins.size() + 4;
    walk.defRows.assign(depths, Row(N, 0));
    walk.minTime.assign(depths, 0.0);
    walk.sumTime.assign(depths, 0.0);
    walk.levelBlock.assign(static_cast<std::size_t>(numLoops) + 2, 0);
    walk.levelReps.assign(static_cast<std::size_t>(numLoops) + 2, 1.0);
    Label_buildTable(p, m.ins);
}

// The walk of the statements, in the order of the pass-2 statement analysis.
inline void walkModule(Module& m) {
    Dan& p = m.p;
    // S is the index of the scratch row and sections for the statement at hand. They are filled
    // from its words and then merged into the level the statement stands in.
    const int S = p.lev.S(), G = p.mod.G, N = p.mod.N;
    const auto at = [](std::int64_t i) { return static_cast<std::size_t>(i); };
    WalkState& w = p.walk;
    LevelTables& lev = p.lev;
    // A reference, so moving d moves the depth in p.walk as well. defRows[d] marks the names that
    // are certain to have a value at this point of block d.
    int& d = w.blockDepth;
    // Per open IF: 0 while in the first branch, 2 after an ELSE IF, 1 after an ELSE.
    std::vector<int> ifState(m.ins.size() + 2, 0);
    int ifDepth = 0;
    for (std::size_t i = 0; i < m.ins.size(); ++i) {
        const InsRecord& ins = w.ins = m.ins[i];
        p.pos.line = ins.oriStart;
        p.pos.srcLine = ins.start;
        if (ins.type >= 400 && ins.type < 500) {
            Loop_pragmaDo(p, lev.curLevel, ins.type, m.bodies[i]);
            continue;
        }
        // Types above 1000 are the plain type plus 1000. The block tests use the plain type, while
        // ins.type still tells that the names written are also read.
        const int type = ins.type > 1000 ? ins.type - 1000 : ins.type;
        std::fill(lev.useRows[at(S)].begin(), lev.useRows[at(S)].end(), 0);
        std::fill(lev.modRows[at(S)].begin(), lev.modRows[at(S)].end(), 0);
        // Tests ins.type, not type: 1018 counts as unconditional, but 1021 does not although 21
        // does. For the types not listed, a write is not taken as certain and leaves no mark in
        // defRows.
        const bool unconditional =
            ins.type == 1 || ins.type == 2 || ins.type == 8 || ins.type == 11 || ins.type == 20 || ins.type == 21 ||
            ins.type == 23 || ins.type == 1018;
        LoopInfo& info = lev.loopInfo[at(lev.curLevel)];
        // Once the walk is at or past reachLine, a jump no longer puts the statements of this
        // level in doubt.
        if (info.reachLine <= ins.start) info.jumpFlag = false;
        if (type == 4 || type == 5) {  // ELSE IF, ELSE
            // Row d belongs to the branch just ended, row d - 1 to what the ended branches have in
            // common. The first branch is copied there; a later one is intersected with it by the
            // loop below.
            w.defRows[at(d - 1)] = ifState[at(ifDepth)] == 0 ? w.defRows[at(d)] : w.defRows[at(d - 1)];
            if (ifState[at(ifDepth)] != 0)
                for (std::size_t k = 0; k < at(N); ++k) w.defRows[at(d - 1)][k] &= w.defRows[at(d)][k];
            // The next branch starts from what was defined before the IF, not from what its
            // predecessor defined.
            w.defRows[at(d)] = w.defRows[at(d - 2)];
            ifState[at(ifDepth)] = type == 5 ? 1 : 2;
        }
        if (type == 6) {  // END IF
            Row both = w.defRows[at(d - 1)];
            for (std::size_t k = 0; k < at(N); ++k) both[k] &= w.defRows[at(d)][k];
            d -= 2;
            if (ifState[at(ifDepth)] == 1)
                for (std::size_t k = 0; k < at(N); ++k) w.defRows[at(d)][k] &= both[k];
            else
                w.defRows[at(d)] = both;
            std::fill(w.defRows[at(d + 1)].begin(), w.defRows[at(d + 1)].end(), 0);
            std::fill(w.defRows[at(d + 2)].begin(), w.defRows[at(d + 2)].end(), 0);
            ifState[at(ifDepth)] = 0;
            --ifDepth;
        }
        lev.useRows[at(S)][at(N - 1)] = 1;
        if (type == 21) lev.useRows[at(S)][0] = lev.modRows[at(S)][0] = 1;
        const auto& words = m.words[i];
        bool used = false;
        // Names before -10000 are written, names after it are read, and -20000 ends the list. With
        // G = 3 the words 10001, -10000, 10002, -20000 set modRows[S][4] and useRows[S][5].
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::int32_t word = words[k];
            if (word == -10000) { used = true; continue; }
            if (word == -20000) break;
            // Has to be caught before the id is mapped: as a local it would give index G + 22004.
            if (word == 32004) continue;
            const int n = word < 10000 ? word : word + G - 10000;
            (used ? lev.useRows : lev.modRows)[at(S)][at(n)] = 1;
            if (!used && ins.type > 1000) lev.useRows[at(S)][at(n)] = 1;
            if (!Levels_isArray(p, n)) continue;
            // The word -21 right after an array opens its subscripts; without it the whole array
            // is referenced.
            const bool subscripted = k + 1 < words.size() && words[k + 1] == -21;
            std::size_t end = k;
            if (subscripted) end = Sec_addRef(p, words, k, used);
            else Sec_addWholeRef(p, n, used);
            if (!used && ins.type > 1000) {
                if (subscripted) Sec_addRef(p, words, k, true);
                else Sec_addWholeRef(p, n, true);
            }
            // The result of Sec_addRef is taken as the last word of the reference, since ++k then
            // moves on to the next name. The second call for the same words needs no result.
            k = end;
        }
        if (p.opt.optLevel >= 1) {
            bool both = false;
            // A local both read and written in one statement, such as S in S = S + X(I), is what
            // makes a recurrence possible.
            for (int n = G; n < N - 1; ++n) both = both || (lev.useRows[at(S)][at(n)] && lev.modRows[at(S)][at(n)]);
            if (both) Rec_statement(p, ins.start);
            Rec_exitLevel(p, S);
        }
        const int L = lev.curLevel;
        // The reads that may need a value from before this level: a scalar drops out when the
        // block has surely defined it, an array only when the sections written also cover the
        // section read. This is worked out before the statement's own writes enter defRows, so the
        // read in K = K + 1 is not hidden by the write beside it.
        Row exposed(at(N), 0);
        for (int n = 0; n < N - 1; ++n)
            exposed[at(n)] = lev.useRows[at(S)][at(n)] &&
                             !(w.defRows[at(d)][at(n)] && (!Levels_isArray(p, n) || Sec_modCoversUse(p, L, S, n) == 1));
        for (int n = 0; n < N; ++n) {
            lev.useRows[at(L)][at(n)] |= exposed[at(n)];
            if (n < N - 1) lev.modRows[at(L)][at(n)] |= lev.modRows[at(S)][at(n)];
        }
        for (int n = G + 1; n < N - 1; ++n) {
            if (!Levels_isArray(p, n)) continue;
            if (exposed[at(n)]) Sec_mergeUse(p, L, S, n);
            if (lev.modRows[at(S)][at(n)]) Sec_mergeMod(p, L, S, n);
        }
        // A jump may pass over this write, in which case the old value lives on, so the name
        // counts as read by the level too.
        if (lev.loopInfo[at(L)].jumpFlag)
            for (int n = 0; n < N - 1; ++n)
                if (lev.modRows[at(S)][at(n)]) {
                    lev.useRows[at(L)][at(n)] = 1;
                    if (Levels_isArray(p, n)) Sec_modAlsoUse(p, L, n);
                }
        Label_statementJumps(p);
        for (int n = G; n < N - 1; ++n) {
            if (!lev.modRows[at(S)][at(n)]) continue;
            if (!unconditional) {
                lev.useRows[at(S)][at(n)] = 1;
                if (Levels_isArray(p, n)) Sec_modAlsoUse(p, S, n);
            } else if (lev.loopInfo[at(L)].reachLine <= ins.start) {
                // A scalar is defined by one certain write. For an array Sec_modsJoin decides: 0
                // withdraws the mark, even one set by an earlier statement, and any other result
                // sets it.
                if (!Levels_isArray(p, n)) w.defRows[at(d)][at(n)] = 1;
                else if (Sec_modsJoin(p, L, S, n, d) == 0) w.defRows[at(d)][at(n)] = 0;
                else {
                    w.defRows[at(d)][at(n)] = 1;
                    Sec_mergeMod(p, L, S, n);
                }
            }
        }
        Sec_unknownModsUsed(p, S, d);
        for (int n = G + 1; n < N - 1; ++n)
            if (Levels_isArray(p, n) && lev.modRows[at(S)][at(n)]) Sec_mergeMod(p, L, S, n);
        // The sections must be emptied after their last merge into L; the rows are cleared at the
        // top of the next statement.
        lev.useSections[at(S)].sections.clear();
        lev.modSections[at(S)].sections.clear();
        // Comes after the merges, so the names in the DO statement itself count for the enclosing
        // level L and not for the loop it opens.
        if (type == typeDo) {
            ++d;
            // The body starts with nothing defined, so a value set before the loop and read inside
            // it shows up as a read of the loop.
            std::fill(w.defRows[at(d)].begin(), w.defRows[at(d)].end(), 0);
            Loop_enter(p, d);
            lev.levelTimes[at(lev.curLevel)].numReps = 1.0;
            w.levelReps[at(lev.curLevel)] = 1.0;
            w.levelBlock[at(lev.curLevel)] = d;
            w.minTime[at(d)] = w.sumTime[at(d)] = 0;
        }
        // Opens two rows, both copies of the outer one. From depth 1, row 2 will collect what the
        // branches share and row 3 serves the current branch.
        if (type == 3) {  // IF THEN
            ++d;
            w.defRows[at(d)] = w.defRows[at(d - 1)];
            ++d;
            w.defRows[at(d)] = w.defRows[at(d - 2)];
            ifState[at(++ifDepth)] = 0;
        }
        // One statement may end several loops, as when nested DO statements share a label. They
        // close from the inside out, so the level and d are read afresh on each turn.
        for (int close = Label_loopsClosedHere(p); close > 0; --close) {
            const int l = lev.curLevel;
            if (lev.loopInfo[at(l)].exitFlag) lev.modRows[at(l)][at(N - 1)] = 1;
            for (int n = 0; n < N; ++n) {
                const bool modified = lev.modRows[at(l)][at(n)] != 0;
                const std::int32_t step = p.mod.loops[at(l)].record.step();
                // With a step such as 2, a write to A(I) leaves gaps, so the array can't count as
                // defined; the test below then makes it a read as well.
                if ((step != 1 && step != -1) && modified && Levels_isArray(p, n))
                    w.defRows[at(d - 1)][at(n)] = w.defRows[at(d)][at(n)] = 0;
                // Written, but surely defined neither before the loop nor in its body: the old
                // value may survive, so the loop also reads the name.
                if (modified && !w.defRows[at(d - 1)][at(n)] && !w.defRows[at(d)][at(n)]) {
                    lev.useRows[at(l)][at(n)] = 1;
                    if (Levels_isArray(p, n)) Sec_modAlsoUse(p, l, n);
                }
            }
            --d;
            Loop_exit(p, d);
            const LoopInfo& e = lev.loopInfo[at(lev.curLevel)];
            // Row d + 1 still holds the closed body's definitions. They pass to the enclosing
            // block unless a jump there reaches beyond its start line.
            if (!(e.startLine < e.reachLine))
                for (int n = 0; n < N; ++n) w.defRows[at(d)][at(n)] |= w.defRows[at(d + 1)][at(n)];
        }
    }
    // The same rule as at a loop's end, for level 0: a name written without certainty keeps its
    // value on entry and so counts as read.
    for (int n = 0; n < N; ++n)
        if (lev.modRows[0][at(n)] && !w.defRows[at(d)][at(n)]) {
            lev.useRows[0][at(n)] = 1;
            if (Levels_isArray(p, n)) Sec_modAlsoUse(p, 0, n);
        }
    Sec_unknownModsUsed(p, 0, d);
    if (p.opt.optLevel >= 1) Rec_finishLevel(p, 0);
}

// Runs the walk and writes %d.REC; returns its dump.
inline std::string recDump(Module& m, const Database& d) {
    // The walk must come first, since it fills what Rec_writeFile writes. The file is then read
    // back and decoded, so a test compares what a reader of the database would get. d must be the
    // database the module was loaded from.
    walkModule(m);
    Rec_writeFile(m.p);
    auto bytes = readBytes(d.db / (std::to_string(m.p.mod.number) + ".rec"));
    auto levels = decodeRecurrenceFile(bytes, m.p.mod.G, m.p.mod.L);
    EXPECT_TRUE(levels.ok());
    // The failure is already recorded; the empty text merely keeps value() from being called on an
    // error.
    if (!levels.ok()) return {};
    DumpNames names;
    names.setGlobals(Stage_names().globals);
    names.setLocals(m.p.mod.locNames);
    std::string out;
    for (std::size_t i = 0; i < levels.value().size(); ++i)
        out += dumpRecurrenceLevel(i, levels.value()[i], m.p.mod.G, names) + "\n";
    return out;
}

// A main program around a body of statements (columns from 7 on).
inline std::string program(const std::string& declarations, const std::string& body) {
    // The parts are joined as they are, so declarations and body must bring their own leading
    // blanks and end in a newline.
    return "      PROGRAM T\n" + declarations + body + "      END\n";
}

}  // namespace zarn::dan::test
