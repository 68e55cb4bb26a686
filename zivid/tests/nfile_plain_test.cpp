// Plain files through the file layer: every operation against its results and
// error codes, the null-handle contract, handle numbers, removal, exit, and
// failures of the OS calls injected through the seam.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "testing/temp_dir.h"
#include "zivid/tests/file_test_support.h"

namespace zarn {
namespace {

using test::FileLayerTest;
using test::readBytes;
using test::writeText;

using NfilePlain = FileLayerTest;

TEST_F(NfilePlain, WritesAndReadsBackThroughEveryOperation) {
    NFILE* out = nfopen(path("data.bin"), "WB");  // letters are taken case-insensitively
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->container, nullptr);
    EXPECT_EQ(nfwrite("abc", 1, 3, out), 3u);
    EXPECT_EQ(nfputc('d', out), 'd');
    EXPECT_EQ(nputw(-2, out), -2);
    EXPECT_EQ(nfputs("line one\n", out), '\n');
    EXPECT_EQ(nfputs("", out), 0);
    EXPECT_EQ(nfprintf(out, "%d-%s\n", 42, "x"), 5);
    EXPECT_EQ(nfputs("tail", out), 'l');
    EXPECT_EQ(nfwrite("ignored", 0, 3, out), 3u);  // item size 0 returns the count
    EXPECT_EQ(nftell(out), 26);
    EXPECT_EQ(nfclose(out), 0);

    std::vector<std::uint8_t> expect = {'a', 'b', 'c', 'd', 0xFE, 0xFF, 0xFF, 0xFF};
    for (char c : std::string("line one\n42-x\ntail")) expect.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(readBytes(path("data.bin")), expect);

