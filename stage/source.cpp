// The joined-source reader. A card is one physical line of 0.src, its line
// end removed, read by the fixed-form card rules that the front end read it
// with (stage/fixed_form.h), so every statement comes back as the front end
// saw it. Comment cards and cards that carry nothing are skipped but
// counted, so statement numbers stay 0.src line numbers; one card is always
// read ahead to know where a statement ends.
#include "stage/source.h"

#include <cstdint>
#include <vector>

#include "formats/file_bytes.h"
#include "formats/syntax/joined_source.h"
#include "stage/db.h"
#include "stage/fixed_form.h"
#include "stage/msg.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

constexpr std::size_t longestStatement = 7800;
constexpr std::size_t readBuffer = 8092;
const char* const sourceName = "0.src";

using Card = SourceReader::Card;

// Tabs in a statement field read as one blank each.
std::string untabbed(std::string text) {
    for (char& c : text)
        if (c == '\t') c = ' ';
    return text;
}

// Reads one physical line as a card; false at the end of the file. The
// whole line is one card however long it is, so that every later card keeps
// its own 0.src line number.
bool readCard(SourceReader& src, Card& card) {
    card.position = nftell(src.source);
    int c = nfgetc(src.source);
    if (c < 0) return false;
    std::string line;
    for (; c >= 0 && c != '\n'; c = nfgetc(src.source)) line += static_cast<char>(c);
    FixedFormCard fixed = readFixedFormCard(line);
    card.kind = fixed.kind;
    if (fixed.kind == CardKind::initial) {
        // The first card whole: its six columns (a tab in them reaches
        // column 7), then its statement field.
        card.text = fixed.columns + untabbed(fixed.text);
        if (!fixed.tab && line.size() < fixed.columns.size()) card.text.resize(line.size());
    } else {
        card.text = untabbed(fixed.text);
    }
    card.line = ++src.lineCounter;
    return true;
}

bool carriesNothing(const Card& card) { return card.kind == CardKind::comment || card.kind == CardKind::empty; }

// The next card that begins a statement, counting the others on the way. A
// continuation card where a statement should begin continues nothing: the
// front end dropped it as misplaced.
bool readStatementCard(SourceReader& src, Card& card) {
    while (readCard(src, card))
        if (card.kind == CardKind::initial) return true;
    return false;
}

void openSource(SourceReader& src) {
    if (src.source != nullptr) return;
    src.source = Db_open(sourceName, "r");
    if (src.source == nullptr) Msg_fatal(0, Db_path(sourceName).c_str(), systemCannotOpen);
    nsetvbuf(src.source, nullptr, _IOFBF, readBuffer);
    src.lineCounter = 0;
    src.haveLookahead = readStatementCard(src, src.lookahead);
}

void restartAt(SourceReader& src, long position, long line) {
    if (nfseek(src.source, position, 0) != 0) Msg_fatal(0, Db_path(sourceName).c_str(), systemCannotRead);
    src.lineCounter = line - 1;
    src.haveLookahead = readStatementCard(src, src.lookahead);
}

void closeSource(SourceReader& src) {
    if (src.source != nullptr) nfclose(src.source);
    src.source = nullptr;
    src.lineCounter = 0;
    src.haveLookahead = false;
    src.lineIndex.clear();
}

}  // namespace

SourceReader::~SourceReader() {
    closeSource(*this);
    if (lineMap != nullptr) nfclose(lineMap);
}

int Src_nextStatement(SourceReader& src, const char* p, std::string& buffer) {
    if (p == nullptr) {
        closeSource(src);
        return 0;
    }
    openSource(src);
    if (!src.haveLookahead) {
        buffer.clear();
        restartAt(src, 0, 1);
        return 0;
    }
    buffer = src.lookahead.text;
    long line = src.lookahead.line;
    Card card;
    src.haveLookahead = false;
    while (readCard(src, card)) {
        if (carriesNothing(card)) continue;
        if (card.kind != CardKind::continuation) {
            src.lookahead = card;
            src.haveLookahead = true;
            break;
        }
        buffer += card.text;
        if (buffer.size() > longestStatement) Msg_fatal(line, Db_path(sourceName).c_str(), systemOutOfMemory);
    }
    return static_cast<int>(line);
}

