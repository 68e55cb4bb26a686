// Which modules keep time. A candidate neither reads nor writes files nor
// stops, calls no routine outside the project but clock routines, and
// declares only COMMON blocks that every declaring module is a candidate
// for; the candidates are what is left when modules that fail are taken out
// until nothing changes. A clock block is such a block that a candidate
// reading a clock (itself or through its calls) declares; a module keeps
// time when it is a candidate that reads a clock, declares a clock block or
// calls a module that keeps time. The SAVE data of a module that keeps
// time is clock state as well.
#include "dan/program/clocks.h"

#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "dan/program/db_files.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/statement_names_record.h"

namespace zarn::dan {
namespace {

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

constexpr std::array<std::string_view, 11> kClockRoutines = {
    "system_clock", "cpu_time", "date_and_time", "etime", "dtime", "secnds",
    "second",       "mclock",   "mclock8",       "time",  "time8"};

struct Facts {
    bool candidate = true;
    bool readsClock = false;
    std::vector<int> callees;  // modules of the project it calls
    std::vector<int> blocks;   // COMMON blocks it declares
};

// What one module does, from its statement records, names records and
// COMMON blocks; a file that cannot be read makes it no candidate.
Facts readFacts(const ProgramTables& p, const std::set<int>& project, int m) {
    Facts f;
    auto ins = readDatabaseFile(moduleFile(m, "INS"));
    auto ni = readDatabaseFile(moduleFile(m, "NI"));
    auto dcb = readDatabaseFile(moduleFile(m, "DCB"));
    if (!ins || !ni || !dcb) return {false, false, {}, {}};
    auto records = decodeInsRecords(*ins);
    if (!records) return {false, false, {}, {}};
    for (const InsRecord& r : records.value()) {
        const std::int32_t type = baseStatementType(r.type);
        if (type == typeIo || type == typeStop) f.candidate = false;
    }
    ByteReader in(*ni);
    while (!in.at_end() && f.candidate) {
        StatementNamesRecord record;
        if (!decodeStatementNamesRecord(in, record)) return {false, false, {}, {}};
        const auto words = statementWords(record);
        StatementNames names;
        // A damaged record gives the calls read up to its fault; a call
        // group cut short still names its callee.
        (void)decodeStatementNames(words, names);
        for (const CallGroupWords& group : names.calls) {
            const std::int32_t callee = group.callee;
            if (callee >= kLocalBase || callee < 0 || at(callee) >= p.globNames.size()) {
                f.candidate = false;
                break;
            }
            if (project.count(callee) != 0) f.callees.push_back(callee);
            else if (Clock_isIntrinsic(p.globNames[at(callee)])) f.readsClock = true;
            else f.candidate = false;
        }
    }
    ByteReader blocks(*dcb);
    while (!blocks.at_end()) {
        CommonMemberSet record;
        if (!decodeCommonMemberSet(blocks, record)) return {false, false, {}, {}};
        if (record.block < 2 || at(record.block) >= p.globNames.size()) f.candidate = false;
        else f.blocks.push_back(record.block);
    }
    return f;
}

}  // namespace

bool Clock_isIntrinsic(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view clock : kClockRoutines)
        if (lower == clock) return true;
    return false;
}

void Clock_find(ProgramTables& p) {
    const std::size_t G = at(p.G);
    p.keepsTime.assign(G, 0);
    p.clockState.assign(G, 0);
    // The project's own modules are those with a call list; every other
    // callee lies outside it.
    const std::set<int> project(p.graph.modNumbers.begin(), p.graph.modNumbers.end());
    std::map<int, Facts> facts;
    for (int m : project)
        if (m >= 0 && at(m) < G) facts.emplace(m, readFacts(p, project, m));

    // Blocks declared by a module that is no candidate, and modules that
    // declare such a block or call a module that is no candidate, go, until
    // nothing changes.
    Row blockOk(G, 1);
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [m, f] : facts)
            if (!f.candidate)
                for (int b : f.blocks)
                    if (blockOk[at(b)] != 0) blockOk[at(b)] = 0, changed = true;
        for (auto& [m, f] : facts) {
            if (!f.candidate) continue;
            for (int b : f.blocks)
                if (blockOk[at(b)] == 0) f.candidate = false;
            for (int c : f.callees) {
                auto it = facts.find(c);
                if (it == facts.end() || !it->second.candidate) f.candidate = false;
            }
            changed = changed || !f.candidate;
        }
    }
    // Reading a clock, through calls too.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& [m, f] : facts) {
            if (!f.candidate || f.readsClock) continue;
            for (int c : f.callees)
                if (auto it = facts.find(c); it != facts.end() && it->second.readsClock) {
                    f.readsClock = changed = true;
                    break;
                }
        }
    }
    for (const auto& [m, f] : facts)
        if (f.candidate && f.readsClock)
            for (int b : f.blocks)
                if (blockOk[at(b)] != 0) p.clockState[at(b)] = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [m, f] : facts) {
            if (!f.candidate || p.keepsTime[at(m)] != 0) continue;
            bool keeps = f.readsClock;
            for (int b : f.blocks) keeps = keeps || p.clockState[at(b)] != 0;
            for (int c : f.callees) keeps = keeps || p.keepsTime[at(c)] != 0;
            if (keeps) p.keepsTime[at(m)] = 1, changed = true;
        }
    }
    // The members of a clock block are its state too.
    std::map<std::string, int> blockOf;
    for (std::size_t g = 0; g < G; ++g)
        if (p.clockState[g] != 0) blockOf.emplace(p.globNames[g], static_cast<int>(g));
    for (std::size_t g = 0; g < G && !blockOf.empty(); ++g) {
        std::string block = commonMemberBlock(p.globNames[g]);
        if (!block.empty() && blockOf.count(block) != 0) p.clockState[g] = 1;
    }
    // So is the SAVE data of a module that keeps time (its global name
    // stands for it): the first reading a timer keeps to count seconds from.
    // Only the module itself reaches it, and a call skips it only when the
    // callee keeps time, so a path through a routine that does not (one
    // that calls the timer through a dummy procedure) still brings it in.
    for (const auto& [m, f] : facts)
        if (p.keepsTime[at(m)] != 0) p.clockState[at(m)] = 1;
}

}  // namespace zarn::dan
