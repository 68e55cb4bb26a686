// Reader of the profile database `fun.std`: finds the database file in a
// path, determines its type (converting an old type-4 tree on first use),
// walks the tree of named nodes level by level, and positions a stream at the
// text of one entry so that reads end exactly at the end of that entry.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace zarn {

// A node of the in-memory profile tree. Each level is a chain of siblings
// owned by the first node's predecessor (the parent's `child`, or the
// reader's top level).
struct FunStdNode {
    FunStdNode* previous = nullptr;            // previous sibling
    FunStdNode* parent = nullptr;              // set only in the first node of a level below the top
    std::unique_ptr<FunStdNode> next;          // next sibling
    std::unique_ptr<FunStdNode> child;         // first child; null until the level is loaded
    std::string name;                          // the node's name line, without its newline
    std::string text;                          // the second line (a description)
    std::int32_t offset = 0;                   // file offset of the record
    std::array<std::uint32_t, 5> words{};      // words 0-3 in machine order; word 4 as stored

    FunStdNode() = default;
    FunStdNode(const FunStdNode&) = delete;
    FunStdNode& operator=(const FunStdNode&) = delete;
    ~FunStdNode();  // releases long sibling chains without deep recursion

    std::uint8_t kind() const { return static_cast<std::uint8_t>(words[4] & 0xFF); }  // 0 = directory
    std::int32_t sibling_offset() const { return static_cast<std::int32_t>(words[2]); }
    std::int32_t child_offset() const { return static_cast<std::int32_t>(words[3]); }  // or end of text
};

// The reader's state, one per process. The GUI's tree reader sets it aside
// (std::swap with a fresh one) while it reads another database.
struct FunStdReader {
    std::unique_ptr<FunStdNode> funstd_begin;  // first node of the top level
    FunStdNode* level_begin = nullptr;         // first node of the current level
    FunStdNode* funstd_curr = nullptr;         // current node
    std::FILE* funstd_file = nullptr;          // stream of the open database
    int funstd_type = 255;                     // type of the open database; 255 = none
    int funstd_ntype = 0;                      // kind of the opened entry
    long funstd_end = 0;                       // end of the entry's text; -1 type 1; 0 = end of file
    std::string database_path;                 // entry path inside the database
    std::string file_path;                     // the database file, kept for conversion
};
FunStdReader& funstd_reader();

// Last error: code and text ("** Funstd error **: " + message).
extern int funstd_errno;
extern std::string funstd_errstring;
// Level of each code for callers that show the message (1 = serious).
int funstd_errlevel(int code);

// Records the error `code` with its arguments; returns the message's length.
int FunStd_error(int code, std::string_view argument = {});
int FunStd_error(int code, int number);

// Opens the database file at the start of `path`: the whole path when a file
// is there, else the longest part of it before a "/" that names one, the
// rest naming an entry inside. This is the one way the profile is opened,
// for the stages and for the GUI alike: each candidate goes through the
// open-and-check step, so a pipe or a device at the name is refused at once,
// never waited on, and ends the search. The stream and, in `file`, the part
// of the path it opened; null with error 5 naming `path` when no plain file
// is found.
std::FILE* FunStd_open_file(std::string_view path, std::string& file);

// Opens the database named at the start of `path` and positions the stream at
// the text of the entry named by the rest (or by ZARN_DBASE_ENTRY). Sets
// `profile_open` for databases of a type other than 1, and fails while it is
// already set. Null with the error recorded on failure.
std::FILE* FunStd_fopen(std::string_view path, bool& profile_open);

// Type character of a stream just opened: '0' (no header), '1', '2', '3' or
// '5'; -1 when a type-4 database could not be converted. A successful
// conversion replaces `stream` by a stream on the converted file, standing at
// the same place. `path` is the database file (for the conversion).
int FunStd_ftype(std::FILE*& stream, std::string_view path);
// Converts a type-4 database to type 5; '5' or -1 (see FunStd_ftype).
int FunStd_update_version(std::FILE*& stream, std::string_view path);

// Level navigation over the open database (funstd_file).
FunStdNode* FunStd_get_next_list(FunStdNode* node);
FunStdNode* FunStd_find_name(std::string_view name);
FunStdNode* FunStd_find_number(int n);
FunStdNode* FunStd_find_path(std::string_view path);
void FunStd_free_level(FunStdNode* node);
void FunStd_free_tree(FunStdNode* node);
void FunStd_free_all_tree();

// Record transfer: 20 bytes, words 0-3 turned between file order (most
// significant byte first) and machine order.
std::size_t FunStd_read_entry(std::array<std::uint8_t, 20>& record, std::FILE* stream);
std::size_t FunStd_write_entry(std::array<std::uint8_t, 20>& record, std::FILE* stream);
void FunStd_change_order(std::uint8_t* word);
int FunStd_translate(std::array<std::uint8_t, 20>& record);

// Reads from the opened entry, ending at its end; bytes read.
std::size_t FunStd_read_text(void* buffer, std::size_t bytes, std::FILE* stream);
// Releases the reader state when a profile handle is closed.
void FunStd_close(bool& profile_open);

}  // namespace zarn
