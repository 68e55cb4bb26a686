// %d.txt: the pragma texts of a module's constructs, written by the
// parallelism analysis and read by the scheduler: one PragTextRecord per
// listed construct, its one-line description in pragma syntax and the
// notes the analysis made about it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/decoded.h"
#include "zivid/endian.h"

namespace zarn {

enum PragTextType : std::int32_t {
    pragTextBlock = 0,  // an instruction
    pragTextCycle = 1,  // a DO loop; its notes say what keeps it sequential
    pragTextNone = 2,   // a record without texts (readers accept it; zarn.pan writes none)
};

struct PragTextRecord {
    std::int32_t line = 0;  // 0.src line of the construct's statement
    std::int32_t type = pragTextBlock;
    std::string text;   // the description, no NUL
    std::string notes;  // the notes without the last line break
};

// The record is written in two steps: the key and the text, then (for a
// loop, after its body has been analysed) the notes.
void encodePragTextHead(ByteWriter& out, std::int32_t line, std::int32_t type, std::string_view text);
void encodePragTextNotes(ByteWriter& out, std::string_view notes);
void encodePragTextRecord(ByteWriter& out, const PragTextRecord& r);
// False when a length is negative or runs past the end, or the type is none
// of the three.
[[nodiscard]] bool decodePragTextRecord(ByteReader& in, PragTextRecord& r);
Decoded<std::vector<PragTextRecord>> decodePragTextRecords(std::span<const std::uint8_t> bytes);
// One line of the notes: what the analysis found, and the code of the
// message it printed for the finding ("3405"), empty when it printed none
// (a loop without PARDO lists its findings instead) or when an older
// analysis wrote the line. Stored as the text, the byte kNoteCodeMark and
// the code's digits; a line without the mark is all text.
struct PragNote {
    std::string text;
    std::string code;
};
inline constexpr char kNoteCodeMark = '\x1f';
std::string encodePragNote(std::string_view text, std::string_view code);
// The notes line by line; a line whose mark is not followed by digits
// alone keeps its text and has no code.
std::vector<PragNote> decodePragNotes(std::string_view notes);

// "<line> block|cycle|none text=<text>" and "  notes=<notes>", control
// bytes as [n], each note's code as " {code}".
std::string dumpPragTextRecord(const PragTextRecord& r);

}  // namespace zarn
