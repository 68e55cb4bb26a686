// The construct-description file %d.des. All numbers int32.
//
//   header:     n, then n DesArgEntry {name, size, size, esize, 0, text NUL}
//   construct:  statement, mode, type, [types 1 and 3: length, PARDO text],
//               sections, byte 255
//   section:    tag byte (1 IN, 2 OUT, 6 reductions, 12 inductions), items
//               while the next byte is 4 or 5, end byte (7; 6 after
//               reductions)
//   item:       byte 4, name, ne, size, esize, forLastOnly, texts each ended
//               by NUL (1 in IN and OUT, 3 in reductions, 2 in inductions);
//               or byte 5, the same five numbers, flags (DesItemFlag bits,
//               not 0), the texts. Files written before items had flags
//               hold byte 4 only, and a writer gives byte 4 to an item
//               without flags, so they read as they did.
//   text:       the name, for an array "(" dimensions separated by TAB ")";
//               a dimension is a subscript or 0x11 lower TAB upper TAB step
//               0x10, an overlap 0x1A number 0x1B after a subscript or
//               before 0x10; "$" stands for the loop variable, "#" for the
//               reduction operand
#include "formats/parallel/des_record.h"

namespace zarn {

int desItemTexts(std::uint8_t tag) {
    switch (tag) {
        case kDesReductions: return 3;
        case kDesInductions: return 2;
        default: return 1;
    }
}

void encodeDesArgTable(ByteWriter& out, const std::vector<DesArgEntry>& args) {
    out.i32(static_cast<std::int32_t>(args.size()));
    for (const DesArgEntry& e : args) {
        out.i32(e.name);
        out.i32(e.size);
        out.i32(e.size2);
        out.i32(e.esize);
        out.i32(e.zero);
        out.cstr(e.text);
    }
}

void encodeDesConstructHead(ByteWriter& out, std::int32_t statement, std::int32_t mode, std::int32_t type,
                            std::string_view pardoText) {
    out.i32(statement);
    out.i32(mode);
    out.i32(type);
    if (desHasPardoText(type)) {
        out.i32(static_cast<std::int32_t>(pardoText.size()));
        out.bytes(pardoText);
    }
}

void encodeDesItemHead(ByteWriter& out, std::int32_t name, std::int32_t ne, std::int32_t size, std::int32_t esize,
                       std::int32_t forLastOnly, std::int32_t flags) {
    out.u8(flags == 0 ? kDesItem : kDesFlaggedItem);
    out.i32(name);
    out.i32(ne);
    out.i32(size);
    out.i32(esize);
    out.i32(forLastOnly);
    if (flags != 0) out.i32(flags);
}

void encodeDesFile(ByteWriter& out, const DesFile& file) {
    encodeDesArgTable(out, file.args);
    for (const DesConstruct& c : file.constructs) {
        encodeDesConstructHead(out, c.statement, c.mode, c.type, c.pardoText);
        for (const DesSection& s : c.sections) {
            out.u8(s.tag);
            for (const DesItem& i : s.items) {
                encodeDesItemHead(out, i.name, i.ne, i.size, i.esize, i.forLastOnly, i.flags);
                for (const std::string& t : i.texts) out.cstr(t);
            }
            out.u8(s.tag == kDesReductions ? kDesReductionsEnd : kDesSectionEnd);
        }
        out.u8(kDesConstructEnd);
    }
}

namespace {

// The next byte without taking it, -1 at the end.
int nextByte(const ByteReader& in) {
    if (in.remaining() == 0) return -1;
    ByteReader probe = in;
    return probe.u8();
}

// Reads a construct; on damage, what kind it is (a wrong length, tag or end
// byte is a bad count, else bytes are missing).
bool readConstruct(ByteReader& in, DesConstruct& c, Damage& kind) {
    kind = Damage::truncated;
    c = DesConstruct{};
    c.statement = in.i32();
    c.mode = in.i32();
    c.type = in.i32();
    if (!in.ok()) return false;
    if (desHasPardoText(c.type)) {
        std::int32_t length = in.i32();
        if (!in.ok()) return false;
        if (length < 0 || static_cast<std::size_t>(length) > in.remaining()) {
            kind = Damage::badCount;
            return false;
        }
        auto text = in.bytes(static_cast<std::size_t>(length));
        c.pardoText.assign(text.begin(), text.end());
    }
    for (;;) {
        std::uint8_t tag = in.u8();
        if (!in.ok()) return false;
        if (tag == kDesConstructEnd) return true;
        if (tag != kDesIn && tag != kDesOut && tag != kDesReductions && tag != kDesInductions) {
            kind = Damage::badCount;
            return false;
        }
        DesSection s;
        s.tag = tag;
        for (int start = nextByte(in); start == kDesItem || start == kDesFlaggedItem; start = nextByte(in)) {
            in.u8();
            DesItem i;
            i.name = in.i32();
            i.ne = in.i32();
            i.size = in.i32();
            i.esize = in.i32();
            i.forLastOnly = in.i32();
            if (start == kDesFlaggedItem) i.flags = in.i32();
            for (int t = 0; t < desItemTexts(tag); ++t) i.texts.push_back(in.cstr());
            if (!in.ok()) return false;
            s.items.push_back(std::move(i));
        }
        std::uint8_t end = in.u8();
        if (!in.ok()) return false;
        if (end != (tag == kDesReductions ? kDesReductionsEnd : kDesSectionEnd)) {
            kind = Damage::badCount;
            return false;
        }
        c.sections.push_back(std::move(s));
    }
}

Damage constructDamage(ByteReader& in) {
    DesConstruct c;
    Damage kind = Damage::truncated;
    (void)readConstruct(in, c, kind);
    return kind;
}

}  // namespace

bool decodeDesConstruct(ByteReader& in, DesConstruct& c) {
    Damage kind;
    return readConstruct(in, c, kind);
}

Decoded<DesFile> decodeDesFile(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    DesFile file;
    auto damaged = [&in](const char* what, Damage kind = Damage::truncated) {
        return FormatError{in.pos(), what, kind};
    };
    std::int32_t n = in.i32();
    if (!in.ok()) return damaged("no argument count");
    if (n < 0 || static_cast<std::size_t>(n) > in.remaining() / (5 * 4 + 1)) return damaged("bad argument count", Damage::badCount);
    for (std::int32_t k = 0; k < n; ++k) {
        DesArgEntry e;
        e.name = in.i32();
        e.size = in.i32();
        e.size2 = in.i32();
        e.esize = in.i32();
        e.zero = in.i32();
        e.text = in.cstr();
        if (!in.ok()) return damaged("damaged argument entry");
        file.args.push_back(std::move(e));
    }
    while (!in.at_end()) {
        std::size_t at = in.pos();
        DesConstruct c;
        if (!decodeDesConstruct(in, c)) {
            // Say whether a count or tag was wrong or bytes are missing.
            ByteReader again(bytes);
            again.seek(at);
            return FormatError{at, "damaged construct", constructDamage(again)};
        }
        file.constructs.push_back(std::move(c));
    }
    return file;
}

std::string desShown(std::string_view text) {
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c > 126) out += "[" + std::to_string(c) + "]";
        else out += ch;
    }
    return out;
}

