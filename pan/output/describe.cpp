// Descriptions of parallel constructs in <n>.des: for every instruction, DO
// loop body or user block the analysis finds, the checks that may make it
// sequential, its listing, and the record the generator reads: the data it
// receives (IN) and sends back (OUT), its inductions and its reductions.
#include <cstdio>
#include <vector>

#include "pan/pan.h"
#include "formats/parallel/des_record.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"

namespace zarn {

namespace {

// Expands the pattern by hand: each %s takes the next argument, or nothing once the list is used
// up, while %c becomes a tab and takes no argument. So "%s%c=" with "A" gives A, a tab and an
// equals sign. Other characters, a lone percent sign included, are copied as they stand.
std::string format(const char* pattern, std::initializer_list<const char*> args) {
    // Every pattern here takes texts only; they are passed in order.
    std::string out;
    auto it = args.begin();
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += it != args.end() ? *it++ : "";
            ++p;
        } else if (p[0] == '%' && p[1] == 'c') {
            out += '\t';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Writes items through `write` and frames them as a section of `tag` that
// is opened before the first item and closed when it has one.
class SectionWriter {
public:
    SectionWriter(PanState& s, std::uint8_t tag) : s_(s), tag_(tag) {}
    // A name already marked in desWritten for this slot is skipped, so callers may offer the same
    // name from several loops. The tag goes out with the first item that is not skipped, which
    // keeps empty sections out of the record. extraText follows its item directly.
    void item(int name, int slot, const std::string* extraText = nullptr) {
        if (s_.desWritten[slot][static_cast<std::size_t>(name)]) return;
        if (!open_) s_.des.buffer.u8(tag_);
        open_ = true;
        Pan_writeDesItem(s_, name, slot);
        if (extraText != nullptr) s_.des.buffer.cstr(*extraText);
    }
    // Callers must close by hand, as no destructor does it. Without an item neither tag nor end
    // byte is written, and resetting open_ makes a second call do nothing.
    void close() {
        if (open_) s_.des.buffer.u8(kDesSectionEnd);
        open_ = false;
    }

private:
    PanState& s_;
    std::uint8_t tag_;
    bool open_ = false;
};

// Writes the inputs the increments need, then the formulas that start each part's inductions,
// first for scalars and then for arrays. The current region must be a DO loop, since its start and
// step texts go into the formulas. Nothing is written for inductions when the lists below stay
// empty.
void writeInductions(PanState& s) {
    ModuleTables& m = s.m;
    int region = s.curRegion, T = s.T();
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(region)];
    std::string I = Name_text(loop.variable);
    const std::string& start = loop.record.startText();
    const std::string& step = loop.record.stepText();
    // Looks up with find, so asking for a name without a recorded increment gives an empty text
    // and adds no entry to the table.
    auto inc = [&](int k) {
        auto& texts = m.recText[static_cast<std::size_t>(region)];
        auto it = texts.find(k);
        return it == texts.end() ? std::string() : it->second;
    };
    std::vector<int> scalars, arrays;
    // Positions 0, 1 and T-1 stand for file operations, STOP and branches, not variables, so loops
    // over real names run from 2 to T-2.
    for (int k = 2; k < T - 1; ++k) {
        if (Pan_recKind(s, region, k) < kRecurrenceFormKind) continue;
        if (Pan_isArray(s, k)) {
            if (k >= 4) arrays.push_back(k);
        } else {
            scalars.push_back(k);
        }
    }
    SectionWriter in(s, kDesIn);
    for (int k : scalars) in.item(k, 1);
    // The increments may read further names; those go into the same IN section, for each recorded
    // set the scalars in pass 0 and the arrays in pass 1. Names in several sets, or already sent
    // as inductions, are dropped by item().
    for (const auto& [name, set] : m.recSet[static_cast<std::size_t>(region)]) {
        for (int pass : {0, 1})
            for (int j = 2; j < T - 1; ++j)
                if (set[static_cast<std::size_t>(j)] && Pan_isArray(s, j) == (pass == 1)) in.item(j, 1);
    }
    in.close();
    SectionWriter induction(s, kDesInductions);
    for (int k : scalars) {
        std::string V = Name_text(k);
        // The low value skips the iterations before the share, the up value adds those of the
        // share itself. With start 1, step 1, increment 2 and a share of 4 to 6: low is
        // V+max(0,3/1)*2 = V+6, and up is low+max(0,(6-4+1)/1)*2 = V+12. max(0,...) keeps an empty
        // range from moving the value backwards.
        std::string text = format("%s_zarn_low=%s_zarn+max(0,(%s_ZARN_LOW-(%s))/(%s))*(%s)\n",
                                  {V.c_str(), V.c_str(), I.c_str(), start.c_str(), step.c_str(), inc(k).c_str()}) +
                           format("%s_zarn_up=%s_zarn_low+max(0,(%s_ZARN_UP-%s_ZARN_LOW+(%s))/(%s))*(%s)\n",
                                  {V.c_str(), V.c_str(), I.c_str(), I.c_str(), step.c_str(), step.c_str(), inc(k).c_str()});
        induction.item(k, 1, &text);
    }
    induction.close();
    if (arrays.empty()) return;
    SectionWriter arrayIn(s, kDesIn);
    for (int k : arrays) arrayIn.item(k, 1);
    arrayIn.close();
    SectionWriter arrayInduction(s, kDesInductions);
    for (int k : arrays) {
        std::string V = Name_text(k);
        // An array gets one assignment without an up value; the tabs follow the array's name
        // wherever it stands for its elements. With start 1, step 2 and a share from 5, (5-1)/2 =
        // 2 increments are added.
        std::string text = format("%s%c=%s_zarn%c+(%s_ZARN_LOW-(%s))/(%s)*(%s)",
                                  {V.c_str(), V.c_str(), I.c_str(), start.c_str(), step.c_str(), inc(k).c_str()});
        arrayInduction.item(k, 1, &text);
    }
    arrayInduction.close();
}

// Writes each reduction as an item and two texts: the update that merges a partial result, written
// #, and the neutral value # begins with. An additive scalar S gives "S=S+#" and "#=0", a product
// uses * and 1. Array names carry a tab after them.
void writeReductions(PanState& s) {
    ModuleTables& m = s.m;
    int region = s.curRegion, T = s.T();
    bool open = false;
    for (int k = 4; k < T - 1; ++k) {
        int kind = Pan_recKind(s, region, k);
        if (kind == recUntouched) continue;
        // The section opens at the first name with a recurrence, before its kind is examined, so a
        // section can be opened by a name that then adds no texts of its own.
        if (!open) s.des.buffer.u8(kDesReductions);
        open = true;
        if (kind != recAdditive && kind != recProduct) continue;
        // The two texts belong to the item just before them, so they must be left out when the
        // item itself was not written.
        if (!Pan_writeDesItem(s, k, 2)) continue;
        std::string S = Pan_storedName(s, k);
        bool array = Pan_isArray(s, k);
        const char* op = kind == recAdditive ? "+" : "*";
        std::string update = array ? S + "\t=" + S + "\t" + op + "#\t" : S + "=" + S + op + "#";
        std::string neutral = Pan_typedConst(kind == recAdditive ? "0" : "1", m.nameType[static_cast<std::size_t>(k)]);
        s.des.buffer.cstr(update);
        s.des.buffer.cstr(array ? "#\t=" + neutral : "#=" + neutral);
    }
    if (open) s.des.buffer.u8(kDesReductionsEnd);
}

// The pragma's induction section, each item's increment replaced by the
// formulas of the share bounds.
void writeUserInductions(PanState& s) {
    // The text is a run of items, each a fixed-size head beginning with kDesItem, a NUL-ended text
    // and a NUL-ended increment. Head and first text are copied; the increment is replaced.
    const std::string& text = s.prag.texts[3];
    int region = s.curRegion;
    std::string I, start, step;
    if (Pan_isLoopRegion(s, region)) {
        const DoLoop& loop = s.m.doLoops[static_cast<std::size_t>(region)];
        I = Name_text(loop.variable);
        start = loop.record.startText();
        step = loop.record.stepText();
    }
    ByteWriter& out = s.des.buffer;
    std::size_t pos = 0;
    auto need = [&](std::size_t n) {
        // The second test catches a position past the end, where the unsigned subtraction wraps to
        // a large number and passes the first test.
        if (text.size() - pos < n || pos > text.size()) Pan_fatal(s, systemInternal);
    };
    while (pos < text.size() && text[pos] == kDesItem) {
        need(kDesItemHeadSize);
        std::int32_t V = 0;
        // The name's index is stored low byte first: 2C 01 00 00 is 44 + 256 = 300. Going through
        // uint8_t stops a byte above 127 from being sign-extended over the higher bytes.
        for (int i = 0; i < 4; ++i) V |= static_cast<std::int32_t>(static_cast<std::uint8_t>(text[pos + 1 + static_cast<std::size_t>(i)])) << (8 * i);
        out.bytes(std::string_view(text).substr(pos, kDesItemHeadSize));
        pos += kDesItemHeadSize;
        std::size_t nul = text.find('\0', pos);
        if (nul == std::string::npos) Pan_fatal(s, systemInternal);
        out.bytes(std::string_view(text).substr(pos, nul + 1 - pos));
        pos = nul + 1;
        std::size_t end = text.find('\0', pos);
        if (end == std::string::npos) Pan_fatal(s, systemInternal);
        std::string inc = text.substr(pos, end - pos);
        pos = end + 1;
        // An index outside the name table gives an empty name instead of a read past its end.
        std::string name = V >= 0 && V < s.T() ? Name_text(V) : "";
        out.bytes(format("%s_ZARN_LOW=%s_ZARN+max(0,(%s_ZARN_LOW-(%s))/(%s))*(%s)\n",
                         {name.c_str(), name.c_str(), I.c_str(), start.c_str(), step.c_str(), inc.c_str()}));
        out.bytes(format("%s_zarn_up=%s_zarn_low+max(0,(%s_ZARN_UP-%s_ZARN_LOW+(%s))/(%s))*(%s)\n",
                         {name.c_str(), name.c_str(), I.c_str(), I.c_str(), step.c_str(), step.c_str(), inc.c_str()}));
        // The two formulas form a single text, and bytes() is given them without a terminator, so
        // the NUL is added here once for both.
        out.u8(0);
    }
}

void writePragmaSection(PanState& s, int section) {
    s.des.buffer.u8(kDesSectionTag[section]);
    if (!s.prag.texts[section].empty()) {
        if (section == 3) writeUserInductions(s);
        else s.des.buffer.bytes(s.prag.texts[section]);
    }
    s.des.buffer.u8(section == 2 ? kDesReductionsEnd : kDesSectionEnd);
}

// The scalars that the pragma's IN and OUT ranges and its REDUC ranges and
// operands name, other than the loop variable (which each part knows) and
// the pragma's own induction variables (whose start each part is given).
std::vector<int> pragmaFieldScalars(PanState& s, int loopVariable) {
    std::vector<int> names;
    for (int k = 2; k < s.T() - 1; ++k) {
        auto at = static_cast<std::size_t>(k);
        if (k == loopVariable || Pan_isArray(s, k) || s.prag.flagsB[3][at]) continue;
        if (s.prag.flagsA[0][at] || s.prag.flagsA[1][at] || s.prag.flagsA[2][at]) names.push_back(k);
    }
    return names;
}

// An OUT or REDUC range, a REDUC operand or an INDUC increment that names
// a variable the loop writes cannot be honoured: the master evaluates it
// with the value the loop starts from, and a part with the value it has
// when the part ends, so they would move different sections, or start a
// part's induction from the wrong value. Reports each such variable with
// its field; returns whether there was one.
bool refusesChangedFieldNames(PanState& s, int region) {
    // Besides saving the loops, this keeps loopWrites[at] below from indexing an empty table.
    if (s.prag.loopWrites.empty()) return false;
    int loopVariable = Pan_isLoopRegion(s, region) ? s.m.doLoops[static_cast<std::size_t>(region)].variable : -1;
    bool refused = false;
    static constexpr const char* kField[] = {"OUT", "IN", "REDUC", "INDUC"};
    // IN, section 1, is not checked; it stands in kField only because that table is indexed by
    // section number.
    for (int section : {0, 2, 3}) {
        for (int k = 2; k < s.T() - 1; ++k) {
            auto at = static_cast<std::size_t>(k);
            if (k == loopVariable || !s.prag.flagsA[section][at] || !s.prag.loopWrites[at]) continue;
            Pan_diag(s, panPragmaFieldChanged, Name_text(k), kField[section]);
            refused = true;
        }
    }
    return refused;
}

// True when a dimension whose declared bound begins with '*' is used up to that declared end, so
// its extent cannot be computed. For A(10,*) a section reaching the declared upper bound of
// dimension 2 counts, while A(1:10,3) does not. An array without recorded bounds gives false.
bool hasStarredEnd(PanState& s, int k, const Descriptors& desc) {
    auto b = s.m.arrayBounds.find(k);
    if (b == s.m.arrayBounds.end()) return false;
    auto atEnd = [](std::int32_t kind) { return kind == boundDeclaredUp || kind == boundDeclaredStep; };
    for (std::size_t j = 0; j < desc.size() && j < b->second.size(); ++j) {
        bool starred = lowerBoundText(b->second[j]).starts_with('*') || upperBoundText(b->second[j]).starts_with('*');
        if (starred && (atEnd(desc[j].lowVar) || atEnd(desc[j].upVar))) return true;
    }
    return false;
}

}  // namespace

// Works in three stages whose order matters: the rows are trimmed and mode is settled, the
// construct is listed, then its record is encoded from the same rows. Starting from the caller's
// value, mode is set to 3 or gains bit 2 as checks fail; the result is 1 only when it ends as 0.
// Both in and out are changed for the caller.
int Pan_describeConstruct(PanState& s, int type, int region, std::int32_t statement, Row& in, Row& out, int mode) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T(), R = s.R();
    Pan_locate(s, statement);
    s.curConstructType = type;
    auto& entry = m.regionSets[static_cast<std::size_t>(region)];
    if (!entry) entry = std::make_unique<RegionSections>();
    // Gives every array with dimensions in either row its section table now, because the item loop
    // near the end treats a missing one as an internal error.
    for (int slot : {1, 0}) {
        const Row& row = slot == 1 ? in : out;
        for (int k = G; k < T; ++k)
            if (Pan_isArray(s, k) && Pan_ndims(s, k) > 0 && rowHas(row, k) && !entry->slot[slot].count(k))
                Pan_allocSections(s, k, entry->slot[slot]);
    }

