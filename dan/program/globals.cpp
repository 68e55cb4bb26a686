// Global database readers: every file is read whole and decoded by the
// format library; damage is the fatal read failure naming the file.
#include "dan/program/globals.h"

#include <unordered_set>

#include "dan/program/db_files.h"
#include "dan/program/messages.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/joined_source.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/type_codes.h"
#include "stage/names.h"
#include "stage/progress.h"

namespace zarn::dan {
namespace {

// A packed set as one byte per global: bits past the set's bytes are 0, so a
// set written shorter than the names (the COMMON set of 0.dgn) reads whole.
Row unpackGlobals(const PackedBitSet& set, int G) {
    Row row(static_cast<std::size_t>(G), 0);
    for (int g = 0; g < G; ++g) row[static_cast<std::size_t>(g)] = set.test(g) ? 1 : 0;
    return row;
}

}  // namespace

void Glob_read(Dan& d) {
    ProgramTables& p = d.prog;
    Progress_put(progressAction, "Reading database");

    p.globNames = decodeGlobalNames(readRequiredFile("0.gn"));
    p.G = static_cast<int>(p.globNames.size());
    const int G = p.G;
    if (G < 2) Msg_fatal(0, Db_path("0.gn").c_str(), systemCannotRead);  // the two pseudo-names at least

    p.sourceFiles = decodedOrFatal(decodeFileNames(readRequiredFile("0.fn")), "0.fn");

    GlobalSets sets = decodedOrFatal(decodeGlobalSets(readRequiredFile("0.dgn")), "0.dgn");
    p.isMod = unpackGlobals(sets.isMod, G);
    p.isCom = unpackGlobals(sets.isCom, G);

    std::vector<std::int32_t> types = decodedOrFatal(decodeTypeCodes(readRequiredFile("0.tgn")), "0.tgn");
    if (types.size() < static_cast<std::size_t>(G)) Msg_fatal(0, Db_path("0.tgn").c_str(), systemCannotRead);
    types.resize(static_cast<std::size_t>(G));
    p.globTypes = std::move(types);

    p.blockHasMap.assign(static_cast<std::size_t>(G), 0);
    p.callsItself.assign(static_cast<std::size_t>(G), 0);
    for (auto* counter : {&p.numLabelled, &p.numLoops, &p.numIfSlots, &p.numStmts})
        counter->assign(static_cast<std::size_t>(G), 0);

    StageNames& names = Stage_names();
    names.globals = p.globNames;
    names.globalIsCommon.assign(p.isCom.begin(), p.isCom.end());
    names.locals.clear();
}

void CallGraph_read(Dan& d, int moduleCount) {
    std::vector<ModuleCallList> lists = decodedOrFatal(decodeModuleCallLists(readRequiredFile("0.mln")), "0.mln");
    if (lists.size() > static_cast<std::size_t>(moduleCount)) lists.resize(static_cast<std::size_t>(moduleCount));

    CallGraph& g = d.prog.graph;
    g = CallGraph{};
    std::unordered_set<int> numbers;
    for (const ModuleCallList& list : lists) {
        // Every module number indexes the per-module tables: it must be a
        // global name, and name one list only.
        if (list.module < 0 || list.module >= d.prog.G || !numbers.insert(list.module).second) danDatabaseError(d);
        g.modNumbers.push_back(list.module);
        g.calleeLists.emplace_back(list.callees.begin(), list.callees.end());
        g.calleeCounts.push_back(static_cast<int>(list.callees.size()));
    }
    for (auto& callees : g.calleeLists)
        for (int& callee : callees)
            if (callee != 0 && numbers.count(callee) == 0) callee = 0;
}

void Len_alloc(Dan& d) {
    ProgramTables& p = d.prog;
    p.globNameLengths.assign(static_cast<std::size_t>(p.G), 0);
    p.nameLengths.assign(static_cast<std::size_t>(p.G), {});
    for (int m = 0; m < p.G; ++m) {
        if (p.isMod[static_cast<std::size_t>(m)] == 0) continue;
        auto bytes = readDatabaseFile(moduleFile(m, "LN"));
        if (!bytes) continue;  // the vector comes when pass 1 loads the module
        std::size_t lines = decodeLocalNames(*bytes).size();
        p.nameLengths[static_cast<std::size_t>(m)].assign(static_cast<std::size_t>(p.G) + lines + 1, 0);
    }
}

}  // namespace zarn::dan
