// The parallelism listing <basename>.PAR and the pragma texts <n>.txt: the
// word-wrapping printer every part of the stage writes the listing through,
// the construct blocks with their IN and OUT lists, reductions, inductions
// and estimates, and the pragma text and note buffers. Numbers are printed
// in the C locale, which the stage never changes.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "pan/pan.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/prag_text_record.h"
#include "formats/parallel/report_markers.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/source.h"
#include "zivid/nfile.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

// '$' and '_' count as letters, so a name such as A_1 stays one word and is not split across
// lines.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void writeListing(PanState& s, std::string_view text) {
    if (s.listing == nullptr || text.empty()) return;
    if (nfwrite(text.data(), 1, text.size(), s.listing) == text.size()) return;
    // The listing is no database file: its own message, the system's
    // reason (a full disk, the file size limit) on the line before it.
    Pan_listingWriteFailed(s);
}

// Writes a formatted piece word by word, breaking lines before a word that
// would pass its column and at a blank late in the line; a continuation
// line is indented as the first line of the logical line was. Without
// `breaks` the piece goes out whole, keeping the same column count.
void listingWrap(PanState& s, const std::string& text, bool breaks = true) {
    // Column, indent and started flag live in PanState, so a line may be built from many calls. A
    // word is recognised only within one piece, and a line can therefore be broken between two
    // pieces.
    std::size_t i = 0;
    while (i < text.size()) {
        // A word is a run of digits, an identifier, or any other single character.
        std::size_t n = 1;
        char ch = text[i];
        if (isDigit(ch)) {
            while (i + n < text.size() && isDigit(text[i + n])) ++n;
        } else if (isLetter(ch)) {
            while (i + n < text.size() && (isLetter(text[i + n]) || isDigit(text[i + n]))) ++n;
        }
        std::string_view word(text.data() + i, n);
        i += n;
        // Identifiers must end by column 73, numbers by 75, other characters by 78. At column 70 a
        // name of 5 letters would reach 75 and moves to the next line, while a comma still fits. A
        // word longer than the limit is written whole on its own line.
        int limit = isLetter(ch) ? 73 : (isDigit(ch) ? 75 : 78);
        if (breaks && ch != '\n' && ch != ' ' && s.wrapCol + static_cast<int>(n) > limit) {
            writeListing(s, "\n");
            s.wrapCol = 0;
        }
        if (s.wrapCol == 0 && s.wrapIndent > 0) {
            writeListing(s, std::string(static_cast<std::size_t>(s.wrapIndent), ' '));
            s.wrapCol += s.wrapIndent;
        }
        // The blank itself is dropped, the line break standing in its place.
        if (breaks && s.wrapCol > 64 && ch == ' ') {
            writeListing(s, "\n");
            s.wrapCol = 0;
        } else {
            writeListing(s, word);
            s.wrapCol += static_cast<int>(n);
            if (!s.wrapStarted) {
                if (ch == ' ' || ch == '\0') {
                    // Blanks before the first other character set the indent, up to 20: "   IN =
                    // {" gives 3, and its continuation lines start after 3 blanks.
                    if (s.wrapIndent < 20) ++s.wrapIndent;
                } else {
                    s.wrapStarted = true;
                }
            }
        }
        // Only a line break in the text ends the logical line. Breaks inserted above reset the
        // column alone, so the indent stays for the next continuation.
        if (ch == '\n') {
            s.wrapCol = 0;
            s.wrapIndent = 0;
            s.wrapStarted = false;
        }
    }
}

int elementSize(const PanState& s, int name) { return Type_size(s.m.nameType[static_cast<std::size_t>(name)]); }

// Listing and pragma text of one construct.
class ConstructLister {
public:
    ConstructLister(PanState& s, int type, int region) : s_(s), type_(type), region_(region) {
        loop_ = Pan_isLoopRegion(s, region);
        if (loop_) loopVariable_ = s.m.doLoops[static_cast<std::size_t>(region)].variable;
    }

    void list(const Row& in, const Row& out);

private:
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    void both(const std::string& text) {
        Pan_listf(s_, "%s", text.c_str());
        Pan_textAppend(s_, text);
    }
    void count(int k, int j);
    void item(int k, int slot, int textCount, int listCount);
    void overlap(const SubscriptDescriptor& d, long count, int array, int dimension, bool last, bool apart, bool single,
                 const std::string& subscript);
    void inductions();
    void reductions();
    void pragmaSection(int j, int& textCount, int& listCount);
    void pragmaChar(const std::string& text, std::size_t i);
    // A user pragma's IN or OUT items, in both outputs.
    void pragmaSectionItems(const std::string& text, int j, int& textCount, int& listCount);
    // A user pragma's inductions or reductions, in both outputs.
    void pragmaLoopItems(const std::string& text, const char* listingHead, bool reductions, int& entries);

public:
    void estimations();

private:
    std::int64_t iterations() const {
        return loop_ ? s_.m.regions[static_cast<std::size_t>(region_)].numIters : 0;
    }

