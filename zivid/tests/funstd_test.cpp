// The profile database reader: entries read back exactly through the file
// layer, the error codes and texts, damaged and cyclic trees, the one-time
// conversion of a type-4 database, and the installation's own fun.std.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "zivid/tests/file_test_support.h"

namespace zarn {
namespace {

using test::FileLayerTest;
using test::ProfileImage;
using test::ProfileNode;
using test::readBytes;
using test::writeBytes;
using test::writeText;

// Checks the profile database reader on small images built in memory, written to a scratch
// directory and read back. Most tests go through file handles, from nfopen to nfclose; two drive
// the tree functions directly on the shared reader. The damage tests take a good image, find a
// record's offset by walking the same node tree the image was built from, and overwrite one word
// there. Reader, tree and error code are global, and only one profile handle can be open at a
// time, so a test must close what it opened before it opens the next entry.
const std::vector<ProfileNode>& sample_tree() {
    static const std::vector<ProfileNode> tree = {
        {"Generic", "Generic profiles", "",
         {{"f77", "Generic Fortran 77", "$TICKS_PER_SECOND: 100\n$integer_len: 4\n", {}},
          {"mpi", "Generic MPI", "", {{"lam", "LAM", "$VERSION 2\nlast line without newline", {}}}}}},
        {"PII-400-Linux", "Pentium II", "",
         {{"g77", "GNU Fortran", "", {{"mpi", "MPI", "", {{"lam", "LAM", "$NET 1 2 3\n", {}}}}}}}},
        {"Solo", "an entry at the top", "solo text\n", {}},
    };
    return tree;
}

// File offset of the record at `path` (names separated by '/') in an image
// built from `tree`.
std::size_t offset_of(const std::vector<ProfileNode>& tree, const std::string& path, std::size_t at = 6) {
    // With no slash left, find gives npos and substr takes the whole rest, so the last name needs
    // no separate case.
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (const ProfileNode& n : tree) {
        if (n.name == head) {
            if (slash == std::string::npos) return at;
            // Children start right after the node's own text. Generic at 6 has a 20-byte record
            // head, 8 bytes of name line and 17 of description line, so f77 lies at 51.
            return offset_of(n.children, path.substr(slash + 1),
                             at + 20 + n.name.size() + 1 + n.description.size() + 1 + n.info.size());
        }
        // Skips the node with its whole subtree, since records are in pre-order: Generic takes 227
        // bytes, so PII-400-Linux lies at 233.
        at += ProfileImage::size_of(n);
    }
    // Marks the test as failed but lets it run on, hence the return value of 0.
    ADD_FAILURE() << "no node " << path;
    return 0;
}

void put_word_be(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    // The shift runs 24, 16, 8, 0, so 233 is stored as 0, 0, 0, 233. This is type 5 order and does
    // not fit a type 4 image.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

class FunStd : public FileLayerTest {
protected:
    // Reads the whole text of an entry through the layer, line by line.
    std::string read_entry(const std::string& entry_path, bool* at_end = nullptr) {
        // A failed open comes back as text holding the error code, so a comparison with the
        // expected entry fails readably and a test can also expect the failure itself.
        NFILE* f = nfopen(entry_path, "rc");
        if (!f) return "<open failed " + std::to_string(funstd_errno) + ">";
        std::string text;
        char line[8];  // small, so that lines arrive in pieces
        while (nfgets(line, sizeof line, f)) text += line;
        // Set only after a successful open, so callers start it at false. Both a single character
        // and a block read must find nothing, since the next record follows directly in the file.
        if (at_end) *at_end = nfgetc(f) == -1 && nfread(line, 1, 1, f) == 0;
        EXPECT_EQ(nfclose(f), 0);
        return text;
    }
    // The default name is the same on each call, so a later image replaces the earlier one in the
    // test's directory.
    std::string database(const std::vector<std::uint8_t>& image, const std::string& name = "fun.std") {
        writeBytes(path(name), image);
        return path(name);
    }
};

TEST_F(FunStd, EntriesReadBackExactlyAndEndAtTheirEnd) {
    std::string db = database(ProfileImage::build(sample_tree(), '5'));
    struct Case {
        const char* entry;
        const char* text;
    };
    const Case cases[] = {
        {"Generic/f77", "$TICKS_PER_SECOND: 100\n$integer_len: 4\n"},
        {"Generic/mpi/lam", "$VERSION 2\nlast line without newline"},
        {"PII-400-Linux/g77/mpi/lam/", "$NET 1 2 3\n"},  // a trailing '/' ends the walk
        {"Solo", "solo text\n"},
    };
    for (const Case& c : cases) {
        bool at_end = false;
        EXPECT_EQ(read_entry(db + "/" + c.entry, &at_end), c.text) << c.entry;
        EXPECT_TRUE(at_end) << c.entry;
    }
    // Whole reads stop at the entry's end as well.
    NFILE* f = nfopen(db + "/Generic/f77", "rc");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->profile);
    EXPECT_EQ(funstd_reader().funstd_ntype, 1);
    char buffer[200];
    // The entry holds 23 + 16 = 39 bytes. The buffer has room for 200 and the file goes on with
    // the next record, so only the entry's own limit can stop the read here.
    EXPECT_EQ(nfread(buffer, 1, sizeof buffer, f), 39u);
    // Asking for more than is left counts as a failed read, even at the ordinary end of an entry.
    EXPECT_EQ(nfile_errno, nfcode::read_failed);
    EXPECT_EQ(nfclose(f), 0);
    // Closing the handle must reset the shared reader and free the layer's profile slot, or the
    // next entry could not be opened.
    EXPECT_EQ(funstd_reader().funstd_file, nullptr);
    EXPECT_EQ(funstd_reader().funstd_type, 255);
    EXPECT_FALSE(nfile_layer().profile_open);
}

TEST_F(FunStd, EntryFromTheEnvironmentWhenThePathNamesOnlyTheFile) {
    std::string db = database(ProfileImage::build(sample_tree(), '5'));
    EXPECT_EQ(nfopen(db, "rc"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::open_failed);
    EXPECT_EQ(funstd_errno, 6);
    EXPECT_EQ(funstd_errstring, "** Funstd error **: Entry is not specified for database " + db + "\n");
    // The leading slash is accepted here. TearDown removes the variable again, so it does not
    // reach later tests.
    setenv("ZARN_DBASE_ENTRY", "/PII-400-Linux/g77/mpi/lam", 1);
    EXPECT_EQ(read_entry(db), "$NET 1 2 3\n");
}

TEST_F(FunStd, FailedOpensGiveCodeAndText) {
    std::string db = database(ProfileImage::build(sample_tree(), '5'));
    std::filesystem::create_directory(path("sub"));
    writeText(path("other.std"), "#ZARN7 not a known type\n");
    struct Case {
        std::string path;
        int code;
        std::string message;
    };
    // Code 7 is kept for a node that exists but has no text. A missing node, a path that goes on
    // below an entry and a file that cannot serve as a database all give 5.
    const std::vector<Case> cases = {
        {db + "/Generic/nope", 5, "Can't open file " + db + "/Generic/nope\n"},
        {db + "/Generic", 7, "Node Generic contains no information\n"},
        {db + "/Generic/f77/below", 5, "Can't open file " + db + "/Generic/f77/below\n"},
        {path("sub"), 5, "Can't open file " + path("sub") + "\n"},
        {path("sub") + "/fun.std/x", 5, "Can't open file " + path("sub") + "/fun.std/x\n"},
        {"no-such-file-here", 5, "Can't open file no-such-file-here\n"},
        {path("other.std") + "/Generic/f77", 5, "Can't open file " + path("other.std") + "/Generic/f77\n"},
        // A pipe with no writer or a device at the profile's name is refused
        // at once: it is never waited on, nor read without end.
        {path("pipe.std"), 5, "Can't open file " + path("pipe.std") + "\n"},
        {path("pipe.std") + "/Generic/f77", 5, "Can't open file " + path("pipe.std") + "/Generic/f77\n"},
        {"/dev/null", 5, "Can't open file /dev/null\n"},
        {"/dev/zero/Generic/f77", 5, "Can't open file /dev/zero/Generic/f77\n"},
    };
    // The table above holds only path strings, so the pipe can be made after it, but it must exist
    // before the loop.
    ASSERT_EQ(mkfifo(path("pipe.std").c_str(), 0666), 0);
    alarm(60);  // a reader that waits on the pipe ends the test here
    for (const Case& c : cases) {
        EXPECT_EQ(nfopen(c.path, "rc"), nullptr) << c.path;
        EXPECT_EQ(nfile_errno, nfcode::open_failed) << c.path;
        EXPECT_EQ(funstd_errno, c.code) << c.path;
        EXPECT_EQ(funstd_errstring, "** Funstd error **: " + c.message) << c.path;
        // A refused open must not keep the profile slot, or the following cases would be refused
        // for the wrong reason.
        EXPECT_FALSE(nfile_layer().profile_open);
    }
    // Cancels the pending signal, which would otherwise end the process during a later test.
    alarm(0);
    // An unknown type digit is no header: the whole file is the text.
    EXPECT_EQ(read_entry(path("other.std")), "#ZARN7 not a known type\n");
}

TEST_F(FunStd, TypesWithoutTreeAndOneProfileHandleAtATime) {
    // In type 1 the text follows the digit directly, while types 2 and 3 below have a path line in
    // between.
    writeText(path("t1"), "#ZARN1one\n");
    writeText(path("t2"), "#ZARN2//Some/profile\ntwo\n");
    writeText(path("t3"), "#ZARN3\nthree\n");
    std::string db = database(ProfileImage::build(sample_tree(), '5'));

    EXPECT_EQ(read_entry(path("t2")), "two\n");
    EXPECT_EQ(read_entry(path("t3")), "<open failed 5>");  // an empty path line

    // Type 1 opens as often as wanted, beside a profile handle.
    NFILE* held = nfopen(db + "/Solo", "rc");
    ASSERT_NE(held, nullptr);
    NFILE* a = nfopen(path("t1"), "rc");
    NFILE* b = nfopen(path("t1"), "rc");
    ASSERT_TRUE(a && b);
    // A type 1 handle does not count as a profile handle, which is why two of them can stand
    // beside the held one.
    EXPECT_FALSE(a->profile);
    // Zeroed so that the four bytes read below end in a null for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(nfread(buffer, 1, 4, b), 4u);
    EXPECT_STREQ(buffer, "one\n");
    // A second handle of another type waits until the first is closed.
    EXPECT_EQ(nfopen(db + "/Generic/f77", "rc"), nullptr);
    EXPECT_EQ(nfile_errno, nfcode::open_failed);
    EXPECT_EQ(nfclose(a), 0);
    EXPECT_EQ(nfclose(b), 0);
    // The held handle still reads its own text, so the refused open has not disturbed the reader
    // they share.
    EXPECT_EQ(nfgets(buffer, sizeof buffer, held), buffer);
    EXPECT_STREQ(buffer, "solo text\n");
    EXPECT_EQ(nfclose(held), 0);
    EXPECT_EQ(read_entry(db + "/Generic/f77"), "$TICKS_PER_SECOND: 100\n$integer_len: 4\n");
}

TEST_F(FunStd, LevelsByNameNumberAndFreeing) {
    std::string db = database(ProfileImage::build(sample_tree(), '5'));
    FunStdReader& reader = funstd_reader();
    // The tree functions read through the shared reader, so a test that calls them without nfopen
    // has to set the file itself.
    reader.funstd_file = os_fopen(db.c_str(), "rb");
    ASSERT_NE(reader.funstd_file, nullptr);
    ASSERT_EQ(FunStd_ftype(reader.funstd_file, db), '5');

    // A null node asks for the top level.
    FunStdNode* top = FunStd_get_next_list(nullptr);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->name, "Generic");
    EXPECT_EQ(top->text, "Generic profiles");
    // Numbers start at 1, so with three nodes at the top 3 is the last and 4 finds nothing.
    EXPECT_EQ(FunStd_find_number(3)->name, "Solo");
    EXPECT_EQ(FunStd_find_number(4), nullptr);
    FunStdNode* generic = FunStd_find_name("Generic");
    ASSERT_NE(generic, nullptr);
    FunStdNode* children = FunStd_get_next_list(generic);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->parent, generic);
    EXPECT_EQ(children->next->name, "mpi");
    EXPECT_EQ(children->next->previous, children);
    EXPECT_EQ(FunStd_get_next_list(generic), children);  // loaded once, kept

