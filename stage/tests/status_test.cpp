// The status file across a program's start and end, its version check, the
// interrupt exit that still writes it, and the driver that never touches it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/child.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"
#include "stage/msg.h"
#include "testing/temp_dir.h"
#include "zivid/nfile.h"

namespace zarn {
namespace {

constexpr MsgEntry noRows[] = {{"w:a warning %s", ""}, {"e:an error", ""}};

MsgProgram stage(char digit, const char* version, const char* defaultName) {
    MsgProgram p;
    p.moduleDigit = digit;
    p.versionText = version;
    p.defaultModuleName = defaultName;
    p.messageTable = noRows;
    return p;
}

std::string encode(StatusRecord r) {
    unsigned char bytes[statusRecordSize];
    Status_encode(r, bytes);
    return std::string(reinterpret_cast<char*>(bytes), statusRecordSize);
}

StatusRecord decode(const std::string& bytes) {
    StatusRecord r{};
    EXPECT_TRUE(Status_decode(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), r));
    return r;
}

StatusRecord versions(const char* own) {
    StatusRecord r{};
    std::memcpy(r.version, own, 4);
    std::memcpy(r.version2, "1.03  ", 6);
    std::memcpy(r.version3, "1.03  ", 6);
    return r;
}

// Starts a stage with module number `module` on the database dir, with "-*".
void startStage(int module, const MsgProgram& program, const std::string& dbDir) {
    dava_use = 0;
    name_of_me = module;
    Msg_setProgram(program);
    std::string m = "-m" + dbDir;
    const char* argv[] = {"zarn.dan", "&project.prj", m.c_str(), "-*", nullptr};
    Msg_start(4, const_cast<char**>(argv));
}

// A stage is a stage by its number, whatever default name its program
// registers: one registered under its own name used to end as if it were
// no stage, writing no counts and leaving its containers unclosed.
TEST(StatusFile, CountsAndLimitsCarryOverAndAreWrittenBack) {
    for (const char* defaultName : {"zarn.main", "zarn.dan"}) {
        SCOPED_TRACE(defaultName);
        test::TempDir db;
        StatusRecord before = versions("1.03");
        before.warningCount = 2;
        before.errorCount = 1;
        before.errorLimit = 9;
        db.write("status.zarn", encode(before));
        auto run = test::runChild([&] {
            startStage(3, stage('3', "1.03", defaultName), db.path() + "/");
            std::printf("%s", Msg_moduleName());
            Msg_diag(0, nullptr, 0, "x");
            Msg_diag(0, nullptr, 1);
            Msg_exit(0);
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "zarn.dan");
        StatusRecord after = decode(db.read("status.zarn"));
        EXPECT_EQ(after.warningCount, 3);
        EXPECT_EQ(after.errorCount, 2);
        EXPECT_EQ(after.errorLimit, 9);
        EXPECT_EQ(std::string(after.version, 4), "1.03");
    }
}

TEST(StatusFile, WrongVersionMissingFileAndShortFile) {
    enum class At { file, nothing, link };
    struct Case {
        const char* name;
        At at;
        std::string content;  // of the file, or of the file a link names
        std::string err;
    };
    const std::vector<Case> cases = {
        {"version 1.04", At::file, encode(versions("1.04")), "1013 : **Fatal** Incompatible version\n"},
        {"no status file", At::nothing, "", "1012 : **Fatal** Illegal media\n"},
        {"short file", At::file, encode(versions("1.03")).substr(0, 40), "1002 : **Fatal** Unable to read database file.\n"},
        // A link is not the database's record, whatever it names.
        {"a link", At::link, encode(versions("1.03")), "1012 : **Fatal** Illegal media\n"},
    };
    for (const auto& c : cases) {
        test::TempDir db;
        if (c.at == At::file) db.write("status.zarn", c.content);
        if (c.at == At::link) {
            ASSERT_EQ(symlink(db.write("elsewhere", c.content).c_str(), db.file("status.zarn").c_str()), 0);
        }
        auto run = test::runChild([&] { startStage(3, stage('3', "1.03", "zarn.main"), db.path()); });
        EXPECT_EQ(run.status, -6) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        if (c.at == At::link) {
            EXPECT_EQ(db.read("elsewhere"), c.content) << "written through the link";
        }
    }
}

TEST(StatusFile, InterruptEndsWithMinusFiveAndWritesTheCounts) {
    test::TempDir db;
    db.write("status.zarn", encode(versions("1.03")));
    auto run = test::runChild([&] {
        startStage(3, stage('3', "1.03", "zarn.main"), db.path());
        Msg_diag(0, nullptr, 0, "x");
        Msg_diag(0, nullptr, 0, "y");
        std::raise(SIGINT);
        std::printf("not reached");
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, -5);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(decode(db.read("status.zarn")).warningCount, 2);
}

TEST(StatusFile, InterruptInTheMiddleOfMessagesWritesAConsistentRecord) {
    test::TempDir db;
    db.write("status.zarn", encode(versions("1.03")));
    auto run = test::runChild([&] {
        startStage(3, stage('3', "1.03", "zarn.main"), db.path());
        if (fork() == 0) {
            usleep(50000);
            kill(getppid(), SIGINT);
            _exit(0);
        }
        for (;;) Msg_diag(0, "loop.f", 0, "x");
    });
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, -5);
    long lines = std::count(run.err.begin(), run.err.end(), '\n');
    int counted = decode(db.read("status.zarn")).warningCount;
    // The line being written when the signal came may be counted already.
    EXPECT_TRUE(counted == lines || counted == lines + 1) << counted << " counted, " << lines << " printed";
}

TEST(StatusFile, WhatStandsAtItsNameSinceItWasReadIsNeverWritten) {
    // Put there after the stage read the record: a directory cannot be
    // opened; a link would carry the counts into the file it names; a pipe
    // would hold the stage until someone read it.
    enum class Put { directory, link, pipe };
    enum class End { exit, interrupt };
    for (Put put : {Put::directory, Put::link, Put::pipe}) {
        for (End end : {End::exit, End::interrupt}) {
            SCOPED_TRACE(testing::Message() << "put " << static_cast<int>(put) << ", end " << static_cast<int>(end));
            test::TempDir db;
            db.write("status.zarn", encode(versions("1.03")));
            const std::string elsewhere = db.write("elsewhere", "the user's own\n");
            auto run = test::runChild([&] {
                alarm(20);  // a stage held on the pipe ends here, not never
                startStage(3, stage('3', "1.03", "zarn.main"), db.path());
                std::filesystem::remove(db.file("status.zarn"));
                if (put == Put::directory) std::filesystem::create_directory(db.file("status.zarn"));
                if (put == Put::link) (void)symlink(elsewhere.c_str(), db.file("status.zarn").c_str());
                if (put == Put::pipe) (void)mkfifo(db.file("status.zarn").c_str(), 0600);
                if (end == End::interrupt) std::raise(SIGINT);
                Msg_exit(0);
            });
            ASSERT_TRUE(run.exited);
            if (end == End::exit) {
                EXPECT_EQ(run.status, -6);
                EXPECT_EQ(run.err, "1001 : **Fatal** Unable to open database file.\n");
            } else {
                EXPECT_EQ(run.status, -5);
            }
            EXPECT_EQ(db.read("elsewhere"), "the user's own\n");
        }
    }
}

// The record is replaced whole: a full disk, a failed sync or rename at the
// stage's end leaves the record as the stage before wrote it, and the stage
// ends -6 naming the file and the system's reason; killed at any of those
// calls, it leaves the old record or the new one, whole, and at most a
// temporary the pipeline knows for its own.
TEST(StatusFile, TheRecordIsReplacedWholeOrNotAtAll) {
    StatusRecord before = versions("1.03");
    before.warningCount = 4;
    const std::string old = encode(before);
    struct Failure {
        OsCall call;
        int error;
        const char* reason;
    };
    for (const Failure& f : {Failure{OsCall::write, ENOSPC, "No space left on device"},
                             Failure{OsCall::fsync, EIO, "Input/output error"},
                             Failure{OsCall::rename, ENOSPC, "No space left on device"}}) {
        SCOPED_TRACE(f.reason);
        test::TempDir db;
        db.write("status.zarn", old);
        auto run = test::runChild([&] {
            startStage(3, stage('3', "1.03", "zarn.main"), db.path());
            Msg_diag(0, nullptr, 0, "x");
            os_fail_nth(f.call, 1, f.error);
            Msg_exit(0);
        });
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, -6);
        const std::string path = db.path() + "/status.zarn";
        EXPECT_NE(run.err.find(path + ": " + f.reason + "\n1003 : **Fatal** " + path +
                               " Unable to write database file.\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(db.read("status.zarn"), old);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(db.path()), {}), 1);
    }
    for (OsCall call : {OsCall::mkstemp, OsCall::write, OsCall::fsync, OsCall::rename}) {
        SCOPED_TRACE(static_cast<int>(call));
        test::TempDir db;
        db.write("status.zarn", old);
        const bool killed = test::killedWhenStopped([&] {
            startStage(3, stage('3', "1.03", "zarn.main"), db.path());
            Msg_diag(0, nullptr, 0, "x");
            os_pause_nth(call, 1);
            Msg_exit(0);
        });
        ASSERT_TRUE(killed) << "the stage never reached the call";
        EXPECT_EQ(db.read("status.zarn"), old);
        for (const auto& entry : std::filesystem::directory_iterator(db.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "status.zarn") {
                EXPECT_TRUE(Tmp_isTemporaryName(name)) << name;
            }
        }
    }
}

TEST(StatusFile, DriverNeverTouchesIt) {
    test::TempDir db;
    auto run = test::runChild([&] {
        startStage(1, stage('1', "1.04", "zarn"), db.path());
        Msg_exit(0);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(db.exists("status.zarn"));
}

}  // namespace
}  // namespace zarn