    PanState& s_;
    int type_;
    int region_;
    bool loop_ = false;
    int loopVariable_ = -1;
};

// Adds one name's transfer to the byte totals that estimations() uses. A negative count means
// elements moved per iteration: it is scaled to one worker's iterations and keeps its sign, so an
// OUT amount goes to bytesOutIter. With -3, 100 iterations and 4 workers that is -3*25 = -75
// elements, 600 bytes at size 8.
void ConstructLister::count(int k, int j) {
    std::int64_t c = Pan_sectionCount(s_, k, region_, j);
    if (loop_ && c < 0) {
        // At least 1, so that a run without workers does not divide by zero.
        std::int64_t divisor = s_.opt.workers < 1 ? 1 : s_.opt.workers;
        c *= iterations() / divisor;
    }
    std::int64_t e = elementSize(s_, k);
    std::int64_t magnitude = c < 0 ? -c : c;
    s_.bytesAll += magnitude * e;
    if (j == 0) {
        if (c < 0) s_.bytesOutIter += magnitude * e;
        else s_.bytesOut += c * e;
    }
}

// Called for the dimensions of an OUT array in order. The two flags in PanState gather what the
// dimensions show, and only the last dimension writes a mark for a failed or undecided overlap,
// then resets them for the next array. A dimension that follows the loop variable writes its own
// width at once.
void ConstructLister::overlap(const SubscriptDescriptor& d, long count, int array, int dimension, bool last,
                              bool apart, bool single, const std::string& subscript) {
    ModuleTables& m = s_.m;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(region_)];
    int I = loop.variable;
    auto isInduction = [&](std::int32_t kind) {
        return boundIsName(kind) && Pan_recKind(s_, region_, kind) >= kRecurrenceFormKind;
    };
    if (count < 0) s_.listOverlapUndecided = false;
    if (d.lowVar == I && d.upVar == I) {
        s_.listOverlapUndecided = false;
        // Parts that write separate elements have no overlap, so the width is not computed for
        // them.
        std::int64_t ov = apart ? 0 : Pan_overlapWidth(d, loop.record.step());
        if (ov > 0) both("| " + std::to_string(ov));
    } else if (isInduction(d.lowVar) || isInduction(d.upVar)) {
        s_.listOverlapUndecided = false;
    } else if (count > 0 && Pan_recKind(s_, region_, array) < kRecurrenceFormKind && Pan_boundDependsOnOutput(s_, d, I)) {
        // The section's bounds depend on values the construct itself changes, so no overlap can be
        // stated for the array.
        s_.listOverlapFailed = true;
        s_.listOverlapUndecided = false;
    }
    if (!last) return;
    // Failure is tested first: one failed dimension decides for the whole array, even if another
    // one settled the question.
    if (s_.listOverlapFailed) {
        Pan_notef(s_, "NOTE:   *** Unable to construct overlaps for array '%s' ***\n", Name_text(array));
        both("| * ");
    } else if (s_.listOverlapUndecided) {
        // The mark follows a range, so a single subscript is written a second time as its upper
        // end: 5 becomes "5: 5| ".
        if (single) both(": " + subscript);
        const ArrayBounds& b = m.arrayBounds[array];
        const ArrayDimension* bounds = static_cast<std::size_t>(dimension) < b.size() ? &b[static_cast<std::size_t>(dimension)] : nullptr;
        std::int64_t dl = bounds != nullptr ? bounds->lower : notConstant;
        std::int64_t du = bounds != nullptr ? bounds->upper : notConstant;
        // A bound of 0 is handled like an unknown one and printed from its text rather than
        // computed.
        auto open = [](std::int64_t v) { return v == 0 || v == notConstant; };
        std::string extent;
        if (!open(dl) && !open(du)) {
            // The full extent serves as the overlap. Bounds 1 and 10 give "10"; upper N with lower
            // 1 gives "N+1-1"; upper 10 with lower M gives "11-(M)".
            extent = std::to_string(du - dl + 1);
        } else {
            std::string upper = bounds != nullptr ? upperBoundText(*bounds) : "";
            std::string lower = bounds != nullptr ? lowerBoundText(*bounds) : "";
            extent = open(du) ? upper + "+1" : std::to_string(du + 1);
            extent += open(dl) ? "-(" + lower + ")" : "-" + std::to_string(dl);
        }
        both("| " + extent);
    }
    s_.listOverlapFailed = false;
    s_.listOverlapUndecided = true;
}

