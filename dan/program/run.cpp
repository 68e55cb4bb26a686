// The main flow of zarn.dan: start-up, both passes in call-graph order, the
// recursion report and the end of the run.
#include "dan/program/run.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdio>
#include <unordered_set>

#include "dan/load/alias.h"
#include "dan/load/lengths.h"
#include "dan/load/loader.h"
#include "dan/program/call_order.h"
#include "dan/program/db_files.h"
#include "dan/program/globals.h"
#include "dan/program/clocks.h"
#include "dan/program/known_values.h"
#include "dan/program/memory.h"
#include "dan/program/messages.h"
#include "dan/program/position.h"
#include "dan/walk/module_end.h"
#include "dan/walk/statements.h"
#include "dan/walk/swap.h"
#include "formats/data/dan_version_record.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn::dan {
namespace {

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The first global flagged as a module, or -1.
int firstModule(const Dan& d) {
    for (int g = 0; g < d.prog.G; ++g)
        if (d.prog.isMod[at(g)] != 0) return g;
    return -1;
}

void processPass1(Dan& d, int m) {
    Module_load(d, m);
    Alias_pass(d, m);
    Module_end(d, m);
}

void processPass2(Dan& d, int m) {
    Module_load(d, m);
    SwapFile swap(d);
    Stmt_analyseModule(d, m);
    Module_end(d, m);
    if (d.prog.analysed.size() < at(d.prog.G)) d.prog.analysed.resize(at(d.prog.G), 0);
    d.prog.analysed[at(m)] = 1;
}

// The fatal line of a call cycle, written outside the message system: the
// file of the start module's first statement, then the chain of calls.
[[noreturn]] void recursionReport(Dan& d, int start, const std::vector<int>& chain) {
    std::string name = moduleFile(start, "INS");
    auto bytes = readDatabaseFile(name);
    if (!bytes) Msg_fatal(0, Db_path(name).c_str(), systemCannotOpen);
    auto records = decodeInsRecords(*bytes);
    if (records && !records.value().empty()) Position_set(d, records.value().front());
    std::string line = "**Fatal** " + d.pos.file + ": Recursion in module " + d.prog.globNames[at(start)];
    for (int m : chain) line += " --> " + d.prog.globNames[at(m)];
    line += "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    Msg_exit(-6);
}

}  // namespace

void Dan_startRun(Dan& d, int argc, char** argv) {
    if (!d.opt.virtualFiles) dava_use = 0;
    if (d.opt.progress) Progress_enable();
    Db_useDirectory(d.opt.databaseDir);
    Profile_setPath(d.opt.profilePath);
    Profile_read(argv[0]);
    Opt_typeLengths(argc, argv);
    Progress_put(progressLine, 0L);
    Progress_put(progressPass, "3");
    Progress_put(progressModule, "");
    Mem_tick(d);
    Glob_read(d);
    Mem_tick(d);
}

