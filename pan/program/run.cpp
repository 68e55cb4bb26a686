// The program of zarn.pan: start-up, options, profile and listing, the module
// loop that analyses every module once, callers before callees, and the
// orderly end.
#include <set>

#include "pan/pan.h"
#include "formats/parallel/report_markers.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn {

// Runs the whole stage, from the command line to the exit. Pan_run creates the one PanState, sets
// options, database directory, listing and profile in turn, reads the global tables and starts the
// module loop. Pan_moduleLoop chooses the order, runModule opens the module's .NI file, and
// Pan_doModule reads, walks and writes the module. The state also carries the current line and
// file: Pan_locate sets them, the fatal helpers report them, and the loop clears them between
// modules so that no message points into an earlier one.
int PanState::G() const { return Stage_names().G(); }
int PanState::T() const { return Stage_names().T(); }

void Pan_fatal(PanState& s, int systemRow) { Msg_fatal(s.curLine, s.curFile.c_str(), systemRow); }

void Pan_databaseError(PanState& s, const std::string& what) {
    Msg_fatal(s.curLine, s.curFile.c_str(), msgFatalModuleRow, static_cast<int>(panDatabaseError), what);
}

void Pan_locate(PanState& s, std::int32_t statement) {
    // A statement is located many times in a row (reader, walker,
    // descriptions): the last answer is kept.
    if (statement != s.locatedStatement || statement <= 0) {
        // Numbers of 0 or less are looked up every time: locatedStatement starts at 0, so a
        // request for 0 would otherwise match an answer that was never fetched.
        long line = 0;
        const char* file = Src_locate(s.source, statement, line);
        s.locatedStatement = statement;
        s.locatedLine = line;
        s.locatedFile = file != nullptr ? file : "";
    }
    s.curLine = s.locatedLine;
    s.curFile = s.locatedFile;
}

void Pan_listingWriteFailed(PanState& s) {
    Db_printFailureReason(s.listingPath);
    // Nothing more goes to a listing past its limit while the stage ends.
    if (s.listing != nullptr) {
        NFILE* listing = s.listing;
        s.listing = nullptr;
        (void)nfclose(listing);
    }
    Msg_fatal(0, "", msgFatalModuleRow, static_cast<int>(panCannotWriteListing));
}

namespace {

// The rule between the listing's parts.
std::string equalsLine() { return std::string(kParRuleWidth, kParRuleChar); }

void runModule(PanState& s) {
    Progress_put(progressAction, "Reading database");
    std::string name = std::to_string(s.curModule) + ".NI";
    if (s.ni.open(name)) {
        Progress_put(progressModule, Name_text(s.curModule));
        if (s.opt.listing || s.opt.full) {
            Pan_listLine(s, "\n\n%s", equalsLine().c_str());
            Pan_listf(s, "\n PROCESSING MODULE: %s", Name_text(s.curModule));
            Pan_listLine(s, "\n%s\n", equalsLine().c_str());
        }
        Pan_doModule(s);
    } else if (s.opt.listing) {
        Pan_listf(s, "\n  WARNING: Unknown module: %s\n", Name_text(s.curModule));
    }
}

void resetPosition(PanState& s) {
    s.curStatement = 0;
    s.curLine = 0;
    s.curFile.clear();
}

}  // namespace

void Pan_doModule(PanState& s) {
    Pan_readModule(s);
    Pan_walkStatements(s);
    Pan_writeModule(s);
}