void ConstructLister::item(int k, int slot, int textCount, int listCount) {
    FlagVector& written = s_.listWritten[slot];
    if (written[static_cast<std::size_t>(k)]) return;
    // Names with a recurrence kind above recNone are left unmarked and may be listed again in the
    // same slot.
    written[static_cast<std::size_t>(k)] = Pan_recKind(s_, region_, k) > recNone ? 0 : 1;
    if (textCount != 0) Pan_textAppend(s_, ", ");
    if (listCount != 0) Pan_listf(s_, ", ");
    if (!Pan_isArray(s_, k) || Pan_ndims(s_, k) <= 0) {
        both(Name_text(k));
        return;
    }
    ModuleTables& m = s_.m;
    int direction = (slot == 0 || slot == 2) ? 0 : 1;
    long ne = Pan_sectionCount(s_, k, region_, direction);
    // The region's entry is dereferenced without a test; Pan_describeConstruct creates it before
    // the listing starts.
    auto& table = m.regionSets[static_cast<std::size_t>(region_)]->slot[direction];
    Descriptors& desc = table[k];
    std::string name = Pan_storedName(s_, k);
    both(name + "(");
    // Counts the dimensions that move with the loop, by its variable or by a name with a
    // recurrence. The range test further down accepts a lower bound on the loop variable only when
    // this is exactly 1.
    int mcount = 0;
    std::int32_t step = loop_ ? m.doLoops[static_cast<std::size_t>(region_)].record.step() : 0;
    if (loop_)
        for (const SubscriptDescriptor& d : desc)
            if (d.lowVar == loopVariable_ || d.upVar == loopVariable_ ||
                (boundIsName(d.lowVar) && Pan_recKind(s_, region_, d.lowVar) != recUntouched))
                ++mcount;
    bool apart = loop_ && Pan_partsWriteApart(desc, loopVariable_);
    for (std::size_t j = 0; j < desc.size(); ++j) {
        SubscriptDescriptor& d = desc[j];
        bool last = j + 1 == desc.size();
        if (j > 0) both(", ");
        bool single = false;
        std::string subscript;
        // A subscript running on an induction variable is given by the part's own bounds,
        // V_zarn_low and V_zarn_up, instead of by the descriptor's bounds.
        if (loop_ && d.lowVar >= s_.G() && d.lowVar < s_.T() && Pan_recKind(s_, region_, d.lowVar) >= kRecurrenceFormKind) {
            int V = d.lowVar;
            int kind = Pan_recKind(s_, region_, V);
            std::string buffer;
            auto texts = m.recText[static_cast<std::size_t>(region_)].find(V);
            const std::string* parens =
                Pan_lastParens(texts != m.recText[static_cast<std::size_t>(region_)].end() ? &texts->second : nullptr, buffer);
            std::string X = parens != nullptr ? *parens : "";
            std::string vt = Name_text(V);
            std::string low = vt + "_zarn_low";
            // An induction of kind recInductionRead has its low bound moved by one increment: for
            // K and 2 this prints "K_zarn_low + (2): K_zarn_up: 2". An increment that already
            // begins with '+' is appended as it is.
            if (kind == recInductionRead) low += !X.empty() && X[0] == '+' ? " " + X : " + (" + X + ")";
            if (d.lowOff != 0) low += formatted(" %+d", d.lowOff);
            low += ": ";
            std::string up = vt + "_zarn_up";
            if (kind == recInductionCarried) {
                // The last element written lies one increment below the
                // value after the part: "- (-1)" for a step down.
                if (!X.empty() && (X[0] == '-' || X[0] == '+')) up += " - (" + X + ")";
                else up += " - " + X;
            }
            if (d.lowOff != 0) up += formatted(" %+d", d.lowOff);
            // An increment of 1 is the default stride and is not printed.
            if (X != "1") up += ": " + X;
            both(low);
            both(up);
        } else if (d.lowVar == d.upVar && d.lowOff == d.upOff && (d.lowVar == boundConstant || boundIsName(d.lowVar))) {
            // Both ends coincide, so one subscript is enough. It is kept for overlap(), which may
            // have to repeat it as a range.
            single = true;
            subscript = Pan_boundText(s_, d, k, 0, static_cast<int>(j), -1);
            both(subscript);
        } else {
            // Pan_boundText gets 1 instead of -1 only for a dimension that follows the loop
            // variable, in a loop of step 1 or -1, where stride and step have the same sign and
            // the ends differ. A range I-1 to I+1 with stride 1 qualifies at step 1, but not at
            // step 2.
            bool flag = loop_ && ((mcount == 1 && d.lowVar == loopVariable_) || d.upVar == loopVariable_) &&
                        static_cast<std::int64_t>(d.stride) * step > 0 && d.lowOff != d.upOff && (step == 1 || step == -1);
            int f = flag ? 1 : -1;
            std::string low = Pan_boundText(s_, d, k, 0, static_cast<int>(j), f);
            std::string up = Pan_boundText(s_, d, k, 1, static_cast<int>(j), f);
            both(low + ": " + up);
            if (!(d.loopRef == 0 && d.stride == 1)) both(": " + Pan_boundText(s_, d, k, 2, static_cast<int>(j), f));
        }
        // Called before the closing parenthesis, as the overlap mark belongs to the subscript just
        // written.
        if (slot == 0 && loop_) overlap(d, ne, k, static_cast<int>(j), last, apart, single, subscript);
    }
    both(")");
}