std::string dumpDesFile(const DesFile& file) {
    std::string out = "args " + std::to_string(file.args.size()) + "\n";
    for (const DesArgEntry& e : file.args)
        out += "  arg " + std::to_string(e.name) + " size=" + std::to_string(e.size) + "," + std::to_string(e.size2) +
               " esize=" + std::to_string(e.esize) + " " + std::to_string(e.zero) + " " + e.text + "\n";
    for (const DesConstruct& c : file.constructs) {
        out += "construct " + std::to_string(c.statement) + " mode=" + std::to_string(c.mode) +
               " type=" + std::to_string(c.type);
        if (desHasPardoText(c.type)) out += " text=\"" + desShown(c.pardoText) + "\"";
        out += "\n";
        for (const DesSection& s : c.sections) {
            const char* word = s.tag == kDesIn ? "IN" : s.tag == kDesOut ? "OUT" : s.tag == kDesReductions ? "REDUC" : "INDUC";
            out += std::string("  ") + word + "\n";
            for (const DesItem& i : s.items) {
                out += "    " + std::to_string(i.name) + " ne=" + std::to_string(i.ne) + " size=" + std::to_string(i.size) +
                       " esize=" + std::to_string(i.esize) + " last=" + std::to_string(i.forLastOnly);
                if (i.flags & desItemUndescribed) out += " undescribed";
                if (std::int32_t other = i.flags & ~desItemUndescribed) out += " flags=" + std::to_string(other);
                for (const std::string& t : i.texts) out += " \"" + desShown(t) + "\"";
                out += "\n";
            }
        }
    }
    return out;
}

}  // namespace zarn
