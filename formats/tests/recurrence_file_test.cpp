// The recurrence file %d.rec: levels read back with their texts and rows,
// and a table of damaged files that the decoder refuses with an offset.
#include <gtest/gtest.h>

#include "formats/data/recurrence_file.h"
#include "formats/tests/support.h"

namespace zarn {
namespace {

// Two globals, two locals (k, x); x an induction variable with text "1".
RecurrenceLevel inductionLevel() {
    RecurrenceLevel level;
    level.globals = {0, 0};
    level.locals.resize(2);
    level.locals[0].kind = 11;
    level.locals[1].kind = 75;
    level.locals[1].text = "1";
    level.locals[1].deps = {0, 1, 0, 0};
    return level;
}

TEST(RecurrenceFile, LevelsReadBackAndDump) {
    ByteWriter w;
    encodeRecurrenceLevel(w, inductionLevel());
    RecurrenceLevel plain;
    plain.globals = {0, 1};
    plain.locals.resize(2);
    encodeRecurrenceLevel(w, plain);
    Bytes bytes = w.take();
    EXPECT_EQ(bytes.size(), 2u + 1 + 1 + 4 + 2 + 4 + 1 + 2 + 2 + 1);

    auto levels = decodeRecurrenceFile(bytes, 2, 2);
    ASSERT_TRUE(levels.ok());
    ASSERT_EQ(levels.value().size(), 2u);
    DumpNames names;
    names.setGlobals({"_file", "_stop"});
    names.setLocals({"k", "x"});
    EXPECT_EQ(dumpRecurrenceLevel(0, levels.value()[0], 2, names), "  rec level 0: k=11 x=75[1]{_stop}");
    EXPECT_EQ(dumpRecurrenceLevel(1, levels.value()[1], 2, names), "  rec level 1: _stop=1");
}

TEST(RecurrenceFile, DamagedFilesAreRefused) {
    ByteWriter w;
    encodeRecurrenceLevel(w, inductionLevel());
    const Bytes good = w.take();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"cut in the end byte", Bytes(good.begin(), good.end() - 1)},
        {"cut in the row", Bytes(good.begin(), good.end() - 3)},
        {"wrong end byte", good},
        {"text length past the end", good},
        {"text length 0", good},
        {"text without its NUL", good},
        {"a second level cut short", good},
    };
    cases[2].bytes.back() = 0;
    cases[3].bytes[5] = 0x7F;  // the int32 length at offset 4, after x's kind byte
    cases[4].bytes[4] = 0;
    cases[5].bytes[9] = 'x';   // the NUL after the text "1" at offset 8
    cases[6].bytes.push_back(0);
    for (const Case& c : cases) {
        auto levels = decodeRecurrenceFile(c.bytes, 2, 2);
        EXPECT_FALSE(levels.ok()) << c.name;
    }
}

}  // namespace
}  // namespace zarn