namespace {
// Low byte first; four FF bytes give -1. The word is built unsigned, so the shift into the top bit
// is well defined. Callers must make sure that four bytes remain.
std::int32_t wordAt(const std::string& text, std::size_t at) {
    std::uint32_t u = 0;
    for (int b = 0; b < 4; ++b)
        u |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(b)])) << (8 * b);
    return static_cast<std::int32_t>(u);
}
bool identifierChar(char c) { return isLetter(c) || isDigit(c); }
}  // namespace

// One character of a pragma's encoded text: an overlap mark as "| ", other
// control bytes as nothing, an isolated "$" as the loop variable.
void ConstructLister::pragmaChar(const std::string& text, std::size_t i) {
    char c = text[i];
    // A '$' touching a letter, digit, '_' or other '$' is part of a name and stays. So does one at
    // the very end of the text, since a following character is required.
    bool isolated = (i == 0 || !identifierChar(text[i - 1])) && i + 1 < text.size() && !identifierChar(text[i + 1]);
    if (c == kDesOverlapOpen) both("| ");
    else if (static_cast<unsigned char>(c) < 32) return;
    else if (c == kDesLoopVariable && loop_ && isolated) both(Name_text(loopVariable_));
    else both(std::string(1, c));
}

void ConstructLister::pragmaSectionItems(const std::string& text, int j, int& textCount, int& listCount) {
    bool inRange = false;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // A head is taken only when all of its 21 bytes are there, which also covers the word read
        // from it.
        if (c == 4 && i + 21 <= text.size()) {
            std::int32_t name = wordAt(text, i + 1);
            // The name comes from encoded text, so its index is checked before any table is read;
            // outside the range it counts as no bytes.
            std::int64_t count = name >= 0 && name < s_.T() ? Pan_sectionCount(s_, name, region_, j) : 0;
            if (count < 0) count = -count;
            std::int64_t e = name >= 0 && name < s_.T() ? elementSize(s_, name) : 0;
            s_.bytesAll += count * e;
            if (j == 0) s_.bytesOut += count * e;
            if (listCount != 0) Pan_listf(s_, ", ");
            if (textCount != 0) Pan_textAppend(s_, ", ");
            ++listCount;
            ++textCount;
            inRange = false;
            i += 21;
            continue;
        }
        ++i;
        if (c == 0x11) {
            inRange = true;
        } else if (c == 0x10) {
            inRange = false;
        } else if (c == '\t') {
            // A tab separates the ends of a range or two subscripts, depending on the marks before
            // it. A( 0x11 1 tab N 0x10 tab 3 ) prints as A(1: N, 3).
            both(inRange ? ": " : ", ");
        } else {
            pragmaChar(text, i - 1);
        }
    }
}

// Unlike for IN and OUT items, element count and size are read from the head itself. entries goes
// on from the names already listed, so the heading is written only if none came before.
void ConstructLister::pragmaLoopItems(const std::string& text, const char* listingHead, bool reductions, int& entries) {
    std::size_t i = 0;
    int nuls = 0;
    // Only the NULs between an item's texts print a separator, two for a reduction and one for an
    // induction. "S", "S=S+#" and "#=0", each ended by NUL, print as "S , S=S+# , #=0", the last
    // NUL giving nothing.
    const int separatedTexts = reductions ? 2 : 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == 4 && i + 21 <= text.size()) {
            std::int64_t ne = wordAt(text, i + 5);
            std::int64_t esize = wordAt(text, i + 13);
            if (ne < 0) ne = -ne;
            s_.bytesAll += ne * esize;
            s_.bytesOut += ne * esize;
            if (entries == 0) {
                Pan_listf(s_, "%s", listingHead);
                Pan_textAppend(s_, reductions ? "REDUC = {(" : "INDUC = {(");
            } else {
                both(") , (");
            }
            ++entries;
            nuls = 0;
            i += 21;
            continue;
        }
        ++i;
        if (c == 0) {
            if (nuls < separatedTexts) both(" , ");
            ++nuls;
        } else if (c == '\t') {
            // Past the first NUL of a reduction the tabs only mark whole arrays, as in
            // "A\t=A\t+#\t", and are dropped.
            if (!reductions || nuls == 0) both(": ");
        } else {
            pragmaChar(text, i - 1);
        }
    }
}

