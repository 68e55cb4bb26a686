// Writer of the fun.std profile database: lays a tree of named profiles out as
// the record chain that the profile reader walks.  The installation's database
// is built with it from readable text sources, so no binary file is kept in the
// repository.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// Kind byte of a record: 0 marks a directory node; any other value an
// information node.  The GUI's browser offers information nodes of kind 2 for
// choice and shows those of kind 3 without offering them.
inline constexpr std::uint8_t kFunStdDirectory = 0;
inline constexpr std::uint8_t kFunStdProfile = 2;

// One node of a tree to be written.
struct FunStdItem {
    std::string name;     // one path component
    std::string comment;  // the second text line, shown by the GUI's browser
    std::uint8_t kind = kFunStdDirectory;
    std::string text;                  // information nodes: the profile text
    std::vector<FunStdItem> children;  // directory nodes: the next level
};

// Database types the writer can lay out: type 5 stores the record words most
// significant byte first, type 4 (the older form, converted by the reader on
// first use) in little-endian order.
enum class FunStdType { type4, type5 };

enum class FunStdWriteError {
    none,
    emptyTree,         // a database without a single node
    emptyName,         // the reader stops a name search at a node without a name
    badCharacter,      // '/' in a name, or a newline or NUL in a name or comment
    lineTooLong,       // a name or comment line longer than the reader's line buffer
    textInDirectory,   // a directory node with a profile text
    childrenInProfile, // an information node with children
    tooLarge,          // offsets past what a signed 32-bit word holds
};

// Longest name or comment the reader takes back whole: 255 characters with the
// newline.
inline constexpr std::size_t kFunStdMaxLine = 254;

struct FunStdImage {
    std::vector<std::uint8_t> bytes;  // the whole database file; empty on error
    FunStdWriteError error = FunStdWriteError::none;
    std::string where;  // the path of the node at fault, components joined by '/'
};

// Lays out `top` (the chain of top-level nodes) as a database file of `type`.
[[nodiscard]] FunStdImage FunStd_writeImage(const std::vector<FunStdItem>& top,
                                            FunStdType type = FunStdType::type5);

// A one-line message for a failed write, naming the node at fault.
std::string FunStd_writeErrorText(const FunStdImage& image);

}  // namespace zarn