    NFILE* in = nfopen(path("data.bin"), "rt");  // 't' is dropped for plain files
    ASSERT_NE(in, nullptr);
    char buffer[32] = {};
    EXPECT_EQ(nfread(buffer, 1, 3, in), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(nfgetc(in), 'd');
    EXPECT_EQ(ngetw(in), -2);
    EXPECT_EQ(nfgets(buffer, sizeof buffer, in), buffer);
    EXPECT_STREQ(buffer, "line one\n");
    EXPECT_EQ(nfgetc(in), '4');
    EXPECT_EQ(nungetc('4', in), '4');
    EXPECT_EQ(nfgets(buffer, 3, in), buffer);  // size - 1 characters at most
    EXPECT_STREQ(buffer, "42");
    long position = 0;
    EXPECT_EQ(nfgetpos(in, &position), 0);
    EXPECT_EQ(position, 19);
    EXPECT_EQ(nfseek(in, -4, SEEK_END), 0);
    EXPECT_EQ(nfgets(buffer, sizeof buffer, in), buffer);
    EXPECT_STREQ(buffer, "tail");
    EXPECT_EQ(nfgetc(in), -1);
    EXPECT_EQ(nfile_errno, nfcode::read_failed);
    EXPECT_EQ(nfsetpos(in, &position), 0);
    EXPECT_EQ(nfgetc(in), '-');
    EXPECT_EQ(nrewind(in), 0);
    EXPECT_EQ(nfread(buffer, 4, 10, in), 6u);  // whole items only; the rest is a short read
    EXPECT_EQ(nfile_errno, nfcode::read_failed);
    EXPECT_EQ(nfclose(in), 0);
}

TEST_F(NfilePlain, NullHandleGivesEachOperationsFailureValue) {
    char buffer[8];
    long position = 0;
    struct Case {
        const char* operation;
        std::function<long()> call;
        long result;
        int code;
    };
    const std::vector<Case> cases = {
        {"nfread", [&] { return static_cast<long>(nfread(buffer, 1, 1, nullptr)); }, 0, nfcode::ok},
        {"nfwrite", [&] { return static_cast<long>(nfwrite("x", 1, 1, nullptr)); }, 0, nfcode::bad_handle},
        {"nfgetc", [&] { return static_cast<long>(nfgetc(nullptr)); }, -1, nfcode::bad_handle},
        {"nfputc", [&] { return static_cast<long>(nfputc('x', nullptr)); }, -1, nfcode::bad_handle},
        {"ngetw", [&] { return static_cast<long>(ngetw(nullptr)); }, -1, nfcode::bad_handle},
        {"nputw", [&] { return static_cast<long>(nputw(1, nullptr)); }, -1, nfcode::bad_handle},
        {"nungetc", [&] { return static_cast<long>(nungetc('x', nullptr)); }, -1, nfcode::bad_handle},
        {"nfgets", [&] { return nfgets(buffer, 8, nullptr) ? 1L : 0L; }, 0, nfcode::bad_handle},
        {"nfputs", [&] { return static_cast<long>(nfputs("x", nullptr)); }, -1, nfcode::bad_handle},
        {"nfprintf", [&] { return static_cast<long>(nfprintf(nullptr, "x")); }, 0, nfcode::bad_handle},
        {"nfseek", [&] { return static_cast<long>(nfseek(nullptr, 0, 0)); }, 1, nfcode::bad_handle},
        {"nftell", [&] { return nftell(nullptr); }, -1, nfcode::bad_handle},
        {"nfgetpos", [&] { return static_cast<long>(nfgetpos(nullptr, &position)); }, -1, nfcode::bad_handle},
        {"nfclose", [&] { return static_cast<long>(nfclose(nullptr)); }, -1, nfcode::bad_handle},
        {"nfflush", [&] { return static_cast<long>(nfflush(nullptr)); }, 0, nfcode::bad_handle},
        {"nsetvbuf", [&] { return static_cast<long>(nsetvbuf(nullptr, nullptr, _IOFBF, 0)); }, 0, nfcode::bad_handle},
        {"nfileno", [&] { return static_cast<long>(nfileno(nullptr)); }, 0, nfcode::bad_handle},
    };
    for (const auto& c : cases) {
        nfile_errno = 99;
        EXPECT_EQ(c.call(), c.result) << c.operation;
        EXPECT_EQ(nfile_errno, c.code) << c.operation;
    }
    NFILE stray;  // a handle the layer never gave out
    EXPECT_EQ(nfclose(&stray), -1);
    EXPECT_EQ(nfile_errno, nfcode::bad_handle);
}

TEST_F(NfilePlain, OpenFailuresAndModes) {
    EXPECT_EQ(nfopen(path("missing.txt"), "r"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::open_failed);

    writeText(path("a.txt"), "x");
    NFILE* ro = nfopen(path("a.txt"), "rbo");  // 'o' only concerns virtual files
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(nfwrite("y", 1, 1, ro), 0u);
    EXPECT_EQ(nfile_errno, nfcode::short_write);
    EXPECT_EQ(nfclose(ro), 0);

    NFILE* app = nfopen(path("a.txt"), "a");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(nfputs("yz", app), 'z');
    EXPECT_EQ(nfclose(app), 0);
    EXPECT_EQ(readBytes(path("a.txt")), (std::vector<std::uint8_t>{'x', 'y', 'z'}));
}

// A write open takes only the user's own regular file at the name: a link
// (to a private file of the user's, or to a name not there yet), a pipe with
// no reader and a file of another account are refused with the reason in
// the layer's open problem, in every mode that writes, and nothing is
// written, truncated, made or waited on. A container of the element store
// is judged alike.
TEST_F(NfilePlain, WriteOpensRefuseWhatIsNotTheUsersOwnFile) {
    const std::string secret = path("secret.txt");
    writeText(secret, "the user's secret\n");
    const std::string nowhere = path("nowhere.txt");
    const passwd* other = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* why;
    };
    std::vector<Case> cases = {
        {"a link to a file of the user's", [&](const std::string& at) { ASSERT_EQ(symlink(secret.c_str(), at.c_str()), 0); },
         "is a symbolic link, which is never written through: remove it"},
        {"a link to a missing name", [&](const std::string& at) { ASSERT_EQ(symlink(nowhere.c_str(), at.c_str()), 0); },
         "is a symbolic link, which is never written through: remove it"},
        {"a pipe with no reader", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "is not a regular file, which is never written to: remove it"},
    };
    if (other != nullptr)
        cases.push_back({"a file of another account", [&](const std::string& at) {
                             writeText(at, "theirs\n");
                             ASSERT_EQ(chown(at.c_str(), other->pw_uid, other->pw_gid), 0);
                         },
                         "belongs to another account, whose file is never written to: remove it"});
    else
        std::printf("a file of another account needs root: not planted\n");
    int n = 0;
    for (const Case& c : cases) {
        for (const char* mode : {"w", "wb", "a", "r+", "w+"}) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + mode);
            const std::string at = path("0.src" + std::to_string(n++));
            c.plant(at);
            EXPECT_EQ(nfopen(at, mode), nullptr);
            EXPECT_EQ(nfile_errno, nfcode::open_failed);
            EXPECT_EQ(nfile_open_problem().path, at);
            EXPECT_EQ(nfile_open_problem().what, c.why);
        }
    }
    EXPECT_EQ(test::readText(secret), "the user's secret\n");
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // The user's own file is written as ever; a missing one is made.
    writeText(path("own.txt"), "old contents\n");
    for (const char* name : {"own.txt", "new.txt"}) {
        NFILE* file = nfopen(path(name), "w");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(nfputs("new\n", file), '\n');
        EXPECT_EQ(nfclose(file), 0);
        EXPECT_EQ(test::readText(path(name)), "new\n");
    }