void ConstructLister::inductions() {
    ModuleTables& m = s_.m;
    int entries = 0;
    bool user = s_.userConstruct;
    if (!(user && s_.prag.given[3])) {
        for (int k = s_.G(); k < s_.T(); ++k) {
            if (Pan_recKind(s_, region_, k) < kRecurrenceFormKind) continue;
            if (entries == 0) {
                Pan_listf(s_, "\n   INDUC = {(");
                Pan_textAppend(s_, "INDUC = {(");
            } else {
                both("), (");
            }
            ++entries;
            both(Name_text(k));
            auto it = m.recText[static_cast<std::size_t>(region_)].find(k);
            std::string inc = it != m.recText[static_cast<std::size_t>(region_)].end() ? it->second : "";
            Pan_listf(s_, ", %s", inc.c_str());
            Pan_textAppend(s_, ", " + inc);
        }
    }
    if (user && !s_.prag.texts[3].empty()) pragmaLoopItems(s_.prag.texts[3], "\n   INDUC = {(", false, entries);
    if (entries > 0) {
        Pan_textAppend(s_, ")}   ");
        Pan_listf(s_, ")}\n");
    }
    // Each induction costs two assignments, one for its low and one for its up value.
    s_.flowOverhead += 2.0 * entries * Profile_params().ASG_CON;
    if (desSharesIterations(type_) && s_.opt.workers > 1) s_.flowOverhead *= static_cast<double>(iterations() / s_.opt.workers);
}

// Lists kinds from recNone up to, but not including, the induction kinds. The bytes are counted
// for all of them, but the update and neutral texts are printed only for sums and products: S with
// + gives "S=S+#" and "#=0".
void ConstructLister::reductions() {
    ModuleTables& m = s_.m;
    int entries = 0;
    bool user = s_.userConstruct;
    if (!(user && s_.prag.given[2])) {
        for (int k = 4; k < s_.T(); ++k) {
            int kind = Pan_recKind(s_, region_, k);
            if (kind < recNone || kind >= kRecurrenceFormKind) continue;
            if (entries == 0) {
                Pan_listf(s_, "\n   REDUC= {(");
                Pan_textAppend(s_, "REDUC = {(");
            } else {
                both(") , (");
            }
            ++entries;
            std::int64_t c = Pan_sectionCount(s_, k, region_, 0);
            if (c < 0) c = -c;
            s_.bytesAll += c * elementSize(s_, k);
            s_.bytesOut += c * elementSize(s_, k);
            if (kind != recAdditive && kind != recProduct) continue;
            std::string S = Pan_storedName(s_, k);
            if (Pan_isArray(s_, k)) {
                item(k, 2, 0, 0);
            } else {
                Pan_listf(s_, "%s", S.c_str());
                Pan_textAppend(s_, S);
            }
            const char* op = kind == recAdditive ? "+" : "*";
            std::string neutral = Pan_typedConst(kind == recAdditive ? "0" : "1", m.nameType[static_cast<std::size_t>(k)]);
            Pan_textAppend(s_, ", " + S + "=" + S + op + "#, #=" + neutral);
            Pan_listf(s_, ", %s=%s%s#,", S.c_str(), S.c_str(), op);
            Pan_listf(s_, " #=%s", neutral.c_str());
        }
    }
    if (user && !s_.prag.texts[2].empty()) pragmaLoopItems(s_.prag.texts[2], "\n   REDUC = {(", true, entries);
    if (entries > 0) {
        Pan_listf(s_, ")}\n");
        Pan_textAppend(s_, ")}   ");
    }
    s_.flowOverhead += static_cast<double>(entries) * Profile_params().ASG_CON;
    if (desSharesIterations(type_) && s_.opt.workers > 1) s_.flowOverhead *= static_cast<double>(iterations() / s_.opt.workers);
}

