// The pragma-text file %d.txt: records one after another, no header.
//
//   offset   size field
//   0        4    line: 0.src line of the construct's statement
//   4        4    type: 0 block (an instruction), 1 cycle (a loop); 2 none:
//                 the record ends here
//   8        4    n: bytes of the text
//   12       n    text, no NUL
//   12+n     4    m: bytes of the notes
//   16+n     m    notes, no NUL: lines "NOTE:   <finding>", each optionally
//                 followed by the byte 0x1F and the decimal code of the
//                 message printed for it
#include "formats/parallel/prag_text_record.h"

#include "formats/parallel/des_record.h"

namespace zarn {

void encodePragTextHead(ByteWriter& out, std::int32_t line, std::int32_t type, std::string_view text) {
    out.i32(line);
    out.i32(type);
    out.i32(static_cast<std::int32_t>(text.size()));
    out.bytes(text);
}

void encodePragTextNotes(ByteWriter& out, std::string_view notes) {
    out.i32(static_cast<std::int32_t>(notes.size()));
    out.bytes(notes);
}

void encodePragTextRecord(ByteWriter& out, const PragTextRecord& r) {
    encodePragTextHead(out, r.line, r.type, r.text);
    encodePragTextNotes(out, r.notes);
}

bool decodePragTextRecord(ByteReader& in, PragTextRecord& r) {
    r.line = in.i32();
    r.type = in.i32();
    r.text.clear();
    r.notes.clear();
    if (!in.ok() || r.type < pragTextBlock || r.type > pragTextNone) return false;
    if (r.type == pragTextNone) return true;
    for (std::string* text : {&r.text, &r.notes}) {
        std::int32_t n = in.i32();
        if (!in.ok() || n < 0 || static_cast<std::size_t>(n) > in.remaining()) return false;
        auto b = in.bytes(static_cast<std::size_t>(n));
        text->assign(b.begin(), b.end());
    }
    return in.ok();
}

Decoded<std::vector<PragTextRecord>> decodePragTextRecords(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::vector<PragTextRecord> out;
    while (!in.at_end()) {
        std::size_t at = in.pos();
        PragTextRecord r;
        if (!decodePragTextRecord(in, r)) return FormatError{at, "damaged pragma text record", Damage::truncated};
        out.push_back(std::move(r));
    }
    return out;
}

std::string encodePragNote(std::string_view text, std::string_view code) {
    std::string line(text);
    if (!code.empty()) {
        line += kNoteCodeMark;
        line += code;
    }
    return line;
}

std::vector<PragNote> decodePragNotes(std::string_view notes) {
    std::vector<PragNote> out;
    std::size_t at = 0;
    while (at < notes.size()) {
        std::size_t end = notes.find('\n', at);
        if (end == std::string_view::npos) end = notes.size();
        const std::string_view line = notes.substr(at, end - at);
        at = end + 1;
        PragNote note;
        const std::size_t mark = line.find(kNoteCodeMark);
        note.text = line.substr(0, mark);
        if (mark != std::string_view::npos) {
            const std::string_view code = line.substr(mark + 1);
            if (!code.empty() && code.find_first_not_of("0123456789") == std::string_view::npos) note.code = code;
        }
        out.push_back(std::move(note));
    }
    return out;
}

std::string dumpPragTextRecord(const PragTextRecord& r) {
    if (r.type == pragTextNone) return std::to_string(r.line) + " none";
    std::string notes;
    for (const PragNote& note : decodePragNotes(r.notes)) {
        if (!notes.empty()) notes += '\n';
        notes += note.text;
        if (!note.code.empty()) notes += " {" + note.code + "}";
    }
    return std::to_string(r.line) + (r.type == pragTextCycle ? " cycle" : " block") + " text=" + desShown(r.text) +
           "\n  notes=" + desShown(notes);
}

}  // namespace zarn