int get_line(SourceReader& src, const char* p, std::string& buffer, int& n) {
    if (p == nullptr) {
        closeSource(src);
        return 0;
    }
    openSource(src);
    auto readFrom = [&](int a) {
        while (a != 0 && a < n) a = Src_nextStatement(src, p, buffer);
        return a;
    };
    int a = Src_nextStatement(src, p, buffer);
    if (a == 0 || a > n) {
        if (a != 0) restartAt(src, 0, 1);
        a = Src_nextStatement(src, p, buffer);
    }
    a = readFrom(a);
    if (a == 0) {
        n = 0;
        return 0;
    }
    if (a != n) {
        restartAt(src, 0, 1);
        a = readFrom(Src_nextStatement(src, p, buffer));
    }
    if (a == n) return 1;
    n = 0;
    return 0;
}

void Src_setIndexSize(SourceReader& src, int size) {
    src.indexSize = size < 0 ? 0 : size;
    src.lineIndex.clear();
}

int Src_getline(SourceReader& src, const char* p, std::string& buffer, int& n) {
    // Lines the index cannot hold are looked up without it.
    if (src.indexSize == 0 || p == nullptr || n < 1 || n > src.indexSize) return get_line(src, p, buffer, n);
    openSource(src);
    if (src.lineIndex.empty()) src.lineIndex.assign(static_cast<std::size_t>(src.indexSize) + 1, 0);
    auto known = [&src](long line) { return line >= 1 && line <= src.indexSize && src.lineIndex[static_cast<std::size_t>(line)] != 0; };

    if (known(n)) {
        restartAt(src, src.lineIndex[static_cast<std::size_t>(n)], n);
        Src_nextStatement(src, p, buffer);
        return 1;
    }
    long from = n - 1;
    while (from >= 1 && !known(from)) --from;
    if (from >= 1) restartAt(src, src.lineIndex[static_cast<std::size_t>(from)], from);
    else restartAt(src, 0, 1);

    int a;
    for (;;) {
        a = Src_nextStatement(src, p, buffer);
        if (a == 0) break;
        if (src.haveLookahead && src.lookahead.line <= src.indexSize)
            src.lineIndex[static_cast<std::size_t>(src.lookahead.line)] = src.lookahead.position;
        if (a >= n) break;
    }
    if (a == n) return 1;
    n = 0;
    return 0;
}

void Src_readFileNames(SourceReader& src) {
    const char* name = "0.fn";
    NFILE* file = Db_open(name, "rb");
    std::string path = Db_path(name);
    if (file == nullptr) Msg_fatal(0, path.c_str(), systemCannotOpen);
    std::vector<std::uint8_t> bytes = readRest(file);
    nfclose(file);
    auto names = decodeFileNames(bytes);
    // A count that no writer gives is the allocation fault of the file
    // count; bytes missing are a read failure.
    if (!names)
        Msg_fatal(0, path.c_str(), names.error().kind == Damage::badCount ? systemAllocationFault : systemCannotRead);
    src.sourceFiles = std::move(names).value();
}

const char* Src_locate(SourceReader& src, long n, long& line) {
    const char* name = "0.ds";
    if (n == -1) {
        if (src.lineMap != nullptr) nfclose(src.lineMap);
        src.lineMap = nullptr;
        return nullptr;
    }
    std::string path = Db_path(name);
    if (n < 1) Msg_fatal(0, path.c_str(), systemInternal);
    if (src.lineMap == nullptr) {
        src.lineMap = Db_open(name, "rb");
        if (src.lineMap == nullptr) Msg_fatal(0, path.c_str(), systemCannotOpen);
    }
    // The record must be there: a line past the end of 0.ds means the
    // database does not match the joined source.
    std::uint8_t bytes[kSourceLineRecordSize];
    ByteReader in(bytes);
    SourceLineRecord record;
    if (nfseek(src.lineMap, sourceLineRecordOffset(n), 0) != 0 || nfread(bytes, 1, sizeof bytes, src.lineMap) != sizeof bytes ||
        !decodeSourceLineRecord(in, record))
        Msg_fatal(0, path.c_str(), systemCannotRead);
    line = record.line;
    if (src.sourceFiles.empty()) return nullptr;
    if (record.file < 0 || static_cast<std::size_t>(record.file) >= src.sourceFiles.size())
        Msg_fatal(0, path.c_str(), systemInternal);
    return src.sourceFiles[static_cast<std::size_t>(record.file)].c_str();
}

}  // namespace zarn