// Turns the byte and overhead totals into times, so it must run after list() has filled them. Both
// overheads leave here in seconds per iteration, and a construct that is not a loop stops after
// them. The worker count must not be zero, as it is an integer divisor below.
void ConstructLister::estimations() {
    const ProfileParams& p = Profile_params();
    double ticks = p.TICKS_PER_SECOND;
    // A loop is rated by the times of its region, anything else by those of the statement.
    const TimesRecord& R = desSharesIterations(type_) && loop_ ? s_.m.regions[static_cast<std::size_t>(region_)] : s_.statTime;
    int w = s_.opt.workers;
    Pan_listf(s_, "\nESTIMATIONS:");
    Pan_listf(s_, "\n   Execution time: ");
    double T = R.time / ticks;
    // Times of a statement run to microseconds and below: six significant
    // digits, not six decimals, which would print most of them as zero.
    Pan_listf(s_, "%.6g seconds", T);
    Pan_listf(s_, "  repeated %.1lf times", R.numReps);
    float P = static_cast<float>(T / s_.programTime * 100 * R.numReps);
    // The range test also leaves out an infinite or NaN share, as a program time of zero would
    // give.
    if (P >= 0 && P <= 100) Pan_listf(s_, "  (%4.1f%%)", static_cast<double>(P));
    bool isLoop = desSharesIterations(type_);
    std::int64_t n = isLoop ? R.numIters : 0;
    std::int64_t c = 1;
    // Iterations per worker, rounded up: 10 iterations on 4 workers give (10+3)/4 = 3. The next
    // line keeps the divisor at 1 or more when the loop has no iterations.
    if (isLoop && w > 1) c = (n + w - 1) / w;
    if (c < 1) c = 1;
    if (s_.bytesAll < 0) s_.bytesAll = 0;
    if (s_.bytesOut < 0) s_.bytesOut = 0;
    if (s_.bytesOutIter < 0) s_.bytesOutIter = 0;
    s_.flowOverhead = (s_.flowOverhead + Pan_netTime(static_cast<long>(s_.bytesAll))) / static_cast<double>(c) / ticks;
    // The whole part of log2(2w+1), the number of steps charged for the exchange: 4 workers give
    // log2(9) = 3.17, so 3.
    int d = static_cast<int>(std::log(2.0 * w + 1) / std::log(2.0));
    s_.dynamicOverhead = (Pan_netTime(static_cast<long>(s_.bytesOut + s_.bytesOutIter)) +
                          Pan_netTime(static_cast<long>(w * s_.bytesOutIter + s_.bytesOut)) * d / w) /
                         static_cast<double>(c) / ticks;
    if (!isLoop) return;
    Pan_listf(s_, "\n   Flow overhead time   :  %.6g (seconds)", s_.flowOverhead);
    Pan_listf(s_, "\n   Dynamic overhead time:  %.6g (seconds)", s_.dynamicOverhead);
    double t = R.time;
    double seq = t * static_cast<double>(n);
    double k = static_cast<double>((n + w - 1) / w);
    // Time in ticks of the worker with the most iterations, each charged the overhead w times.
    // With 100 iterations of 50 ticks, 4 workers and an overhead of 5 ticks this is 25*(50+20) =
    // 1750 against 5000 in sequence, a speedup of about 2.86.
    double parFlow = k * (t + s_.flowOverhead * ticks * w);
    double parDyn = k * (t + s_.dynamicOverhead * ticks * w);
    Pan_listf(s_, "\n   Estimated number of iterations : %d", static_cast<int>(n));
    const DoLoop& loop = s_.m.doLoops[static_cast<std::size_t>(region_)];
    if (loop.record.start() == notConstant || loop.record.end() == notConstant)
        Pan_listf(s_, "\nNOTE:   Efficiency of DO loop depends on boundary values");
    // One worker has nothing to be compared with, and a parallel time of zero would be divided by
    // below.
    if (w <= 1 || parFlow <= 0) return;
    // The thresholds are half the workers, their square root, and 1. For 16 workers these are 8, 4
    // and 1, so a speedup of 5 is medium. A speedup above half the workers that fails the overhead
    // test falls through to the next threshold.
    auto rating = [&](double speedup, double overhead) {
        if (speedup > w / 2.0 && t > overhead) return "HIGH EFFICIENT";
        if (speedup > std::sqrt(static_cast<double>(w))) return "MEDIUM EFFICIENT";
        if (speedup > 1) return "LOW EFFICIENT";
        return "INEFFICIENT";
    };
    auto gain = [&](double parallel) {
        // The time saved in one pass of the loop as a percentage of the program's time; the next
        // line multiplies it by the number of passes, numReps over n.
        double g = (seq - parallel) / ticks / s_.programTime * 100;
        if (n != 0) g *= R.numReps / static_cast<double>(n);
        return g;
    };
    double sFlow = seq / parFlow, sDyn = seq / parDyn;
    Pan_listf(s_, "\n   Dataflow speedup:%.5lf times with %d processors", sFlow, w + 1);
    Pan_listf(s_, "   (%.4lf%%)", gain(parFlow));
    Pan_listf(s_, "\n   Dataflow parallelization is estimated as: %s", rating(sFlow, s_.flowOverhead));
    Pan_listf(s_, "\n   Dynamic speedup:%.5lf times with %d processors", sDyn, w + 1);
    Pan_listf(s_, "   (%.4lf%%)", gain(parDyn));
    Pan_listf(s_, "\n   Dynamic parallelization is estimated as: %s", rating(sDyn, s_.dynamicOverhead));
}