    bool user = type == desUserInstruction || type == desUserLoopBody;
    s.userConstruct = user;
    if (user) {
        for (int side : {1, 0}) {
            Row& row = side == 1 ? in : out;
            if (s.prag.given[side]) std::fill(row.begin(), row.end(), 0);
            else
                for (int k = 0; k < T; ++k)
                    if (s.prag.flagsB[side][static_cast<std::size_t>(k)]) rowClear(row, k);
        }
    }
    // A plain statement that is neither a call nor a DO is marked 3 at once, whatever the data
    // says.
    if ((type == desInstruction || type == desUserSequentialLoopBody) && s.rec.numCalls == 0 && s.rec.type != typeDo)
        mode = 3;
    if (user)
        for (int k : {0, 1, T - 1})
            if (s.prag.flagsB[0][static_cast<std::size_t>(k)]) {
                Pan_diag(s, panInhibitingName, Name_text(k));
                mode = 3;
            }
    if (type == desUserLoopBody) {
        // Reported where the pragma stands, as the loop's other findings.
        Pan_locate(s, s.pendingPardo > 0 ? s.pendingPardo : statement);
        if (refusesChangedFieldNames(s, region)) mode = 3;
        Pan_locate(s, statement);
    }
    if (type == desUserInstruction && s.prag.given[3]) {
        Pan_locate(s, s.blockOpen > 0 ? s.blockOpen : statement);
        Pan_diag(s, panFieldWithoutIterations, "INDUC", "DATA");
        Pan_locate(s, statement);
        mode = 3;
    }
    for (int k = G; k < T - 1; ++k) {
        if (Pan_isArray(s, k) || Type_size(m.nameType[static_cast<std::size_t>(k)]) != 0) continue;
        if (rowHas(out, k)) {
            mode = 3;
            if (s.blockOpen != 0) Pan_diag(s, panAsterisk, Name_text(k), "OUT");
        }
        if (rowHas(in, k)) {
            mode |= 2;
            if (s.blockOpen != 0) Pan_diag(s, panAsterisk, Name_text(k), "IN");
        }
    }
    for (int slot : {0, 1}) {
        const Row& row = slot == 0 ? out : in;
        for (int k = G; k < T - 1; ++k) {
            if (!Pan_isArray(s, k) || !rowHas(row, k)) continue;
            auto it = entry->slot[slot].find(k);
            if (it == entry->slot[slot].end() || !hasStarredEnd(s, k, it->second)) continue;
            if (slot == 0) mode = 3;
            else mode |= 2;
            if (s.blockOpen != 0) Pan_diag(s, panAsterisk, Name_text(k), slot == 0 ? "OUT" : "IN");
        }
    }
    // File operations, STOP and branches out of the construct are kept in OUT as pseudo names at
    // positions 0, 1 and T-1.
    bool pseudo[3] = {rowHas(out, 0), rowHas(out, 1), rowHas(out, T - 1)};
    if (pseudo[0] || pseudo[1] || pseudo[2]) {
        if (!s.prag.given[0]) {
            mode = 3;
            if (user) {
                if (pseudo[0]) Pan_diag(s, panInhibitingName, Name_text(0));
                if (pseudo[1]) Pan_diag(s, panInhibitingName, Name_text(1));
                if (pseudo[2]) Pan_diag(s, panInhibitingName, Name_text(T - 1));
            }
        }
        if (type == desUserInstruction) {
            if (pseudo[0]) Pan_diag(s, panFileOperationsInPragma);
            if (pseudo[1]) Pan_diag(s, panStopInPragma);
            if (pseudo[2]) Pan_diag(s, panBranchesInPragma);
        }
    }
    if (s.blockOpen != 0 && s.rec.lab1 != 0) Pan_diag(s, panLabelInPragma);
    // A module whose saved storage is both read and written carries values from one call to the
    // next. Found constructs become sequential for it; in a user's construct it is only reported.
    for (int k = 2; k < G; ++k) {
        if (rowHas(in, k) && rowHas(out, k) && s.isModule[static_cast<std::size_t>(k)] &&
            s.globalLength[static_cast<std::size_t>(k)] > 0) {
            if (user) Pan_diag(s, panSaveInModule, Name_text(k));
            else mode = 3;
        }
    }
    // This has to follow the check above: it removes user modules not in inMln, whose SAVE
    // variables would otherwise go unreported, along with globals of no length.
    for (int k = 2; k < G; ++k) {
        if (s.globalLength[static_cast<std::size_t>(k)] < 1 ||
            (user && s.isModule[static_cast<std::size_t>(k)] && !s.inMln[static_cast<std::size_t>(k)])) {
            rowClear(in, k);
            rowClear(out, k);
        }
    }