    // An entry has no level below it: the current level comes back with 3.
    EXPECT_EQ(FunStd_get_next_list(FunStd_find_name("f77")), children);
    EXPECT_EQ(funstd_errno, 3);
    EXPECT_EQ(funstd_errstring, "** Funstd error **: f77 is not database subdirectory node\n");

    // The path is followed from the top of the tree, although the level loaded last was the one
    // below Generic.
    EXPECT_EQ(FunStd_find_path("PII-400-Linux/g77/mpi/lam")->text, "LAM");
    EXPECT_EQ(FunStd_find_path("")->name, "Generic");
    // Walking the other branch has not dropped this level: the same nodes come back.
    EXPECT_EQ(FunStd_get_next_list(generic), children);
    // Detaches the level from its parent and makes the parent's level current again. The pointer
    // children must not be used after this.
    FunStd_free_level(children);
    EXPECT_EQ(generic->child, nullptr);
    EXPECT_EQ(reader.level_begin, top);
    FunStd_free_all_tree();
    EXPECT_EQ(FunStd_find_path(""), nullptr);
    os_fclose(reader.funstd_file);
    // The reader outlives the test, so it must not keep a pointer to a closed file.
    reader.funstd_file = nullptr;
}

TEST_F(FunStd, DamagedOrCyclicOffsetsEndInErrorFour) {
    const auto& tree = sample_tree();
    const auto good = ProfileImage::build(tree, '5');
    // The offsets come out as 6, 51, 133, 233, 278 and 342, in an image of 436 bytes.
    std::size_t generic = offset_of(tree, "Generic");
    std::size_t f77 = offset_of(tree, "Generic/f77");
    std::size_t mpi = offset_of(tree, "Generic/mpi");
    std::size_t pii = offset_of(tree, "PII-400-Linux");
    std::size_t g77 = offset_of(tree, "PII-400-Linux/g77");
    std::size_t lam = offset_of(tree, "PII-400-Linux/g77/mpi/lam");
    struct Case {
        const char* what;
        std::size_t record;
        int word;  // 2 sibling, 3 child or end of text
        // Signed and wider than the stored word, so that the table can hold both offsets and -40.
        std::int64_t value;
        const char* entry;
    };
    // Each entry is chosen so that its lookup meets the damaged word. For Generic/mpi/lam that is
    // the sibling link of mpi itself, so a bad link is caught even where the wanted node has
    // already been reached. In the last case the text of lam starts at 342 + 28 = 370, but its end
    // is set to 346.
    const Case cases[] = {
        {"sibling is itself", generic, 2, static_cast<std::int64_t>(generic), "Solo"},
        {"sibling leads back to the first", mpi, 2, static_cast<std::int64_t>(f77), "Generic/mpi/lam"},
        {"child is the node itself", pii, 3, static_cast<std::int64_t>(pii), "PII-400-Linux/g77/mpi/lam"},
        {"child is an ancestor", g77, 3, static_cast<std::int64_t>(pii), "PII-400-Linux/g77/mpi/lam"},
        {"sibling past the end", generic, 2, static_cast<std::int64_t>(good.size()) + 100, "Solo"},
        {"sibling inside the header", generic, 2, 3, "Solo"},
        {"child offset negative", pii, 3, -40, "PII-400-Linux/g77/mpi/lam"},
        {"text ends past the file", lam, 3, static_cast<std::int64_t>(good.size()) + 1, "PII-400-Linux/g77/mpi/lam"},
        {"text ends before it starts", lam, 3, static_cast<std::int64_t>(lam) + 4, "PII-400-Linux/g77/mpi/lam"},
    };
    for (const Case& c : cases) {
        auto image = good;
        // Words are 4 bytes from the start of the record: the sibling word of Generic is at 6 + 8
        // = 14. The cast turns -40 into 4294967256, far past the end of the file.
        put_word_be(image, c.record + 4 * static_cast<std::size_t>(c.word), static_cast<std::uint32_t>(c.value));
        std::string db = database(image);
        EXPECT_EQ(nfopen(db + "/" + c.entry, "rc"), nullptr) << c.what;
        EXPECT_EQ(funstd_errno, 4) << c.what;
        EXPECT_EQ(funstd_errstring, "** Funstd error **: Invalid database structure\n") << c.what;
        EXPECT_FALSE(nfile_layer().profile_open) << c.what;
    }

    // A name line cut by the end of the file, and a database with no record.
    auto cut = good;
    // Leaves 30 bytes: the header, the 20-byte record head and the first four letters of the name,
    // with no newline to end it.
    cut.resize(generic + 24);
    EXPECT_EQ(nfopen(database(cut) + "/Generic/f77", "rc"), nullptr);
    EXPECT_EQ(funstd_errno, 4);
    // A bare header is a valid but empty database, which has a code of its own, apart from the 4
    // for damage.
    EXPECT_EQ(nfopen(database({'#', 'Z', 'A', 'R', 'N', '5'}) + "/Generic", "rc"), nullptr);
    EXPECT_EQ(funstd_errno, 10);
    EXPECT_EQ(funstd_errstring, "** Funstd error **: Database is empty\n");
}

TEST_F(FunStd, TypeFourIsConvertedToTheTypeFiveImage) {
    const auto type4 = ProfileImage::build(sample_tree(), '4');
    const auto type5 = ProfileImage::build(sample_tree(), '5');
    ASSERT_NE(type4, type5);
    std::string db = database(type4);

    ::testing::internal::CaptureStderr();
    // The open that meets the old type converts the file first and then serves the entry, all in
    // one call.
    EXPECT_EQ(read_entry(db + "/Generic/mpi/lam"), "$VERSION 2\nlast line without newline");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\nAttention!!! ZARN find an old version of fun.std database\n"
              "             Now ZARN attempts to convert it to new one\n"
              "Ok.\n");
    // Byte for byte the image built as type 5, so the conversion changes the digit and the order
    // of the words and leaves offsets and texts alone.
    EXPECT_EQ(readBytes(db), type5);