void ConstructLister::list(const Row& in, const Row& out) {
    ModuleTables& m = s_.m;
    int G = s_.G(), T = s_.T(), R = s_.R();
    bool user = s_.userConstruct;
    if (s_.prag.pardoText && !s_.prag.pardoText->empty()) Pan_textAppend(s_, "(" + *s_.prag.pardoText + ") ");
    if (desSharesIterations(type_)) {
        Pan_textAppend(s_, "REPEATED(" + std::to_string(iterations()) + ") ");
        inductions();
    }
    for (int j : {1, 0}) {
        const Row& row = j == 1 ? in : out;
        int textCount = 0, listCount = 0;
        Pan_textAppend(s_, j == 1 ? "IN = {" : "OUT = {");
        if (j == 0) {
            for (int k : {0, 1, T - 1}) {
                if (!rowHas(row, k)) continue;
                if (textCount != 0) Pan_textAppend(s_, ", ");
                Pan_textAppend(s_, Name_text(k));
                ++textCount;
            }
        }
        for (int pass : {0, 1}) {
            for (int k = 2; k < G; ++k) {
                if (!rowHas(row, k)) continue;
                bool module = s_.isModule[static_cast<std::size_t>(k)];
                bool stored = s_.globalLength[static_cast<std::size_t>(k)] > 0;
                // Pass 0 takes COMMON blocks and other stored globals that are not modules, pass 1
                // modules with saved storage, shown in angle brackets.
                bool wanted = pass == 0 ? (s_.isCommon[static_cast<std::size_t>(k)] || (!module && stored)) : (module && stored);
                if (!wanted) continue;
                count(k, j);
                if (listCount == 0) {
                    if (pass == 0) Pan_listf(s_, j == 1 ? "\n   USED COMMON BLOCKS: " : "\n   MODIFIED COMMON BLOCKS: ");
                    else Pan_listf(s_, j == 1 ? "\n   USED SAVE IN FUNCTIONS: " : "\n   MODIFIED SAVE IN FUNCTIONS: ");
                } else {
                    Pan_listf(s_, ", ");
                }
                ++listCount;
                if (textCount != 0) Pan_textAppend(s_, ", ");
                ++textCount;
                if (pass == 0) {
                    Pan_listf(s_, "%s", Name_text(k));
                    Pan_textAppend(s_, Name_text(k));
                } else {
                    Pan_listf(s_, "<%s>", Name_text(k));
                    Pan_textAppend(s_, std::string("<") + Name_text(k) + ">");
                }
            }
            listCount = 0;
        }
        Pan_listf(s_, j == 1 ? "\n   IN = {" : "\n   OUT = {");
        listCount = 0;
        if (!(user && s_.prag.given[j])) {
            auto passes = [&](int k) {
                int rec = Pan_recKind(s_, region_, k);
                return region_ == R || rec == recUntouched || (j == 1 && rec <= recReadFirst);
            };
            for (int k = G; k < T - 1; ++k) {
                if (Pan_isArray(s_, k) || !rowHas(row, k)) continue;
                // Counted before the test, so a name left out here because of its recurrence still
                // adds to the bytes.
                count(k, j);
                if (!passes(k)) continue;
                item(k, j, textCount, listCount);
                ++textCount;
                ++listCount;
            }
            for (int k = G; k < T - 1; ++k) {
                if (!Pan_isArray(s_, k) || !rowHas(row, k)) continue;
                count(k, j);
                if (!passes(k)) continue;
                auto& entry = m.regionSets[static_cast<std::size_t>(region_)];
                // Without an entry this is an empty iterator of the right type; the test on entry
                // comes first, so it is not compared.
                auto it = entry ? entry->slot[j].find(k) : decltype(entry->slot[j].find(k)){};
                if (entry && it != entry->slot[j].end()) {
                    for (int n : Pan_loopControlNames(s_, it->second, row)) {
                        item(n, j, textCount, listCount);
                        // The counters rise even if item() skipped the name; they are only asked
                        // whether they are zero.
                        ++textCount;
                        ++listCount;
                    }
                }
                item(k, j, textCount, listCount);
                ++textCount;
                ++listCount;
            }
        }
        if (user && !s_.prag.texts[j].empty()) pragmaSectionItems(s_.prag.texts[j], j, textCount, listCount);
        Pan_listf(s_, "}");
        Pan_textAppend(s_, "}  ");
    }
    reductions();
}

}  // namespace

namespace {

// Returns the length of the piece before wrapping, without added breaks and indents, or -1 when
// the listing is off.
int listPiece(PanState& s, bool breaks, const char* format, va_list args) {
    if (!s.opt.listing) return -1;
    std::string piece = formattedV(format, args);
    listingWrap(s, piece, breaks);
    return static_cast<int>(piece.size());
}

}  // namespace

int Pan_listf(PanState& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = listPiece(s, true, format, args);
    va_end(args);
    return n;
}

// Like Pan_listf but without breaks, for text that must stay on one line; the column is still
// tracked for what follows.
int Pan_listLine(PanState& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = listPiece(s, false, format, args);
    va_end(args);
    return n;
}

// Notes gather in pragNote and reach the output only through Pan_writeNote. Returns -1 and formats
// nothing unless opt.full is on.
int Pan_notef(PanState& s, const char* format, ...) {
    if (!s.opt.full) return -1;
    va_list args;
    va_start(args, format);
    std::string piece = formattedV(format, args);
    va_end(args);
    s.pragNote += piece;
    return static_cast<int>(piece.size());
}