    // A container of the element store at a link to another database's.
    const std::string theirs = path("theirs.out");
    const int container = V_mount(theirs.c_str());
    ASSERT_GE(container, 0);
    ASSERT_GE(V_newarr(container, 1, 16), 0);
    ASSERT_EQ(V_demount(container), 0);
    V_exit();
    const std::string before = test::readText(theirs);
    ASSERT_EQ(symlink(theirs.c_str(), path("all.out").c_str()), 0);
    EXPECT_EQ(V_mount(path("all.out").c_str()), -1);
    EXPECT_EQ(V_error, V_E_NOT_OWN_FILE);
    V_exit();
    EXPECT_EQ(test::readText(theirs), before);
}

TEST_F(NfilePlain, NamesAreClassifiedByExactExtension) {
    // With virtual files off everything is plain, whatever the extension.
    NFILE* f = nfopen(path("12.ins"), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->container, nullptr);
    EXPECT_EQ(nfclose(f), 0);

    // With them on, upper case is still no extension of the table; a listed
    // extension goes to the virtual half (which fails here at the mount,
    // since no element store stands behind this build of the test).
    dava_use = 1;
    name_of_me = program_number::syntax;  // creates the database: no 0.ext is read
    f = nfopen(path("12.INS"), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->container, nullptr);
    EXPECT_EQ(nfclose(f), 0);
    if (nfopen(path("12.ins"), "w") == nullptr) {
        EXPECT_EQ(nfile_errno, nfcode::init_failed);
    }
}