    ::testing::internal::CaptureStderr();
    // The file on disk is type 5 by now, so a second open prints nothing.
    EXPECT_EQ(read_entry(db + "/Solo"), "solo text\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(FunStd, FailedConversionLeavesTheOldFileWhole) {
    const auto type4 = ProfileImage::build(sample_tree(), '4');
    const std::string attention =
        "\nAttention!!! ZARN find an old version of fun.std database\n"
        "             Now ZARN attempts to convert it to new one\n";
    // One round for each step that can fail: the permission check, making the temporary file,
    // writing it and renaming it over the database.
    for (OsCall call : {OsCall::access, OsCall::mkstemp, OsCall::write, OsCall::rename}) {
        std::string db = database(type4);
        // Armed after the database is written and cleared right after the open, so the failure is
        // meant for the conversion alone.
        os_fail_nth(call, 1, EACCES);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(nfopen(db + "/Generic/f77", "rc"), nullptr);
        os_fail_clear();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  attention + "Attempt failed. Check write permission on " + db + " file\n");
        EXPECT_EQ(funstd_errno, 2);
        EXPECT_EQ(funstd_errstring, "** Funstd error **: FunStd_fopen -> Can't read file\n");
        // Whichever step failed, the old database must still be there unchanged.
        EXPECT_EQ(readBytes(db), type4);
    }
    std::size_t files = 0;
    // Each round used the same database name, so a second regular file could only be a leftover of
    // the conversion.
    for (auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind

    // Records already in file order under a '4' are read as type 5 anyway.
    auto mislabelled = ProfileImage::build(sample_tree(), '5');
    // Byte 5 is the type digit, right after the five characters of the magic.
    mislabelled[5] = '4';
    std::string db = database(mislabelled);
    os_fail_nth(OsCall::access, 1, EACCES);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_entry(db + "/Generic/f77"), "$TICKS_PER_SECOND: 100\n$integer_len: 4\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              attention + "Attempt failed. Check write permission on " + db +
                  " file\n                after ZARN session\n");
    // The entry could be read although the file was not rewritten: it keeps its wrong digit.
    EXPECT_EQ(readBytes(db), mislabelled);