// Goes past the wrapping, so the column count does not change; 36 pairs make a rule of 72
// characters.
void Pan_listSeparator(PanState& s) {
    if (s.listing == nullptr) return;
    std::string line = "\n";
    for (int i = 0; i < 36; ++i) line += "- ";
    writeListing(s, line);
}

void Pan_textAppend(PanState& s, const std::string& text) {
    if (s.opt.full) s.pragText += text;
}

void Pan_textAppendChar(PanState& s, char c) {
    if (s.opt.full) s.pragText += c;
}

// pragKey must be set first, as it goes into the record's head. The buffer is cleared so that the
// next construct starts with an empty text.
void Pan_writeText(PanState& s) {
    if (!s.opt.full) return;
    encodePragTextHead(s.txt.buffer, s.pragKey[0], s.pragKey[1], s.pragText);
    s.pragText.clear();
    s.txt.flushIfLarge();
}

void Pan_writeNote(PanState& s) {
    if (!s.opt.full) return;
    // The notes without their last line break.
    std::size_t m = s.pragNote.empty() ? 0 : s.pragNote.size() - 1;
    encodePragTextNotes(s.txt.buffer, std::string_view(s.pragNote).substr(0, m));
    s.pragNote.clear();
    s.txt.flushIfLarge();
}

double Pan_netTime(long bytes) {
    if (!Profile_params().net.empty()) return Profile_netTime(bytes);
    // Without a $NET table the default cost: communication is never free.
    const NetEntry* chosen = &defaultNetTable[0];
    // Takes the last entry whose start size does not exceed the length, so the table must be in
    // ascending order. Lengths below the second start size use the first entry. The cost is a
    // fixed part plus one per byte.
    for (const NetEntry& e : defaultNetTable)
        if (e.startSize <= bytes) chosen = &e;
    return chosen->a + chosen->b * static_cast<double>(bytes);
}

// Resets the totals, then lists the construct if it is of interest. The resets stand before the
// opt.full test, so no construct keeps the amounts of the previous one.
void Pan_listConstruct(PanState& s, int type, int region, std::int32_t statement, Row& in, Row& out, int) {
    bool loopType = desSharesIterations(type);
    s.bytesAll = loopType ? 28 : 4;
    s.bytesOut = 4;
    s.bytesOutIter = 0;
    s.flowOverhead = s.dynamicOverhead = 0;
    s.curConstructType = type;
    if (!s.opt.full) return;
    s.curIn = &in;
    s.curOut = &out;
    s.curRegion = region;
    s.userConstruct = type == desUserInstruction || type == desUserLoopBody;
    bool listed = s.userConstruct || type == desLoopBody || s.rec.numCalls != 0 || s.rec.type == typeDo ||
                  s.rec.type == pragmaPardo || s.rec.type == pragmaSeqdo;
    if (!listed) return;
    // Indexed by the construct type, so the order must match the values of the des constants.
    static const char* const words[] = {"INSTRUCTION", "\nDO LOOP BODY", "USER PARELLELIZED INSTRUCTION",
                                        "\nUSER PARELLELIZED DO LOOP BODY", "\nUSER NON-PARALLEL DO LOOP BODY"};
    if (type == desInstruction || type == desUserInstruction || type == desUserSequentialLoopBody) {
        long line = 0;
        const char* file = Src_locate(s.source, statement, line);
        // Pan_listLine keeps a long file name from being broken in the middle.
        Pan_listLine(s, "\n %s:  %s %ld   %s", file != nullptr ? file : "", kParLineLabel, line, words[type]);
    } else {
        Pan_listf(s, "%s", words[type]);
    }
    s.pragKey[0] = statement;
    s.pragKey[1] = (type == desInstruction || type == desUserInstruction) ? pragTextBlock : pragTextCycle;
    int T = s.T();
    // The marks hold for one construct and are sized for its name table, so they must be reset
    // before the lister uses them.
    for (FlagVector& w : s.listWritten) w.assign(static_cast<std::size_t>(T), 0);
    if (type == desUserInstruction) {
        if (rowHas(out, 0)) Pan_listf(s, "\n  FILE OPERATIONS");
        if (rowHas(out, 1)) Pan_listf(s, "\n  STOP INSTRUCTIONS");
        if (rowHas(out, T - 1)) Pan_listf(s, "\n  GOTOs");
    }
    ConstructLister lister(s, type, region);
    lister.list(in, out);
    Pan_writeText(s);
    // For this key the notes follow their text at once; otherwise they stay in the buffer until a
    // later Pan_writeNote.
    if (s.pragKey[1] == 0) Pan_writeNote(s);
    if (s.opt.listing) {
        Pan_listSeparator(s);
        lister.estimations();
    }
    Pan_listf(s, "\n\n%s\n", std::string(72, '-').c_str());
}

}  // namespace zarn