TEST_F(NfilePlain, HandleNumbersAndNumberedOperations) {
    NFILE* a = nfopen(path("a.dat"), "w+");
    NFILE* b = nfopen(path("b.dat"), "w+");
    ASSERT_TRUE(a && b);
    int na = nfileno(a);
    EXPECT_GT(na, 2);
    EXPECT_EQ(nfdopen(na), a);
    EXPECT_EQ(nfdopen(nfileno(b)), b);
    EXPECT_EQ(nfdopen(-1), a);  // numbers <= 0 are places in the open list
    EXPECT_EQ(nfdopen(-2), b);
    EXPECT_EQ(nfdopen(-3), nullptr);
    EXPECT_EQ(nfdopen(0), nullptr);
    EXPECT_EQ(nfdopen(1), &STDOUT);

    EXPECT_EQ(nwrite(na, "hello", 5), 5);
    EXPECT_EQ(ntell(na), 5);
    EXPECT_EQ(nfflush(a), 0);
    EXPECT_EQ(nfilelength(na), 5);
    EXPECT_EQ(nrewind(a), 0);
    char buffer[8] = {};
    EXPECT_EQ(nread(na, buffer, 8), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(nwrite(9999, "x", 1), -1);
    EXPECT_EQ(nread(9999, buffer, 1), -1);
    EXPECT_EQ(nfilelength(9999), -1);
    EXPECT_EQ(nfclose(a), 0);
    EXPECT_EQ(nfdopen(-1), b);  // b moved up one place
    EXPECT_EQ(nfclose(b), 0);
}

TEST_F(NfilePlain, RemoveUnlinksOrReportsMissingFile) {
    writeText(path("gone.txt"), "x");
    EXPECT_EQ(nremove(path("gone.txt")), 0);
    EXPECT_FALSE(std::filesystem::exists(path("gone.txt")));
    EXPECT_EQ(nremove(path("gone.txt")), -1);
    EXPECT_EQ(nfile_errno, nfcode::no_such_file);
}

TEST_F(NfilePlain, StandardHandlesAreBoundAndNeverClosed) {
    nf_init_stdfiles();
    EXPECT_EQ(STDOUT.stream, stdout);
    EXPECT_EQ(nfileno(&STDERR), 2);
    EXPECT_EQ(nfclose(&STDOUT), 0);
    EXPECT_EQ(nfputs("", &STDOUT), 0);
    EXPECT_EQ(STDOUT.stream, stdout);
}

TEST_F(NfilePlain, FailingOsCallsGiveTheirCodes) {
    NFILE* f = nfopen(path("f.dat"), "w+");
    ASSERT_NE(f, nullptr);
    struct Case {
        OsCall call;
        std::function<long()> operation;
        long result;
        int code;
    };
    const std::vector<Case> cases = {
        {OsCall::fwrite, [&] { return static_cast<long>(nfwrite("abcd", 2, 2, f)); }, 0, nfcode::short_write},
        {OsCall::fwrite, [&] { return static_cast<long>(nfprintf(f, "%s", "x")); }, -1, nfcode::short_write},
        {OsCall::fseek, [&] { return static_cast<long>(nfseek(f, 0, SEEK_SET)); }, nfcode::seek_failed, nfcode::seek_failed},
        {OsCall::ftell, [&] { return nftell(f); }, -1, nfcode::tell_failed},
        {OsCall::fread, [&] { char b[2]; return static_cast<long>(nfread(b, 1, 2, f)); }, 0, nfcode::read_failed},
        {OsCall::ungetc, [&] { return static_cast<long>(nungetc('x', f)); }, -1, nfcode::unget_failed},
    };
    for (const auto& c : cases) {
        os_fail_nth(c.call, 1);
        EXPECT_EQ(c.operation(), c.result);
        EXPECT_EQ(nfile_errno, c.code);
    }
    os_fail_nth(OsCall::fclose, 1);
    EXPECT_EQ(nfclose(f), -1);
    EXPECT_EQ(nfile_errno, nfcode::close_failed);
    EXPECT_EQ(nfdopen(-1), nullptr);  // the handle is gone all the same
}

// A new file costs the one open that makes it, and is never truncated (a
// truncation to nothing makes some file systems flush the file at its close
// as if it replaced an old one); a file with contents is still truncated
// before it is written, and an empty one needs no truncation either.
TEST_F(NfilePlain, ANewFileIsMadeByOneOpenAndNeverTruncated) {
    writeText(path("old.dat"), "old contents\n");
    writeText(path("empty.dat"), "");
    struct Case {
        const char* name;
        const char* mode;
        bool made;
        long truncations;
    };
    const Case cases[] = {
        {"new.dat", "wb", true, 0},
        {"new.txt", "a", true, 0},
        {"old.dat", "w", false, 1},
        {"empty.dat", "w", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os_fail_clear();
        NFILE* file = nfopen(path(c.name), c.mode);
        ASSERT_NE(file, nullptr);
        if (c.made) {
            EXPECT_EQ(os_calls(OsCall::open), 1);
        }
        EXPECT_EQ(os_calls(OsCall::ftruncate), c.truncations);
        EXPECT_EQ(nfputs("new\n", file), '\n');
        EXPECT_EQ(nfclose(file), 0);
        EXPECT_EQ(test::readText(path(c.name)), "new\n");
    }
}

// A stream cut short names its own reason at its close, not the reason of
// the last failure anywhere in the layer: here the first file's write fails
// (a full disk), and the second is cut later, when a seek writes out its
// buffer to a descriptor that refuses writes.
TEST_F(NfilePlain, ACutStreamNamesItsOwnReason) {
    NFILE* full = nfopen(path("full.dat"), "w");
    NFILE* refusing = nfopen(path("refusing.dat"), "w");
    ASSERT_NE(full, nullptr);
    ASSERT_NE(refusing, nullptr);
    // Each stream's descriptor now leads where every write fails its own way.
    const auto lead = [](NFILE* file, const char* to, int flags) {
        const int fd = open(to, flags | O_CLOEXEC);
        ASSERT_GE(fd, 0) << to;
        ASSERT_GE(dup2(fd, fileno(file->stream)), 0);
        close(fd);
    };
    lead(full, "/dev/full", O_WRONLY);
    lead(refusing, path("refusing.dat").c_str(), O_RDONLY);
    const std::string block(1 << 16, 'x');
    EXPECT_LT(nfwrite(block.data(), 1, block.size(), full), block.size());
    EXPECT_EQ(nfile_failure_reason(), std::strerror(ENOSPC));
    EXPECT_EQ(nfputs("buffered\n", refusing), '\n');
    EXPECT_EQ(nfseek(refusing, 0, SEEK_SET), nfcode::seek_failed);
    EXPECT_EQ(nfclose(refusing), -1);
    EXPECT_EQ(nfile_failure_reason(), std::strerror(EBADF));
    EXPECT_EQ(nfclose(full), -1);
    EXPECT_EQ(nfile_errno, nfcode::close_failed);
    EXPECT_EQ(nfile_failure_reason(), std::strerror(ENOSPC));
}

TEST_F(NfilePlain, CloseNfileWithVirtualFilesOffKeepsPlainHandles) {
    NFILE* f = nfopen(path("keep.txt"), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(CloseNfile(0), 1);
    EXPECT_FALSE(std::filesystem::exists(path("0.ext")));
    EXPECT_EQ(nfputs("still open", f), 'n');
    EXPECT_EQ(nfclose(f), 0);
}

TEST_F(NfilePlain, ExitEndsWithStatusAndChsizeOfPlainFileExits) {
    EXPECT_EXIT(nexit(3), ::testing::ExitedWithCode(3), "");
    NFILE* f = nfopen(path("c.txt"), "w");
    ASSERT_NE(f, nullptr);
    int number = nfileno(f);
    EXPECT_EXIT(nchsize(number, 0), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(nfclose(f), 0);
}

// A new file's mode is 0666 less the umask, read without ever changing the
// umask: a second thread that creates files meanwhile (the GUI's client
// calls) gets the user's mode every time.
TEST(DefaultFileMode, IsReadWithoutChangingTheUmask) {
    const mode_t saved = ::umask(027);
    EXPECT_EQ(os_default_file_mode(), 0640u);
    test::TempDir dir;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread creator([&] {
        for (int k = 0; !stop; ++k) {
            const std::string path = dir.file("f" + std::to_string(k % 16));
            ::unlink(path.c_str());
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 0777) != 0640) ++wrong;
            if (fd >= 0) ::close(fd);
        }
    });
    for (int k = 0; k < 3000; ++k) (void)os_default_file_mode();
    stop = true;
    creator.join();
    EXPECT_EQ(::umask(saved), 027u);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zarn