    // A type-4 walk that would go backwards stops with error 4.
    auto looping = type4;
    std::size_t f77 = offset_of(sample_tree(), "Generic/f77");
    // Word 3 of f77, the end of its text, becomes the record's own offset 51, while the text
    // starts at 94. The low byte goes first, which is machine order on a little-endian machine.
    // The offset is the same in both types, as only the byte order of the words differs.
    for (int i = 0; i < 4; ++i) looping[f77 + 12 + i] = static_cast<std::uint8_t>(f77 >> (8 * i));
    db = database(looping);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(nfopen(db + "/Generic/f77", "rc"), nullptr);
    ::testing::internal::GetCapturedStderr();
    // No OS call is made to fail here, so it is the bad offset that stops the conversion before
    // the file is replaced.
    EXPECT_EQ(readBytes(db), looping);
}

TEST_F(FunStd, InstallationDatabaseEntriesAllRead) {
    const std::string db = std::string(ZARN_TREE_DIR) + "/fun.std";
    ASSERT_TRUE(std::filesystem::exists(db)) << "the build installs " << db;

    // Collect every entry path by walking the tree level by level.
    FunStdReader& reader = funstd_reader();
    reader.funstd_file = os_fopen(db.c_str(), "rb");
    ASSERT_NE(reader.funstd_file, nullptr);
    ASSERT_EQ(FunStd_ftype(reader.funstd_file, db), '5');
    std::vector<std::string> entries;
    // A std::function lets the lambda call itself by name. An ASSERT inside it leaves only the
    // current call, so the levels above go on with their next node.
    std::function<void(FunStdNode*, const std::string&)> walk = [&](FunStdNode* level, const std::string& prefix) {
        for (FunStdNode* n = level; n; n = n->next.get()) {
            std::string here = prefix + n->name;
            if (n->kind() != 0) {
                entries.push_back(here);
            } else if (n->child_offset() != 0) {
                // Loaded levels are kept, so n and its next link stay valid while the walk is
                // below it.
                FunStdNode* below = FunStd_get_next_list(n);
                ASSERT_NE(below, nullptr) << here << ": " << funstd_errstring;
                walk(below, here + "/");
            }
        }
    };
    FunStdNode* top = FunStd_get_next_list(nullptr);
    ASSERT_NE(top, nullptr) << funstd_errstring;
    walk(top, "");
    // The reads below use the same reader, so the tree and the file opened by hand must be given
    // up first.
    FunStd_free_all_tree();
    os_fclose(reader.funstd_file);
    reader.funstd_file = nullptr;

    // Without an entry the loop below would check nothing and the test would pass.
    ASSERT_FALSE(entries.empty());
    for (const std::string& entry : entries) {
        bool at_end = false;
        std::string text = read_entry(db + "/" + entry, &at_end);
        // Each installed profile is expected to hold at least one '$', the sign that starts the
        // settings in the sample texts as well.
        EXPECT_NE(text.find('$'), std::string::npos) << entry;
        EXPECT_TRUE(at_end) << entry;
    }
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Generic/f77"), entries.end());
}

}  // namespace
}  // namespace zarn