void Dan_pass1(Dan& d) {
    d.passNo = 1;
    ProgramTables& p = d.prog;
    int count = 0;
    for (int g = 0; g < p.G; ++g) {
        if (p.isMod[at(g)] == 0) continue;
        ++count;
        writeDatabaseFile(moduleFile(g, "ALS"), {});
    }
    if (count == 0) danFatal(d, DanFatal::DatabaseError, ": PARSER: no modules");
    CallGraph_read(d, count);
    // A unit with files of its own but no call list would never be analysed.
    std::unordered_set<int> listed(p.graph.modNumbers.begin(), p.graph.modNumbers.end());
    for (int g = 0; g < p.G; ++g)
        if (p.isMod[at(g)] != 0 && listed.count(g) == 0 && databaseFileExists(moduleFile(g, "INS"))) danDatabaseError(d);
    Len_alloc(d);
    Mem_tick(d);
    // The statements' texts: the alias pass asks which calls pass one
    // actual twice, pass 2 which values are known.
    std::map<int, std::string> moduleNames;
    for (int g = 0; g < p.G; ++g)
        if (p.isMod[at(g)] != 0) moduleNames[g] = p.globNames[at(g)];
    p.known.emplace(KnownValues_readStatements(), moduleNames);

    const CallGraph& graph = p.graph;
    std::vector<int> leftOver;
    if (graph.numMods() < 2) {
        processPass1(d, firstModule(d));
    } else {
        Pass1Order order = CallOrder_pass1(graph);
        std::vector<int> callersFirst;
        for (int i : order.order) {
            int m = graph.modNumbers[at(i)];
            if (p.isMod[at(m)] != 0) processPass1(d, m);
            callersFirst.push_back(m);
        }
        p.procedures.resolve(callersFirst);
        leftOver = std::move(order.leftOver);
    }
    if (!leftOver.empty()) {
        RecursionChain chain = CallOrder_recursion(graph, leftOver);
        if (chain.start >= 0) {
            std::vector<int> modules;
            for (int i : chain.chain) modules.push_back(graph.modNumbers[at(i)]);
            recursionReport(d, graph.modNumbers[at(chain.start)], modules);
        }
    }
    // 0.mln never lists a unit's call of itself; the alias pass found them.
    for (int g = 0; g < p.G; ++g)
        if (p.callsItself[at(g)] != 0) recursionReport(d, g, {g});
    p.modTimes.assign(at(p.G), ModuleTime{});
}

void Dan_pass2(Dan& d) {
    Progress_put(progressPass, "4");
    Mem_tick(d);
    Progress_put(progressModule, "");
    d.passNo = 2;
    ProgramTables& p = d.prog;
    p.meanExtent = p.extentCount == 0 ? 1.0 : std::exp(p.extentLogSum / p.extentCount);
    p.arrSets.assign(at(p.G), {});
    p.knownCounts.clear();
    Clock_find(p);
    const CallGraph& graph = p.graph;
    if (graph.numMods() < 2) {
        processPass2(d, firstModule(d));
        return;
    }
    // A routine whose dummy procedures stand for routines of the project
    // comes after them, so that their summaries are there for its calls.
    std::vector<std::vector<int>> after(at(graph.numMods()));
    for (int i = 0; i < graph.numMods(); ++i) after[at(i)] = p.procedures.routinesOf(graph.modNumbers[at(i)]);
    for (int i : CallOrder_pass2(graph, after)) {
        int m = graph.modNumbers[at(i)];
        if (p.isMod[at(m)] != 0) processPass2(d, m);
    }
}

void Dan_endRun(Dan& d) {
    ProgramTables& p = d.prog;
    Progress_put(progressModule, "");
    Db_remove("IO.SWP");
    for (int g = 0; g < p.G; ++g) {
        if (p.isMod[at(g)] == 0) continue;
        Db_remove(moduleFile(g, "FPR"));
        Db_remove(moduleFile(g, "PGB"));
        // The alias files of procedures outside the project: no pass-2
        // module end removes them.
        Db_remove(moduleFile(g, "ALS"));
    }
    Len_writeGlobal(d);
    ByteWriter version;
    encodeDanVersionRecord(version, DanVersionRecord{kDanDatabaseVersion, p.meanExtent});
    writeDatabaseFile("0.VER", version.data());
    std::sort(p.knownCounts.begin(), p.knownCounts.end(),
              [](const KnownCount& a, const KnownCount& b) { return a.line < b.line; });
    ByteWriter counts;
    encodeKnownCounts(counts, p.knownCounts);
    writeDatabaseFile("0.KNC", counts.data());
    Progress_put(progressLine, 0L);
    long unused = 0;
    Src_locate(d.source, -1, unused);
    Progress_put(progressAction, "Done");
}

void runDataAnalysis(Dan& d, int argc, char** argv) {
    Dan_startRun(d, argc, argv);
    Dan_pass1(d);
    Dan_pass2(d);
    Dan_endRun(d);
    Msg_fatal(0, nullptr, msgFatalQuietExit);
}

}  // namespace zarn::dan
