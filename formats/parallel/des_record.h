// %d.des: the descriptions of a module's parallel constructs, written by the
// parallelism analysis and read by the scheduler and the program model: a
// header of the module's dummy arguments, then per construct the data it
// receives (IN) and sends back (OUT), its reductions and its inductions,
// arrays with the texts of their transferred sections.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

// Section tags and end bytes.
inline constexpr std::uint8_t kDesIn = 1;
inline constexpr std::uint8_t kDesOut = 2;
inline constexpr std::uint8_t kDesReductions = 6;
inline constexpr std::uint8_t kDesInductions = 12;
inline constexpr std::uint8_t kDesSectionEnd = 7;     // after IN, OUT and inductions
inline constexpr std::uint8_t kDesReductionsEnd = 6;  // after reductions
inline constexpr std::uint8_t kDesItem = 4;           // starts an item without flags
inline constexpr std::uint8_t kDesFlaggedItem = 5;    // starts an item whose five numbers end with its flags
inline constexpr std::uint8_t kDesConstructEnd = 255;
// The tag of a pragma section by its number: 0 OUT, 1 IN, 2 reductions, 3 inductions.
inline constexpr std::uint8_t kDesSectionTag[4] = {kDesOut, kDesIn, kDesReductions, kDesInductions};
// Marks inside the texts of an item.
inline constexpr char kDesRangeOpen = 0x11;   // lower TAB upper TAB step, then kDesRangeClose
inline constexpr char kDesRangeClose = 0x10;
inline constexpr char kDesOverlapOpen = 0x1A;  // a decimal overlap, then kDesOverlapClose
inline constexpr char kDesOverlapClose = 0x1B;
inline constexpr char kDesSeparator = '\t';    // between dimensions and range parts
// The loop variable of the construct's DO loop, in the texts of a loop
// body's items: the program model and the generator put the bounds of a
// processor's share, or the loop's own copy, in its place.
inline constexpr char kDesLoopVariable = '$';
inline bool desHasLoopVariable(std::string_view text) { return text.find(kDesLoopVariable) != std::string_view::npos; }
inline constexpr std::size_t kDesItemHeadSize = 21;  // byte 4 and five int32

// Flags of an item. An item without flags starts with byte 4 and has none
// in the file, as every item of the files written before there were flags.
enum DesItemFlag : std::int32_t {
    // The section's bounds in its last dimension are the array's declared
    // bounds standing for subscripts the analysis could not describe (an
    // index array, a product): the construct may reach past them. For a
    // local or COMMON array they are its storage; a dummy's declared
    // bounds may be a note, and its caller's array may go on. (Past a
    // leading dimension the elements lie in the same array.)
    desItemUndescribed = 1,
};

// Construct types. The parallelism analysis writes 0 to 4; the readers
// also take the user-placed loops 5 and 6 and the loop body 9, which no
// stage writes today, so that a file that has them still reads as it did.
enum DesConstructType : std::int32_t {
    desInstruction = 0,
    desLoopBody = 1,
    desUserInstruction = 2,               // a block the user marked
    desUserLoopBody = 3,                  // PARDO
    desUserSequentialLoopBody = 4,        // SEQDO
    desUserPlacedLoopBody = 5,            // a PARDO placed by the user
    desUserPlacedSequentialLoopBody = 6,  // a SEQDO placed by the user
    desOtherLoopBody = 9,                 // a loop body of no user type
};

struct DesArgEntry {
    std::int32_t name = 0;   // name index of the dummy argument
    std::int32_t size = 0;   // its byte length
    std::int32_t size2 = 0;  // the same again
    std::int32_t esize = 0;  // element size
    std::int32_t zero = 0;
    std::string text;        // the local name
};

struct DesItem {
    std::int32_t name = 0;         // name index
    std::int32_t ne = 0;           // elements; negative: per loop iteration
    std::int32_t size = 0;         // byte length of the name
    std::int32_t esize = 0;        // element size, 0 for a global name
    std::int32_t forLastOnly = 0;  // 1: sent from the last iteration only
    std::vector<std::string> texts;  // 1 in IN and OUT, 3 in reductions, 2 in inductions
    std::int32_t flags = 0;          // DesItemFlag bits
};

struct DesSection {
    std::uint8_t tag = kDesIn;
    std::vector<DesItem> items;
};

struct DesConstruct {
    std::int32_t statement = 0;  // 0.src line; a loop body's DO statement
    std::int32_t mode = 0;       // 0 may run in parallel; any other value not
    std::int32_t type = desInstruction;
    std::string pardoText;       // desHasPardoText types only
    std::vector<DesSection> sections;
};

struct DesFile {
    std::vector<DesArgEntry> args;
    std::vector<DesConstruct> constructs;
};

// Texts an item of a section carries.
int desItemTexts(std::uint8_t tag);
// Whether a construct describes a DO loop's body, whose items a transfer of
// the loop moves, rather than the statement as a whole.
inline bool desIsLoopConstruct(std::int32_t type) {
    return type == desLoopBody || type == desUserLoopBody || type == desUserPlacedLoopBody || type == desOtherLoopBody;
}
// Whether a construct is a loop body whose iterations are shared among the
// processes: a loop found parallel or a PARDO.
inline bool desSharesIterations(std::int32_t type) { return type == desLoopBody || type == desUserLoopBody; }
// Whether a construct type carries the PARDO text.
inline bool desHasPardoText(std::int32_t type) { return desSharesIterations(type); }

void encodeDesArgTable(ByteWriter& out, const std::vector<DesArgEntry>& args);
void encodeDesConstructHead(ByteWriter& out, std::int32_t statement, std::int32_t mode, std::int32_t type,
                            std::string_view pardoText);
// Byte 4 and the five numbers, or with flags byte 5, the five numbers and
// the flags; the texts follow, each with its NUL.
void encodeDesItemHead(ByteWriter& out, std::int32_t name, std::int32_t ne, std::int32_t size, std::int32_t esize,
                       std::int32_t forLastOnly, std::int32_t flags = 0);
void encodeDesFile(ByteWriter& out, const DesFile& file);
// One construct, from its head to its byte 255.
[[nodiscard]] bool decodeDesConstruct(ByteReader& in, DesConstruct& c);
Decoded<DesFile> decodeDesFile(std::span<const std::uint8_t> bytes);
// One line per argument, construct, section and item.
std::string dumpDesFile(const DesFile& file);
// A text with its control bytes shown as [n].
std::string desShown(std::string_view text);

}  // namespace zarn
