// The option scan of zarn.dan: which switch each argument is taken for, in
// the scan's order, and what only the first argument can ask for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dan/program/options.h"

namespace zarn::dan {
namespace {

// Runs scanOptions on an argument list as main would receive it. The program name goes in as
// argv[0], so args[0] of a case is what the scan sees as the first argument, and an empty list
// gives a count of 1.
Options scan(std::vector<std::string> args) {
    args.insert(args.begin(), "zarn.dan");
    std::vector<const char*> argv;
    // The pointers refer into args, so they are taken only after the insert, which moves the
    // strings. They last until the return, and Options holds its texts as strings of its own.
    for (const std::string& a : args) argv.push_back(a.c_str());
    return scanOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(DanOptions, OnlyTheFirstArgumentAsksForATextInsteadOfARun) {
    EXPECT_EQ(scan({}).request, Options::Request::banner);
    EXPECT_EQ(scan({"-?"}).request, Options::Request::usage);
    EXPECT_EQ(scan({"-about"}).request, Options::Request::about);
    // From the second place on, -? and -about no longer change the request: the run goes ahead.
    EXPECT_EQ(scan({"-f", "-?"}).request, Options::Request::run);
    EXPECT_EQ(scan({"&p.prj", "-about"}).request, Options::Request::run);
}

TEST(DanOptions, DefaultsOfARun) {
    Options o = scan({"&p.prj"});
    EXPECT_FALSE(o.progress);
    EXPECT_TRUE(o.virtualFiles);
    EXPECT_EQ(o.subscriptMode, 0);
    EXPECT_EQ(o.minOneTrip, 1);
    EXPECT_EQ(o.optLevel, 1);
    // The leading & stays part of the argument; the scan does not strip it.
    EXPECT_EQ(o.sourceArg, "&p.prj");
    EXPECT_EQ(o.databaseDir, "");
}

// Each row scans its own list into fresh Options, so no switch carries over to the next row.
TEST(DanOptions, EachArgumentTakesTheFirstSwitchItMatches) {
    struct Case {
        std::vector<std::string> args;
        // A plain function pointer is enough because the lambdas capture nothing.
        bool (*check)(const Options&);
        const char* what;
    };
    // Rows with two switches test order: -nosubrg after -subrg leaves mode 0, and -info after
    // -full does not clear text. In the last row -MessageList must not count as -m, which would
    // fill databaseDir.
    const Case cases[] = {
        {{"-ide"}, [](const Options& o) { return o.progress; }, "-ide"},
        {{"-idea"}, [](const Options& o) { return !o.progress; }, "-ide only exactly"},
        {{"-f"}, [](const Options& o) { return !o.virtualFiles; }, "-f"},
        {{"-subrg", "-nosubrg"}, [](const Options& o) { return o.subscriptMode == 0; }, "last of -subrg/-nosubrg"},
        {{"-nosubrg", "-subrg"}, [](const Options& o) { return o.subscriptMode == 1; }, "-subrg"},
        {{"-round"}, [](const Options& o) { return o.roundoff; }, "-round"},
        {{"-dbnd"}, [](const Options& o) { return o.minOneTrip == 0; }, "-dbnd"},
        {{"-call"}, [](const Options& o) { return o.argsOnly; }, "-call"},
        {{"-information"}, [](const Options& o) { return o.info && !o.text; }, "-info as a prefix"},
        {{"-textual"}, [](const Options& o) { return o.text && !o.info; }, "-text as a prefix"},
        {{"-full", "-info"}, [](const Options& o) { return o.full && o.info && o.text; }, "-full before -info"},
        {{"-op"}, [](const Options& o) { return o.optLevel == 0; }, "-op alone"},
        {{"-op2"}, [](const Options& o) { return o.optLevel == 2; }, "-op2"},
        {{"-opx"}, [](const Options& o) { return o.optLevel == 0; }, "-op not a number"},
        {{"-autosave"}, [](const Options& o) { return o.autosave; }, "-autosave"},
        {{"-FS/x/fun.std"}, [](const Options& o) { return o.profilePath == "/x/fun.std"; }, "-FS"},
        {{"-m/db"}, [](const Options& o) { return o.databaseDir == "/db/"; }, "-m without /"},
        {{"-m/db/"}, [](const Options& o) { return o.databaseDir == "/db/"; }, "-m with /"},
        {{"-m"}, [](const Options& o) { return o.databaseDir.empty(); }, "-m alone"},
        {{"a", "b"}, [](const Options& o) { return o.sourceArg == "b"; }, "last project argument"},
        {{"-tg/t", "-tr8", "-*", "-MessageList"},
         [](const Options& o) { return o.sourceArg.empty() && o.databaseDir.empty(); }, "foreign switches"},
    };
    // All rows share this one assertion, so the label tells which one failed.
    for (const Case& c : cases) EXPECT_TRUE(c.check(scan(c.args))) << c.what;
}

TEST(DanOptions, LongPathsAreKeptWhole) {
    std::string dir(300, 'd');
    Options o = scan({"-m/" + dir, "-FS/" + dir + "/fun.std", "&/" + dir + "/project.prj"});
    // The argument has no final slash, so the scan adds one: 1 + 300 + 1 = 302 characters.
    EXPECT_EQ(o.databaseDir, "/" + dir + "/");
    EXPECT_EQ(o.profilePath, "/" + dir + "/fun.std");
    EXPECT_EQ(o.sourceArg, "&/" + dir + "/project.prj");
}

}  // namespace
}  // namespace zarn::dan