    Pan_listConstruct(s, type, region, statement, in, out, mode);
    Progress_put(progressLine, static_cast<long>(statement));

    if (type == desUserLoopBody) Pan_locate(s, s.pendingPardo > 0 ? s.pendingPardo : statement);
    else if (type == desUserInstruction) Pan_locate(s, s.blockOpen > 0 ? s.blockOpen : statement);
    // Pan_listConstruct sets these only when opt.full is on, so they are set again for the
    // encoding below.
    s.curIn = &in;
    s.curOut = &out;
    s.curRegion = region;
    ByteWriter& des = s.des.buffer;
    encodeDesConstructHead(des, statement, mode, type, s.prag.pardoText.value_or(""));
    // The marks hold for one construct. Without the reset, items sent for the previous one would
    // be missing here.
    for (FlagVector& w : s.desWritten) w.assign(static_cast<std::size_t>(T), 0);

    // Set when an array's extent may depend on values known only at run time: it has no section
    // table, or its section reaches a declared bound that is not constant. For A(N) used up to its
    // declared end, N must reach the workers even if the body does not read it.
    bool dynamicBounds = false;
    for (int slot : {0, 1}) {
        const Row& row = slot == 0 ? out : in;
        for (int k = G; k < T && !dynamicBounds; ++k) {
            if (!Pan_isArray(s, k) || !rowHas(row, k)) continue;
            auto it = entry->slot[slot].find(k);
            if (it == entry->slot[slot].end()) {
                dynamicBounds = true;
                break;
            }
            const ArrayBounds& b = m.arrayBounds[k];
            for (std::size_t j = 0; j < it->second.size(); ++j) {
                const SubscriptDescriptor& d = it->second[j];
                bool open = j < b.size() && (b[j].lower == notConstant || b[j].upper == notConstant);
                bool atDeclared = boundIsDeclared(d.lowVar) || boundIsDeclared(d.upVar);
                if (open && atDeclared) {
                    dynamicBounds = true;
                    break;
                }
            }
        }
        if (dynamicBounds) break;
    }

