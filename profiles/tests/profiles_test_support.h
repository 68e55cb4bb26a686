// Helpers shared by the profile tests: reading one
// entry of a database through the file layer the way the stages do, and
// comparing a database's tree with the items it was written from.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_dir.h"
#include "zivid/funstd.h"
#include "profiles/funstd_writer.h"
#include "zivid/nfile.h"
#include "zivid/tests/file_test_support.h"

namespace zarn::test {

// The text of `entry` in the database `database`, read through nfopen's
// profile mode up to the end of file it reports; nullopt when the open fails.
inline std::optional<std::string> readEntry(const std::filesystem::path& database, const std::string& entry) {
    dava_use = 0;  // every name is a plain file here
    NFILE* file = nfopen((database / entry).string(), "rc");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[97];  // an odd size, so reads straddle the end of the entry
    for (std::size_t n; (n = nfread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    nfclose(file);
    return text;
}

// Compares the reader's view of one level, and everything below it, with
// the items it was written from.
inline void expectLevel(FunStdNode* first, const std::vector<FunStdItem>& items, const std::string& where) {
    FunStdNode* node = first;
    for (const FunStdItem& item : items) {
        ASSERT_NE(node, nullptr) << "missing " << item.name << " in " << where;
        EXPECT_EQ(node->name, item.name);
        EXPECT_EQ(node->text, item.comment);
        EXPECT_EQ(node->kind(), item.kind);
        if (item.kind == kFunStdDirectory && !item.children.empty()) {
            FunStdNode* children = FunStd_get_next_list(node);
            ASSERT_EQ(funstd_errno, 0) << funstd_errstring;
            expectLevel(children, item.children, where + "/" + item.name);
        }
        node = node->next.get();
    }
    EXPECT_EQ(node, nullptr) << "extra node after the last of " << where;
}

// Walks the database file `database` from its top level and compares every
// node with `top`.
inline void expectTree(const std::filesystem::path& database, const std::vector<FunStdItem>& top) {
    std::FILE* stream = std::fopen(database.c_str(), "rb");
    ASSERT_NE(stream, nullptr) << database;
    funstd_reader().funstd_file = stream;
    expectLevel(FunStd_get_next_list(nullptr), top, "top");
    FunStd_free_all_tree();
    funstd_reader().funstd_file = nullptr;
    std::fclose(stream);
}

}  // namespace zarn::test
