// The names record of every statement record the walk reads: the calls of
// an ordinary statement (its <n>.cal record and the execution counts of the
// callees), and a pragma's effect on the walk with its data sections,
// re-encoded into the item encoding of <n>.des. A record is always read by
// its length, so a damaged or shortened pragma never pulls the following
// records out of step.
#include "pan/pan.h"
#include "formats/parallel/call_record.h"
#include "formats/parallel/des_record.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn {

namespace {

// The argument may be the -1 that peek() gives at the end of the record. It lies in none of these
// ranges, so an identifier ends there too.
bool isIdentifierStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_'; }
bool isIdentifierChar(int c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The bytes of one names record, read by its length.
std::vector<std::uint8_t> readNamesRecord(PanState& s) {
    std::int32_t length = 0;
    if (!s.ni.readInt(length)) Pan_fatal(s, systemCannotRead);
    // Tested before the cast to std::size_t below, where a negative length would turn into a huge
    // one.
    if (length < 0) Pan_databaseError(s, ": " + s.ni.name());
    auto bytes = s.ni.take(static_cast<std::size_t>(length));
    if (bytes.size() != static_cast<std::size_t>(length)) Pan_fatal(s, systemCannotRead);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Reader of one pragma's details, bounded by its record.
class PragmaReader {
public:
    // Keeps a reference to the bytes, not a copy, so the vector must outlive the reader.
    // readPragma holds both as locals, the vector first.
    PragmaReader(PanState& s, const std::vector<std::uint8_t>& bytes) : s_(s), bytes_(bytes), in_(bytes) {}

    void read(int kind);

private:
    bool atEnd() const { return in_.at_end(); }
    // Looks ahead without moving. Past the end it gives -1, which no byte value can equal, so
    // callers can compare the result with tags directly.
    int peek(std::size_t ahead = 0) const {
        return in_.pos() + ahead < bytes_.size() ? bytes_[in_.pos() + ahead] : -1;
    }
    int next() { return atEnd() ? -1 : in_.u8(); }
    [[noreturn]] void parserError() { Pan_databaseError(s_, ": PARSER"); }

    void endSection();
    int item(int section);
    void rawText();
    void sections();

    PanState& s_;
    const std::vector<std::uint8_t>& bytes_;
    ByteReader in_;
    std::string work_;
    int section_ = -1;  // the section whose bytes are in the work buffer
};

void PragmaReader::endSection() {
    if (section_ >= 0) s_.prag.texts[section_] += work_;
    work_.clear();
}

// One item: -1 when the section's item list ends, the name index of an item
// that is described (an array or a named section), 0 for any other.
int PragmaReader::item(int section) {
    if (peek() != tagName) return -1;
    next();
    std::optional<PragmaName> reference = decodePragmaName(in_);
    if (!reference) parserError();
    std::int32_t flags = reference->flags;
    int T = s_.T();
    int name;
    // The goto id has no index of its own from nameIndexOfId; it takes the last slot, T - 1. That
    // slot is flagged at once and is never described, whatever its flags say.
    if (reference->id == kGotoNameId) {
        name = T - 1;
        s_.prag.flagsB[section][static_cast<std::size_t>(name)] = 1;
    } else {
        std::int64_t index = nameIndexOfId(reference->id, s_.G());
        // The index is used below to address the module's name arrays and the flag arrays, so
        // anything outside 0..T-1 has to stop here.
        if (index < 0 || index >= T) parserError();
        name = static_cast<int>(index);
    }
    bool described = (flags & 1) != 0 && name != T - 1;
    // An offset, not an iterator: the appends that follow may reallocate the buffer, and the
    // element count is patched into this item's head at the end.
    std::size_t head = work_.size();
    if (described) {
        // The 1 passed as the element count is a placeholder. The real count overwrites it once
        // the item has been read.
        ByteWriter item;
        encodeDesItemHead(item, name, 1, s_.m.nameLength[static_cast<std::size_t>(name)],
                          Type_size(s_.m.nameType[static_cast<std::size_t>(name)]),
                          (flags & kPragmaFlagElement) != 0 ? 0 : 1);
        work_.append(item.data().begin(), item.data().end());
        s_.prag.flagsB[section][static_cast<std::size_t>(name)] = 1;
        // Only a described item carries a name text: an undescribed one has
        // no item head in front of which it could stand.
        work_ += Name_text(name);
        if (flags & kPragmaFlagSuffix) work_ += "_ZARN";
        else if (flags & kPragmaFlagSuffixLow) work_ += "_LOW";
        else if (flags & kPragmaFlagSuffixUp) work_ += "_UP";
    } else if ((flags & kPragmaFlagText) != 0) {
        // A name already in flagsB for this section, such as one described earlier, keeps that
        // state, and the plain mention adds nothing. A suffixed mention goes to itemFlags, which
        // is kept per name and not per section, so a later one replaces an earlier one.
        if (!s_.prag.flagsB[section][static_cast<std::size_t>(name)]) {
            if (flags & (kPragmaFlagSuffix | kPragmaFlagSuffixLow | kPragmaFlagSuffixUp)) s_.prag.itemFlags[static_cast<std::size_t>(name)] = flags;
            else s_.prag.flagsA[section][static_cast<std::size_t>(name)] = 1;
        }
    } else if (name != T - 1) {
        parserError();
    }

    // Counts the part tags of the current range, so that a missing last part can be filled in with
    // 1. The tags for 1, part, 9, end give 1, tab, 9, tab, 1 between the range marks. The value 3
    // means that an overlap is open.
    int counter = 0;
    bool pardo = s_.prag.kind == pragmaPardo;
    int loop = s_.m.regionPos;
    for (;;) {
        int c = next();
        if (c < 0) parserError();
        if (c == tagEndItem) break;
        // The bytes of an undescribed item are still consumed up to its end tag, so the next item
        // or section starts at the right place.
        if (!described) continue;
        switch (c) {
            case tagRange:
                work_ += kDesRangeOpen;
                counter = 0;
                break;
            case tagRangePart:
                work_ += '\t';
                ++counter;
                break;
            case tagFourthPart:
                // The default part must go in before the overlap opens. Setting the counter to 3
                // afterwards keeps the range end from adding a second one and makes it close the
                // overlap.
                if (counter == 1) work_ += "\t1";
                work_ += kDesOverlapOpen;
                counter = 3;
                break;
            case tagEndRange:
                if (counter == 1) work_ += "\t1";
                if (counter == 3) work_ += kDesOverlapClose;
                work_ += kDesRangeClose;
                break;
            case tagSubscript:
            case tagReductionVariable: work_ += '\t'; break;
            default:
                if (isIdentifierStart(c)) {
                    std::string identifier(1, static_cast<char>(c));
                    while (isIdentifierChar(peek())) identifier += static_cast<char>(next());
                    // Marking applies to PARDO alone, to a name not followed by a parenthesis, and
                    // needs a valid region position: it indexes doLoops and must lie in 1..R-1.
                    if (pardo && peek() != '(' && loop >= 1 && loop < s_.R())
                        identifier = Pan_markLoopVar(s_, identifier, s_.m.doLoops[static_cast<std::size_t>(loop)].variable, 2, 0);
                    work_ += identifier;
                } else {
                    work_ += static_cast<char>(c);
                }
                break;
        }
    }
    if (!described) return 0;
    work_ += '\0';
    int ndims = Pan_ndims(s_, name);
    // The mean extent times the number of dimensions, plus one: extent 100 and 2 dimensions give
    // 201. Done in double so that a large product can be compared with the 32-bit limit before it
    // is narrowed.
    double count = static_cast<double>(static_cast<long>(s_.meanExtent)) * ndims + 1;
    // The element count is the second number of the head.
    ByteWriter value;
    value.i32(count > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(count));
    // Overwrites in place, five bytes into the head written above. The buffer keeps its length, so
    // the name and range text behind it do not move.
    std::copy(value.data().begin(), value.data().end(), work_.begin() + static_cast<std::ptrdiff_t>(head + 5));
    return name;
}

// A text of a reductions or inductions element, up to and including its NUL.
void PragmaReader::rawText() {
    // The NUL is copied before the return, as it separates this text from what follows. A record
    // that ends before the NUL is a parser error.
    for (;;) {
        int c = next();
        if (c < 0) parserError();
        if (c == tagReductionVariable) c = '\t';
        work_ += static_cast<char>(c);
        if (c == 0) return;
    }
}

void PragmaReader::sections() {
    while (!atEnd()) {
        int tag = next();
        if (tag == tagEndFields) break;
        // Must run while section_ still names the previous section; the cases below change it, and
        // the pending bytes would then land in the wrong text.
        endSection();
        switch (tag) {
            case tagIn:
            case tagOut: {
                int section = tag == tagIn ? 1 : 0;
                section_ = section;
                s_.prag.given[section] = 1;
                while (item(section) != -1) {
                }
                break;
            }
            case tagReduction: {
                section_ = 2;
                s_.prag.given[2] = 1;
                bool described = false;
                // Items may stand on both sides of the first text, so both loops feed the same
                // flag.
                for (int n; (n = item(2)) != -1;) described |= n > 0;
                rawText();
                for (int n; (n = item(2)) != -1;) described |= n > 0;
                // The neutral element is optional: (S,S+#) has one text. A
                // second text is there unless a section byte follows (an
                // inductions tag is always followed by its item).
                int b = peek();
                bool sectionTag = b == tagIn || b == tagOut || b == tagReduction || b == tagEndFields;
                bool second = !(b < 0 || sectionTag || (b == tagInduction && peek(1) == tagName));
                if (second) rawText();
                else if (described) work_ += '\0';
                break;
            }
            case tagInduction: {
                section_ = 3;
                s_.prag.given[3] = 1;
                bool named = false;
                for (int n; (n = item(3)) != -1;) named |= n > 0;
                // Unlike a reduction, an induction must have at least one described item; without
                // one the record is rejected.
                if (!named) Pan_databaseError(s_, "PARSER");
                rawText();
                break;
            }
            default: parserError();
        }
    }
    // The loop stores a section when the next one starts, so the last one is stored here, whether
    // the end tag or the end of the bytes stopped the loop.
    endSection();
    section_ = -1;
}

void PragmaReader::read(int kind) {
    // Set before any section is read, because item() looks at the kind to decide about marking
    // loop variables.
    s_.prag.kind = kind;
    if (kind >= pragmaParend && kind <= pragmaParOff) return;
    // A body that ends inside its fixed fields gives what it holds and no
    // sections. The loop count is not used here.
    PragmaHead head = decodePragmaHead(kind, bytes_);
    if (kind == pragmaPardo) {
        if (!head.text) return;
        s_.prag.pardoText = *head.text;
    }
    if (kind != pragmaData && !head.count) return;
    if (kind == pragmaDo || !head.time) return;
    in_.seek(head.streamStart);
    sections();
}

void readPragma(PanState& s, int kind) {
    Pan_clearPragma(s);
    std::vector<std::uint8_t> bytes = readNamesRecord(s);
    PragmaReader reader(s, bytes);
    reader.read(kind);
}

// A name token of a call group as a name index of the module.
int calleeIndex(PanState& s, std::int32_t token) {
    std::int64_t index = nameIndexOfId(token, s.G());
    if (index < 0 || index >= s.T()) Pan_databaseError(s, "");
    return static_cast<int>(index);
}

void writeCalls(PanState& s, const std::vector<std::int32_t>& tokens) {
    std::int32_t kind = s.rec.type;
    if (kind == typeNoStatement || kind == typeNoStatementToo || kind == typeNoCalls || isPragmaRange(kind)) return;
    // Reached by statements without calls as well; only the kinds refused above go without this
    // step.
    Pan_stepStatement(s);
    if (s.rec.numCalls <= 0) return;
    StatementNames names;
    if (decodeStatementNames(tokens, names) != StatementNamesFault::none) Pan_databaseError(s, "");
    std::vector<std::int32_t> callees;
    int G = s.G();
    for (const CallGroupWords& group : names.calls) {
        int callee = calleeIndex(s, group.callee);
        // Every callee enters the call record, while the counts below are kept only for indexes
        // under G.
        callees.push_back(callee);
        if (callee < G) {
            double reps = s.statTime.numReps;
            // A call of a plain statement counts whole, one under a logical
            // IF half; the kinds between (pragma ranges) not at all.
            if (kind < 100) s.execCount[static_cast<std::size_t>(callee)] += reps;
            else if (kind > kLogicalIfType) s.execCount[static_cast<std::size_t>(callee)] += reps / 2;
            if (s.blockStart == 0 && s.pardoScope == 0) s.countKnown[static_cast<std::size_t>(callee)] = 1;
        }
    }
    // Checked before the list is moved into the call record, since its size means nothing
    // afterwards.
    if (static_cast<std::int32_t>(callees.size()) != s.rec.numCalls) Pan_databaseError(s, "");
    encodeCallRecord(s.cal.buffer, CallRecord{s.rec.start, std::move(callees)});
    s.cal.flushIfLarge();
}

const char* ignoredPragmaName(std::int32_t kind) {
    switch (kind) {
        case pragmaLoad: return "LOAD";
        case pragmaUnload: return "UNLOAD";
        case pragmaDistdo: return "DISTDO";
        case pragmaSerdo: return "SERDO";
        default: return nullptr;
    }
}

}  // namespace

bool Pan_nextInsRecord(PanState& s) {
    auto bytes = s.ins.take(kInsRecordSize);
    if (bytes.size() != kInsRecordSize) {
        // A short record is the normal end of the walk if the file is at its end, and a database
        // error otherwise.
        if (!s.ins.atEnd()) Pan_databaseError(s, ": " + s.ins.name());
        return false;
    }
    ByteReader reader(bytes);
    if (!decodeInsRecord(reader, s.rec)) Pan_fatal(s, systemCannotRead);
    // Pan_walkStatements leaves its loop once this is above zero and the record has been handled.
    s.loopsToClose = Ins_loopsClosed(s.rec.type, s.rec.lab1, s.openDoLabels);
    s.curStatement = s.rec.start;
    Pan_locate(s, s.rec.start);
    s.curLine = s.rec.oriStart;
    return true;
}

// Reads and drops the record, with the same length checks as a real read, to keep the names file
// in step with the statement records.
void Pan_skipStatementNames(PanState& s) { readNamesRecord(s); }

void Pan_clearPragma(PanState& s) {
    for (int k = 0; k < 4; ++k) {
        s.prag.texts[k].clear();
        s.prag.given[k] = 0;
        // Filling keeps the length of the flag arrays, so they can still be indexed by name.
        std::fill(s.prag.flagsA[k].begin(), s.prag.flagsA[k].end(), 0);
        std::fill(s.prag.flagsB[k].begin(), s.prag.flagsB[k].end(), 0);
    }
    std::fill(s.prag.itemFlags.begin(), s.prag.itemFlags.end(), 0);
    s.prag.loopWrites.clear();
    s.prag.pardoText.reset();
}

// Each path that returns takes exactly one names record, by reading or by skipping it. A new case
// must do the same, or later statements get the wrong names.
void Pan_readStatement(PanState& s) {
    Pan_locate(s, s.rec.start);
    s.curLine = s.rec.oriStart;
    std::int32_t kind = s.rec.type;
    bool pragma = isPragmaRange(kind);
    if (pragma && kind != pragmaSeqdo && !s.countKnown[static_cast<std::size_t>(s.curModule)]) {
        Pan_diag(s, panPragmaNoEffect);
        Pan_skipStatementNames(s);
        return;
    }
    auto misplaced = [&s] {
        Pan_diag(s, panMisplacedPragma);
        Pan_skipStatementNames(s);
    };
    switch (kind) {
        case pragmaPardo:
            // Refused while another PARDO waits for its loop, in a block that is not open, or
            // within a PARDO scope.
            if (s.pendingPardo != 0 || (s.blockStart != 0 && s.blockOpen == 0) || s.pardoScope != 0) return misplaced();
            s.pendingPardo = s.rec.start;
            readPragma(s, pragmaPardo);
            return;
        case pragmaSeqdo:
            s.pendingSeqdo = s.rec.start;
            readPragma(s, pragmaSeqdo);
            return;
        case pragmaParbegin:
            // Blocks do not nest. The block state is not set here: Pan_walkStatements sets it
            // after the return, under the same condition.
            if (s.pardoScope != 0 || s.blockStart != 0) return misplaced();
            readPragma(s, pragmaParbegin);
            return;
        case pragmaParend:
            if (s.blockStart == 0 || s.pardoScope != 0) return misplaced();
            readPragma(s, pragmaParend);
            return;
        case pragmaData:
            if (s.blockStart == 0 || s.pardoScope != 0) return Pan_skipStatementNames(s);
            readPragma(s, pragmaData);
            s.blockOpen = s.rec.start;
            return;
        case pragmaParOn:
        case pragmaParOff: {
            bool on = kind == pragmaParOn;
            // Switching to the state already in force changes nothing, so it is reported and
            // skipped.
            if (s.modulePar == on) {
                Pan_diag(s, panPragmaNeverUsed);
                return Pan_skipStatementNames(s);
            }
            readPragma(s, kind);
            s.modulePar = on;
            return;
        }
        case pragmaDo: readPragma(s, pragmaDo); return;
        default: break;
    }
    if (pragma) {
        const char* name = ignoredPragmaName(kind);
        if (name == nullptr)
            Msg_fatal(s.curLine, s.curFile.c_str(), msgFatalModuleRow, static_cast<int>(panIncompatibleVersion));
        Pan_diag(s, panIgnoredPragma, name, s.curLine);
        Pan_skipStatementNames(s);
        return;
    }
    std::vector<std::uint8_t> bytes = readNamesRecord(s);
    // The record is a row of 32-bit tokens; 10 bytes, for example, would leave half a token.
    if (bytes.size() % 4 != 0) Pan_databaseError(s, ": " + s.ni.name());
    std::vector<std::int32_t> tokens(bytes.size() / 4);
    ByteReader r(bytes);
    for (std::int32_t& t : tokens) t = r.i32();
    writeCalls(s, tokens);
}

}  // namespace zarn
