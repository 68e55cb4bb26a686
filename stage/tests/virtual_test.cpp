// The database wrappers, the set records and the line map of the joined
// source over virtual files inside a container, where every seek walks a
// chain of blocks instead of a plain file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/child.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "stage/source.h"
#include "testing/temp_dir.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"

namespace zarn {
namespace {

void writeFile(const char* name, const std::vector<std::uint8_t>& bytes) {
    NFILE* file = Db_open(name, "wb");
    Db_write(bytes.data(), 1, bytes.size(), file);
    Db_close(file);
}

TEST(VirtualFiles, LineMapAndSetRecordsInAContainer) {
    test::TempDir db;
    auto run = test::runChild([&] {
        dava_use = 1;
        name_of_me = program_number::syntax;  // creates the database: no 0.ext to read
        Msg_setProgram(MsgProgram{});
        Db_setDirectory(db.path());

        ByteWriter names;
        names.i32(3);
        for (const char* n : {"main.f", "sub.f"}) {
            names.i32(static_cast<std::int32_t>(std::string(n).size()));
            names.bytes(std::string_view(n));
        }
        writeFile("0.FN", names.take());
        ByteWriter map;
        for (int line = 1; line <= 40; ++line) {  // 320 bytes: five blocks of the chain
            map.i32(line > 30 ? 1 : 0);
            map.i32(line > 30 ? line - 30 : line);
        }
        writeFile("0.ds", map.take());
        ByteWriter sets;
        sets.i32(1);
        sets.u8(0x05);
        writeFile("3.dio", sets.take());

        SourceReader src;
        Src_readFileNames(src);
        long line = 0;
        const char* file = Src_locate(src, 35, line);
        std::printf("%s:%ld ", file, line);
        file = Src_locate(src, 2, line);
        std::printf("%s:%ld ", file, line);
        Src_locate(src, -1, line);

        Stage_names().globals = {"a"};
        Stage_names().locals = {"b", "c", "d"};
        std::vector<unsigned char> f(4, 9);
        NFILE* in = Db_open("3.DIO", "rb");
        int got = Db_readLocalSet(f, in);
        Db_close(in);
        std::printf("%d %d%d%d%d", got, f[0], f[1], f[2], f[3]);
        std::fflush(stdout);
        nexit(0);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "sub.f:5 main.f:2 1 0101");
    EXPECT_TRUE(db.exists("all.out"));
    EXPECT_FALSE(db.exists("0.ds"));  // it lives in the container
}

// A stage that finds a container left unclean by a killed program names the
// container and the way out, not only the file it asked for; a close that
// cannot write the database ends the program with -6 and names the file.
TEST(VirtualFiles, DamagedContainerAndFailedCloseAreNamed) {
    test::TempDir db;
    auto writer = [&](int status) {
        return test::runChild([&] {
            dava_use = 1;
            name_of_me = program_number::data;
            Msg_setProgram(MsgProgram{});
            Msg_moduleName();
            Db_setDirectory(db.path());
            writeFile("0.ds", {1, 2, 3, 4});
            Msg_exit(status);
        });
    };
    // Left unclean: the program ends with an error before it closes the container.
    auto created = test::runChild([&] {
        dava_use = 1;
        name_of_me = program_number::syntax;
        Msg_setProgram(MsgProgram{});
        Msg_moduleName();
        Db_setDirectory(db.path());
        writeFile("0.ds", {1, 2, 3, 4});
        Msg_exit(0);
    });
    ASSERT_EQ(created.status, 0) << created.err;
    ASSERT_EQ(writer(-6).status, -6);
    auto damaged = writer(0);
    EXPECT_EQ(damaged.status, -6);
    EXPECT_EQ(damaged.err, "1018 : **Fatal** " + db.path() +
                               "/all.out Database error: (was not closed cleanly: a program ended before it had "
                               "finished with it, so it may hold half-written data; run the pipeline afresh from "
                               "the syntax analysis)\n");

    // 0.ext cannot be replaced: its directory takes no new file.
    std::remove((db.path() + "/all.out").c_str());
    auto failed = test::runChild([&] {
        dava_use = 1;
        name_of_me = program_number::syntax;
        Msg_setProgram(MsgProgram{});
        Msg_moduleName();
        Db_setDirectory(db.path());
        writeFile("0.ds", {1, 2, 3, 4});
        os_fail_nth(OsCall::mkstemp, 1);
        Msg_exit(0);
    });
    EXPECT_EQ(failed.status, -6);
    EXPECT_EQ(failed.err, db.path() + "/0.ext: Input/output error\n1003 : **Fatal** " + db.path() +
                              "/0.ext Unable to write database file.\n");
}

}  // namespace
}  // namespace zarn
