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

struct Card {
    CardKind kind = CardKind::empty;
    std::string text;    // initial card: the card; continuation: its statement field
    long line = 0;       // 0.src line number
    long position = 0;   // file position of its first character
};

NFILE* source = nullptr;
long lineCounter = 0;         // lines read so far
bool haveLookahead = false;
Card lookahead;
std::vector<long> lineIndex;  // file position of the statement at each line; 0 = unknown
int indexSize = 0;

std::vector<std::string> sourceFiles;
NFILE* lineMap = nullptr;

// Tabs in a statement field read as one blank each.
std::string untabbed(std::string text) {
    for (char& c : text)
        if (c == '\t') c = ' ';
    return text;
}

// Reads one physical line as a card; false at the end of the file. The
// whole line is one card however long it is, so that every later card keeps
// its own 0.src line number.
bool readCard(Card& card) {
    card.position = nftell(source);
    int c = nfgetc(source);
    if (c < 0) return false;
    std::string line;
    for (; c >= 0 && c != '\n'; c = nfgetc(source)) line += static_cast<char>(c);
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
    card.line = ++lineCounter;
    return true;
}

bool carriesNothing(const Card& card) { return card.kind == CardKind::comment || card.kind == CardKind::empty; }

// The next card that begins a statement, counting the others on the way. A
// continuation card where a statement should begin continues nothing: the
// front end dropped it as misplaced.
bool readStatementCard(Card& card) {
    while (readCard(card))
        if (card.kind == CardKind::initial) return true;
    return false;
}

void openSource() {
    if (source != nullptr) return;
    source = Db_open(sourceName, "r");
    if (source == nullptr) Msg_fatal(0, Db_path(sourceName).c_str(), systemCannotOpen);
    nsetvbuf(source, nullptr, _IOFBF, readBuffer);
    lineCounter = 0;
    haveLookahead = readStatementCard(lookahead);
}

void restartAt(long position, long line) {
    if (nfseek(source, position, 0) != 0) Msg_fatal(0, Db_path(sourceName).c_str(), systemCannotRead);
    lineCounter = line - 1;
    haveLookahead = readStatementCard(lookahead);
}

void closeSource() {
    if (source != nullptr) nfclose(source);
    source = nullptr;
    lineCounter = 0;
    haveLookahead = false;
    lineIndex.clear();
}

}  // namespace

int Src_nextStatement(const char* p, std::string& buffer) {
    if (p == nullptr) {
        closeSource();
        return 0;
    }
    openSource();
    if (!haveLookahead) {
        buffer.clear();
        restartAt(0, 1);
        return 0;
    }
    buffer = lookahead.text;
    long line = lookahead.line;
    Card card;
    haveLookahead = false;
    while (readCard(card)) {
        if (carriesNothing(card)) continue;
        if (card.kind != CardKind::continuation) {
            lookahead = card;
            haveLookahead = true;
            break;
        }
        buffer += card.text;
        if (buffer.size() > longestStatement) Msg_fatal(line, Db_path(sourceName).c_str(), systemOutOfMemory);
    }
    return static_cast<int>(line);
}

int get_line(const char* p, std::string& buffer, int& n) {
    if (p == nullptr) {
        closeSource();
        return 0;
    }
    openSource();
    auto readFrom = [&](int a) {
        while (a != 0 && a < n) a = Src_nextStatement(p, buffer);
        return a;
    };
    int a = Src_nextStatement(p, buffer);
    if (a == 0 || a > n) {
        if (a != 0) restartAt(0, 1);
        a = Src_nextStatement(p, buffer);
    }
    a = readFrom(a);
    if (a == 0) {
        n = 0;
        return 0;
    }
    if (a != n) {
        restartAt(0, 1);
        a = readFrom(Src_nextStatement(p, buffer));
    }
    if (a == n) return 1;
    n = 0;
    return 0;
}

void Src_setIndexSize(int size) {
    indexSize = size < 0 ? 0 : size;
    lineIndex.clear();
}

int Src_getline(const char* p, std::string& buffer, int& n) {
    // Lines the index cannot hold are looked up without it.
    if (indexSize == 0 || p == nullptr || n < 1 || n > indexSize) return get_line(p, buffer, n);
    openSource();
    if (lineIndex.empty()) lineIndex.assign(static_cast<std::size_t>(indexSize) + 1, 0);
    auto known = [](long line) { return line >= 1 && line <= indexSize && lineIndex[static_cast<std::size_t>(line)] != 0; };

    if (known(n)) {
        restartAt(lineIndex[static_cast<std::size_t>(n)], n);
        Src_nextStatement(p, buffer);
        return 1;
    }
    long from = n - 1;
    while (from >= 1 && !known(from)) --from;
    if (from >= 1) restartAt(lineIndex[static_cast<std::size_t>(from)], from);
    else restartAt(0, 1);

    int a;
    for (;;) {
        a = Src_nextStatement(p, buffer);
        if (a == 0) break;
        if (haveLookahead && lookahead.line <= indexSize)
            lineIndex[static_cast<std::size_t>(lookahead.line)] = lookahead.position;
        if (a >= n) break;
    }
    if (a == n) return 1;
    n = 0;
    return 0;
}

void Src_readFileNames() {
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
    sourceFiles = std::move(names).value();
}

const char* Src_locate(long n, long& line) {
    const char* name = "0.ds";
    if (n == -1) {
        if (lineMap != nullptr) nfclose(lineMap);
        lineMap = nullptr;
        return nullptr;
    }
    std::string path = Db_path(name);
    if (n < 1) Msg_fatal(0, path.c_str(), systemInternal);
    if (lineMap == nullptr) {
        lineMap = Db_open(name, "rb");
        if (lineMap == nullptr) Msg_fatal(0, path.c_str(), systemCannotOpen);
    }
    // The record must be there: a line past the end of 0.ds means the
    // database does not match the joined source.
    std::uint8_t bytes[kSourceLineRecordSize];
    ByteReader in(bytes);
    SourceLineRecord record;
    if (nfseek(lineMap, sourceLineRecordOffset(n), 0) != 0 || nfread(bytes, 1, sizeof bytes, lineMap) != sizeof bytes ||
        !decodeSourceLineRecord(in, record))
        Msg_fatal(0, path.c_str(), systemCannotRead);
    line = record.line;
    if (sourceFiles.empty()) return nullptr;
    if (record.file < 0 || static_cast<std::size_t>(record.file) >= sourceFiles.size())
        Msg_fatal(0, path.c_str(), systemInternal);
    return sourceFiles[static_cast<std::size_t>(record.file)].c_str();
}

}  // namespace zarn