    int loopVariable = Pan_isLoopRegion(s, region) ? m.doLoops[static_cast<std::size_t>(region)].variable : -1;
    if (desSharesIterations(type)) {
        if (!(user && s.prag.given[3])) writeInductions(s);
        if (user) writePragmaSection(s, 3);
        // A part starts the pragma's induction variables from the values
        // its induction section gives; the variable's value at the loop's
        // start, sent after them, would overwrite that.
        if (user && s.prag.given[3])
            for (int k = 0; k < T; ++k)
                if (s.prag.flagsB[3][static_cast<std::size_t>(k)]) s.desWritten[1][static_cast<std::size_t>(k)] = 1;
    }
    if (user && region < R) {
        for (int k = 0; k < T; ++k)
            if (s.prag.itemFlags[static_cast<std::size_t>(k)] != 0 && !s.prag.flagsB[3][static_cast<std::size_t>(k)] &&
                k != loopVariable && Pan_recKind(s, region, k) < kRecurrenceFormKind)
                Pan_diag(s, panNotInduction, Name_text(k));
    }

    // IN is written before OUT. Since desWritten is kept per slot, a name may appear once in each.
    for (int j : {1, 0}) {
        const Row& row = j == 1 ? in : out;
        des.u8(j == 1 ? kDesIn : kDesOut);
        // The scalars the pragma's ranges and operands read go to the
        // workers first, whether or not the loop body reads them: a part
        // receives, initialises and sends back the sections they bound.
        if (user && j == 1)
            for (int k : pragmaFieldScalars(s, loopVariable)) Pan_writeDesItem(s, k, 1);
        if (user) {
            for (int k = 2; k < T - 1; ++k) {
                if (j == 1) {
                    if (s.prag.flagsA[1][static_cast<std::size_t>(k)] && k != loopVariable && Pan_isArray(s, k))
                        Pan_diag(s, panUsedBeforeTransferToWorker, Name_text(k));
                } else if (s.prag.flagsA[0][static_cast<std::size_t>(k)]) {
                    // The first test already covers every OUT name except the loop variable, so
                    // the branch after it concerns the loop variable alone.
                    if ((rowHas(out, k) || s.prag.flagsB[0][static_cast<std::size_t>(k)]) && k != loopVariable)
                        Pan_diag(s, panUsedBeforeTransferToMaster, Name_text(k));
                    else if (rowHas(out, k) && !Pan_isArray(s, k) && type == desUserLoopBody)
                        Pan_diag(s, panIndirectOutModified, Name_text(k));
                }
            }
        }
        // Dummy arguments and COMMON scalars are the names that can hold the extents of such
        // arrays; they count for IN only.
        auto extentCarrier = [&](int k) {
            return j == 1 && dynamicBounds && k >= G && !Pan_isArray(s, k) &&
                   (m.isArg[static_cast<std::size_t>(k)] || m.commonOf[static_cast<std::size_t>(k)] >= 0);
        };
        if (j == 1 && dynamicBounds)
            for (int k = G; k < T - 1; ++k)
                if (extentCarrier(k)) Pan_writeDesItem(s, k, 1);
        if (!(user && s.prag.given[j])) {
            // Outside loops, in region R, each name passes. In a loop a name with a recurrence
            // goes out through the induction and reduction sections instead, except that IN still
            // takes kinds up to recReadFirst.
            auto passes = [&](int k) {
                int rec = Pan_recKind(s, region, k);
                return region == R || rec == recUntouched || (j == 1 && rec <= recReadFirst);
            };
            // Scalars go before arrays, and each array is preceded by the loop control names of
            // its sections, so that values are there before the sections that use them.
            for (int k = 2; k < T - 1; ++k) {
                if (Pan_isArray(s, k)) continue;
                if ((rowHas(row, k) || (k > G && extentCarrier(k))) && passes(k)) Pan_writeDesItem(s, k, j);
            }
            for (int k = G; k < T - 1; ++k) {
                if (!Pan_isArray(s, k) || !rowHas(row, k) || !passes(k)) continue;
                auto it = entry->slot[j].find(k);
                if (it == entry->slot[j].end()) Pan_fatal(s, systemInternal);
                for (int n : Pan_loopControlNames(s, it->second, row)) Pan_writeDesItem(s, n, j);
                Pan_writeDesItem(s, k, j);
            }
        }
        des.u8(kDesSectionEnd);
        if (user) writePragmaSection(s, j);
    }
    if (!(user && s.prag.given[2])) writeReductions(s);
    if (user) writePragmaSection(s, 2);
    des.u8(kDesConstructEnd);
    if (user) Pan_clearPragma(s);
    s.des.flushIfLarge();

    // Both the listing and the record read the region's increments, so they can be dropped only
    // here.
    m.recText[static_cast<std::size_t>(region)].clear();
    m.recSet[static_cast<std::size_t>(region)].clear();
    return mode == 0 ? 1 : 0;
}

// Writes one entry per dummy argument, with the same length in both size fields. Local names are
// numbered from G, hence the index k - G into the stage's name list.
void Pan_writeArgTable(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    std::vector<DesArgEntry> args;
    for (int k = G; k < T; ++k) {
        if (!m.isArg[static_cast<std::size_t>(k)]) continue;
        std::int32_t size = m.nameLength[static_cast<std::size_t>(k)];
        args.push_back(DesArgEntry{k, size, size, Type_size(m.nameType[static_cast<std::size_t>(k)]), 0,
                                   Stage_names().locals[static_cast<std::size_t>(k - G)]});
    }
    encodeDesArgTable(s.des.buffer, args);
}

}  // namespace zarn