// Callers run before their callees. The modules are taken in passes over the
// records of 0.mln in file order, each pass running every record whose
// callers have all run; the set of ready records keeps this order without
// rescanning every caller for every record.
void Pan_moduleLoop(PanState& s) {
    int G = s.G();
    int M = 0;
    for (int g = 0; g < G; ++g)
        if (s.isModule[static_cast<std::size_t>(g)]) ++M;
    s.moduleCount = M;
    Pan_readCallLists(s);
    // The count is taken again because the call above may set it; the vectors below are sized by
    // this value.
    M = s.moduleCount;
    if (M == 0) Pan_fatal(s, systemAllocationFault);

    if (M <= 1) {
        for (int g = 0; g < G; ++g) {
            if (!s.isModule[static_cast<std::size_t>(g)]) continue;
            s.curModule = g;
            runModule(s);
        }
    } else {
        // Pending callers per global name: records not yet run that call it.
        std::vector<int> callers(static_cast<std::size_t>(G) + 1, 0);
        // Indexes outside 0 to G-1 share the extra slot G, which is why callers and recordsOf have
        // G + 1 entries.
        auto slot = [G](int g) { return g >= 0 && g < G ? static_cast<std::size_t>(g) : static_cast<std::size_t>(G); };
        std::vector<std::vector<int>> distinct(static_cast<std::size_t>(M));
        for (int k = 0; k < M; ++k) {
            // The set drops repeated callees, so a caller counts once however often it names a
            // callee. The countdown below uses the same lists; otherwise a count could not return
            // to 0 exactly.
            std::set<int> seen(s.callees[static_cast<std::size_t>(k)].begin(), s.callees[static_cast<std::size_t>(k)].end());
            distinct[static_cast<std::size_t>(k)].assign(seen.begin(), seen.end());
            for (int c : seen) ++callers[slot(c)];
        }
        std::vector<char> done(static_cast<std::size_t>(M), 0);
        std::set<int> ready;
        std::vector<std::vector<int>> recordsOf(static_cast<std::size_t>(G) + 1);
        for (int j = 0; j < M; ++j) {
            std::size_t g = slot(s.moduleGlobal[static_cast<std::size_t>(j)]);
            recordsOf[g].push_back(j);
            if (callers[g] == 0) ready.insert(j);
        }
        int position = 0;
        for (int pass = 0; pass < M && !ready.empty();) {
            // With three records where 2 calls 0 and 0 calls 1, only 2 is ready at first. It runs
            // and frees 0, which lies before position 3, so a new pass starts from 0; record 0
            // then frees 1, which lies ahead and runs in the same pass. The order is 2, 0, 1.
            auto it = ready.lower_bound(position);
            if (it == ready.end()) {
                ++pass;
                position = 0;
                continue;
            }
            int j = *it;
            ready.erase(it);
            position = j + 1;
            resetPosition(s);
            Progress_put(progressLine, 0L);
            s.curModule = s.moduleGlobal[static_cast<std::size_t>(j)];
            // A record that names no module is not run but is still marked done, and its callees
            // are released like those of any other.
            if (s.curModule >= 0 && s.curModule < G && s.isModule[static_cast<std::size_t>(s.curModule)]) runModule(s);
            done[static_cast<std::size_t>(j)] = 1;
            for (int c : distinct[static_cast<std::size_t>(j)]) {
                std::size_t g = slot(c);
                if (--callers[g] == 0)
                    for (int r : recordsOf[g])
                        if (!done[static_cast<std::size_t>(r)]) ready.insert(r);
            }
        }
        resetPosition(s);
        // A record still not done has a caller that never ran. If two modules call each other,
        // both counts stay at 1 and neither becomes ready.
        for (int j = 1; j < M; ++j)
            if (!done[static_cast<std::size_t>(j)] && s.moduleGlobal[static_cast<std::size_t>(j)] != 0)
                Pan_fatal(s, systemInternal);  // a call cycle among the modules
    }
    Progress_put(progressModule, "");
    Progress_put(progressLine, 0L);
}

void Pan_run(int argc, char** argv) {
    PanState s;
    std::vector<OptionConflict> conflicts;
    s.opt = Pan_parseOptions(argc, argv, conflicts);
    for (const OptionConflict& c : conflicts) Msg_diag(0, "", panConflictingOptions, c.first, c.second);
    if (s.opt.progress) Progress_enable();
    if (s.opt.plainFiles) dava_use = 0;
    Db_useDirectory(s.opt.databaseDir);

    // Opened only to see that the database is there. A wrong directory ends the run here, before
    // opening the listing with "w" can empty an existing one; Msg_fatal must not return, since the
    // next line closes probe untested.
    NFILE* probe = Db_open("0.gn", "r");
    if (probe == nullptr) Msg_fatal(0, "", systemCannotOpen);
    nfclose(probe);

    if (s.opt.listing) {
        if (!s.opt.haveFirstFileName) Msg_fatal(0, "", systemInternal);
        s.listingPath = Pan_listingPath(s.opt);
        s.listing = nfopen(s.listingPath, "w");
        if (s.listing == nullptr) {
            Db_printFailureReason(s.listingPath);
            Msg_fatal(0, "", msgFatalModuleRow, static_cast<int>(panCannotOpenListing));
        }
    }

    Profile_setPath(s.opt.profilePath);
    Profile_read(argc > 0 ? argv[0] : "");
    Opt_typeLengths(argc, argv);
    if (s.opt.listing && !Profile_params().version.empty())
        Pan_listf(s, "\n\n          PROFILE:%s\n\n", Profile_params().version.c_str());

    Progress_put(progressPass, "5");
    Progress_put(progressAction, "Reading database");
    Progress_put(progressModule, "");
    Progress_put(progressLine, 0L);

    Pan_readGlobals(s);
    Pan_moduleLoop(s);

    if (s.listing != nullptr) {
        // The pointer is cleared before closing, so that Pan_listingWriteFailed finds it null and
        // does not close the same file a second time.
        NFILE* listing = s.listing;
        s.listing = nullptr;
        if (nfclose(listing) == -1) Pan_listingWriteFailed(s);
    }
    Pan_freeGlobals(s);
    Progress_put(progressAction, "Done");
    Msg_fatal(0, "", msgFatalQuietExit);
}

}  // namespace zarn
