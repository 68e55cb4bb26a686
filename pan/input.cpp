// Input of the analysis database: the global files once per run, the files
// of a module into its tables, and the per-statement step that rewrites the
// statement's time record and reads its array sections. Every count and
// index read from a file is checked before it sizes or indexes anything; a
// bad one is a database error.
#include <cmath>
#include <set>

#include "pan/pan.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/profile.h"
#include "stage/progress.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

// Module number and extension joined with a dot, without padding: with `curModule` 7 and "INS" the
// name is "7.INS".
std::string moduleFile(const PanState& s, const char* extension) {
    return std::to_string(s.curModule) + "." + extension;
}

// Lines of a text file of the database, each without its line end, however
// long; false when the file cannot be opened.
bool readLines(const std::string& name, std::vector<std::string>& lines) {
    // The whole file is loaded before `lines` is touched, so a failed read leaves the caller's
    // vector as it was. A line's position becomes its name index, so empty lines inside the file
    // are kept as entries rather than skipped.
    std::vector<std::uint8_t> bytes;
    if (!Pan_readWholeFile(name, bytes)) return false;
    lines.clear();
    std::string line;
    for (std::uint8_t c : bytes) {
        if (c == '\n') {
            // One carriage return before the newline is dropped, so files with either kind of line
            // end give the same names.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    // Text after the last newline still counts as a line, while a file that ends in a newline
    // gains no empty extra one.
    if (!line.empty()) lines.push_back(line);
    return true;
}

// A NameId of a database file as a name index of the module, checked.
int nameIndexOf(PanState& s, std::int32_t id, const std::string& file) {
    // Ids from 10000 up count the module's own names, which follow the G globals; smaller ids are
    // indexes already. With G = 120, id 10003 becomes 123, while id 57 stays 57.
    long index = id >= 10000 ? static_cast<long>(s.G()) + id - 10000 : id;
    if (index < 0 || index >= s.T()) Pan_databaseError(s, ": " + file);
    return static_cast<int>(index);
}

// A failed read is fatal here, so callers use the value without a test. Loops that may end at the
// end of the file call `file.readInt` directly instead.
std::int32_t readInt(PanState& s, DbStream& file) {
    std::int32_t v = 0;
    if (!file.readInt(v)) Pan_fatal(s, systemCannotRead);
    return v;
}

// A text ended by `stop` (or NUL), read byte by byte; the end of the file
// inside it is a database error.
std::string readText(PanState& s, DbStream& file, int stop) {
    std::string text;
    for (;;) {
        int c = file.getByte();
        if (c < 0) Pan_databaseError(s, ": " + file.name());
        // The terminator is consumed but not stored, so the next read starts right after it.
        if (c == stop || c == 0) return text;
        text += static_cast<char>(c);
    }
}

// Each record is a length, the block's global and a bit mask of its local members; the records run
// to the end of the file, at most G of them. `isSave` must be loaded before this runs, because
// members lose their SAVE flag here. `readEquivalences` needs the tables built here.
void readCommons(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.commonOf.assign(static_cast<std::size_t>(T), -1);
    m.commonGlobal.clear();
    m.commonMembers.clear();
    DbStream dcb;
    std::string name = moduleFile(s, "DCB");
    if (!dcb.open(name)) Pan_fatal(s, systemCannotOpen);
    int P = s.P();
    for (int block = 0; block < G; ++block) {
        std::int32_t rl = 0, b = 0;
        if (!dcb.readInt(rl)) break;
        if (!dcb.readInt(b)) break;
        // The length counts the four bytes of `b` plus the mask, and the mask may not be longer
        // than a row of P bytes. The test for less than 4 keeps `rl - 4` from turning into a huge
        // unsigned size.
        if (rl < 4 || rl - 4 > P) Pan_databaseError(s, ": " + name);
        int global = b;
        if (b >= 0 && b < T) m.commonOf[static_cast<std::size_t>(b)] = block;
        // 32002 is not used as the block's global: the global named "*main," takes its place, or
        // index 1 when no such name is found from index 2 on.
        if (b == 32002) {
            global = 1;
            for (int g = 2; g < G; ++g)
                if (Stage_names().globals[static_cast<std::size_t>(g)] == "*main,") {
                    global = g;
                    break;
                }
        }
        m.commonGlobal.push_back(global);
        auto bits = dcb.take(static_cast<std::size_t>(rl - 4));
        if (bits.size() != static_cast<std::size_t>(rl - 4)) Pan_fatal(s, systemCannotOpen);
        FlagVector flags(static_cast<std::size_t>(T), 0);
        // Mask bit i belongs to name G + i, lowest bit of a byte first. With `rl` = 6 there are
        // two mask bytes, and bit 2 of the second gives i = 10, name G + 10. Padding bits past the
        // last name are ignored.
        for (int i = 0; i < (rl - 4) * 8 && G + i < T; ++i) {
            if ((bits[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1) {
                flags[static_cast<std::size_t>(G + i)] = 1;
                // A name set in the masks of two blocks ends up with the later block here, yet
                // stays flagged in the `commonMembers` row of both.
                m.commonOf[static_cast<std::size_t>(G + i)] = block;
                m.isSave[static_cast<std::size_t>(G + i)] = 0;
            }
        }
        m.commonMembers.push_back(std::move(flags));
    }
}

void readEquivalences(PanState& s) {
    ModuleTables& m = s.m;
    int T = s.T();
    std::string name = moduleFile(s, "EQV");
    DbStream eqv;
    if (!eqv.open(name)) Pan_fatal(s, systemCannotOpen);
    std::int32_t E = readInt(s, eqv);
    std::int32_t I = readInt(s, eqv);
    if (E < 0 || I < 0) Pan_databaseError(s, ": " + name);
    m.eqGroup.assign(static_cast<std::size_t>(T), -1);
    m.aliasGroup.assign(static_cast<std::size_t>(T), -1);
    m.eqMembers.clear();
    m.aliasMembers.clear();
    for (std::int32_t g = 0; g < E; ++g) {
        auto row = eqv.take(static_cast<std::size_t>(T));
        if (row.size() != static_cast<std::size_t>(T)) Pan_fatal(s, systemCannotRead);
        FlagVector members(row.begin(), row.end());
        for (int j = 0; j < T; ++j) {
            // The test reads `row`, not `members`, so a block global added below joins the group's
            // members without being given this `eqGroup` itself.
            if (!row[static_cast<std::size_t>(j)]) continue;
            m.eqGroup[static_cast<std::size_t>(j)] = g;
            int block = m.commonOf[static_cast<std::size_t>(j)];
            if (block >= 0 && static_cast<std::size_t>(block) < m.commonGlobal.size()) {
                int global = m.commonGlobal[static_cast<std::size_t>(block)];
                // A group that touches a COMMON block also holds the block's global. If name j
                // lies in block 3 and `commonGlobal[3]` is 12, `members[12]` is set, so a row that
                // names just the block still meets the group.
                if (global >= 0 && global < T) members[static_cast<std::size_t>(global)] = 1;
            }
        }
        m.eqMembers.push_back(std::move(members));
    }
    for (std::int32_t r = 0; r < I; ++r) {
        auto bytes = eqv.take(static_cast<std::size_t>(T));
        if (bytes.size() != static_cast<std::size_t>(T)) Pan_fatal(s, systemCannotRead);
        FlagVector row(bytes.begin(), bytes.end());
        for (int j = 0; j < T; ++j) {
            if (!row[static_cast<std::size_t>(j)]) continue;
            int& set = m.aliasGroup[static_cast<std::size_t>(j)];
            // An alias set belongs to one name and gathers the rows that name appears in; it is
            // not a transitive closure. From rows {5,6} and {6,7}, name 5 gets {5,6}, name 6 gets
            // {5,6,7} and name 7 gets {6,7}, so 5 and 7 are not taken as aliases of each other.
            if (set == -1) {
                set = static_cast<int>(m.aliasMembers.size());
                m.aliasMembers.emplace_back(static_cast<std::size_t>(T), 0);
            }
            FlagVector& members = m.aliasMembers[static_cast<std::size_t>(set)];
            for (int k = 0; k < T; ++k) members[static_cast<std::size_t>(k)] |= row[static_cast<std::size_t>(k)];
        }
    }
}

// The module's LEN file is optional: without it, or past its count, local names keep length 0. The
// globals' entries are then overwritten from `globalLength`, so `Pan_readGlobalLengths` must have
// run first.
void readLengths(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.nameLength.assign(static_cast<std::size_t>(T), 0);
    DbStream len;
    if (len.open(moduleFile(s, "LEN"))) {
        std::int32_t count = readInt(s, len);
        if (count < 0) Pan_databaseError(s, ": " + len.name());
        // Surplus lengths are left unread, which keeps the index inside the table of T names.
        if (count > T) count = T;
        for (std::int32_t i = 0; i < count; ++i) m.nameLength[static_cast<std::size_t>(i)] = readInt(s, len);
    }
    for (int i = 0; i < G; ++i) {
        std::int32_t v = s.globalLength[static_cast<std::size_t>(i)];
        // Lengths of globals are stored here without their sign, so -40 becomes 40, while
        // `globalLength` keeps it. INT32_MIN has no positive counterpart in 32 bits, so it is
        // replaced by INT32_MAX instead of being negated.
        m.nameLength[static_cast<std::size_t>(i)] = v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v);
    }
}

void readTypes(PanState& s) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    m.nameType.assign(static_cast<std::size_t>(T), 0);
    DbStream tln;
    if (!tln.open(moduleFile(s, "tln"))) Pan_fatal(s, systemCannotOpen);
    // The file holds types for the local names except the last, index T - 1. That one and the
    // globals keep type 0.
    for (int i = G; i <= T - 2; ++i) m.nameType[static_cast<std::size_t>(i)] = readInt(s, tln);
}

void readRecurrences(PanState& s) {
    ModuleTables& m = s.m;
    int T = s.T(), R = s.R();
    // There is one row more than there are regions. The file fills rows 0 to R - 1, and row R
    // stays zero.
    m.recKind.assign(static_cast<std::size_t>(R) + 1, std::vector<std::int8_t>(static_cast<std::size_t>(T), 0));
    m.recText.assign(static_cast<std::size_t>(R) + 1, {});
    m.recSet.assign(static_cast<std::size_t>(R) + 1, {});
    DbStream rec;
    std::string name = moduleFile(s, "REC");
    if (!rec.open(name)) Pan_fatal(s, systemCannotOpen);
    for (int region = 0; region < R; ++region) {
        auto& kinds = m.recKind[static_cast<std::size_t>(region)];
        for (int i = 0; i < T; ++i) {
            int byte = rec.getByte();
            if (byte < 0) Pan_fatal(s, systemCannotRead);
            // The byte is taken as signed, so just the values 64 to 127 carry a text and a name
            // set behind them. Byte 70 has them; byte 200 becomes -56 and has none. Changing the
            // type would put the reader out of step with the file.
            auto kind = static_cast<std::int8_t>(byte);
            kinds[static_cast<std::size_t>(i)] = kind;
            if (kind > 63) {
                std::int32_t n = readInt(s, rec);
                if (n < 0) Pan_databaseError(s, ": " + name);
                auto text = rec.take(static_cast<std::size_t>(n));
                if (text.size() != static_cast<std::size_t>(n)) Pan_fatal(s, systemCannotRead);
                m.recText[static_cast<std::size_t>(region)][i] = std::string(text.begin(), text.end());
                auto set = rec.take(static_cast<std::size_t>(T));
                if (set.size() != static_cast<std::size_t>(T)) Pan_fatal(s, systemCannotRead);
                m.recSet[static_cast<std::size_t>(region)][i] = FlagVector(set.begin(), set.end());
            }
        }
        // A 0xFF byte closes each region. Anything else means the variable-length entries before
        // it were not read in step, so reading stops rather than going on with shifted data.
        if (rec.getByte() != 0xFF) Pan_fatal(s, systemCannotOpen);
    }
}

// Records run to the end of the file. The dimension counts loaded here decide how many integers
// `Pan_readSectionList` takes per entry, so this must come before any section list is read.
void readArrayBounds(PanState& s) {
    ModuleTables& m = s.m;
    int T = s.T();
    m.arrayNdims.assign(static_cast<std::size_t>(T), 0);
    m.arrayBounds.clear();
    DbStream ard;
    std::string name = moduleFile(s, "ARD");
    if (!ard.open(name)) Pan_fatal(s, systemCannotOpen);
    std::int32_t id = 0;
    while (ard.readInt(id)) {
        int i = nameIndexOf(s, id, name);
        std::int32_t d = readInt(s, ard);
        if (d == 0) Pan_fatal(s, systemAllocationFault);
        if (d < 0 || d > 255) Pan_databaseError(s, ": " + name);
        m.arrayNdims[static_cast<std::size_t>(i)] = d;
        if (d > m.maxDims) m.maxDims = d;
        ArrayBounds& b = m.arrayBounds[i];
        // A second record for the same array replaces the first instead of appending to its
        // bounds.
        b = ArrayBounds{};
        // The numeric bounds of the whole array come first, then the text bounds, hence two loops.
        // For d = 2 that is four integers followed by four texts; a lower text ends at a colon, an
        // upper one at NUL.
        for (std::int32_t k = 0; k < d; ++k) {
            b.lower.push_back(readInt(s, ard));
            b.upper.push_back(readInt(s, ard));
        }
        for (std::int32_t k = 0; k < d; ++k) {
            b.lowerText.push_back(readText(s, ard, ':'));
            b.upperText.push_back(readText(s, ard, 0));
        }
    }
}

void readDoLoops(PanState& s) {
    ModuleTables& m = s.m;
    int R = s.R();
    m.doLoops.assign(static_cast<std::size_t>(R), DoLoop{});
    DbStream dos;
    std::string name = moduleFile(s, "DO");
    if (!dos.open(name)) Pan_fatal(s, systemCannotOpen);
    // Entry 0 keeps its default values, because region 0 is the module itself. A loop's region
    // number is thus its index here, and `Pan_stepStatement` looks up steps by it.
    for (int k = 1; k < R; ++k) {
        DoLoop& d = m.doLoops[static_cast<std::size_t>(k)];
        d.variable = nameIndexOf(s, readInt(s, dos), name);
        d.label = readInt(s, dos);
        d.start = readInt(s, dos);
        d.end = readInt(s, dos);
        d.step = readInt(s, dos);
        for (std::string& text : d.texts) {
            text.clear();
            for (;;) {
                int c = dos.getByte();
                if (c < 0) Pan_fatal(s, systemCannotRead);
                if (c == 0) break;
                text += static_cast<char>(c);
            }
        }
    }
}

}  // namespace

// True when the two bit rows have a name in common. Bytes past the end of the shorter row count as
// empty, so rows of different lengths may be compared.
bool rowsMeet(const Row& a, const Row& b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] & b[i]) return true;
    return false;
}

// A region or name out of range gives 0, which a caller cannot tell from a stored 0.
int Pan_recKind(const PanState& s, int region, int name) {
    if (region < 0 || static_cast<std::size_t>(region) >= s.m.recKind.size()) return 0;
    const auto& kinds = s.m.recKind[static_cast<std::size_t>(region)];
    if (name < 0 || static_cast<std::size_t>(name) >= kinds.size()) return 0;
    return kinds[static_cast<std::size_t>(name)];
}

// Out-of-range positions are ignored. The kind is kept in eight signed bits, so it has to lie
// within -128 to 127 to read back unchanged.
void Pan_setRecKind(PanState& s, int region, int name, int kind) {
    if (region < 0 || static_cast<std::size_t>(region) >= s.m.recKind.size()) return;
    auto& kinds = s.m.recKind[static_cast<std::size_t>(region)];
    if (name >= 0 && static_cast<std::size_t>(name) < kinds.size()) kinds[static_cast<std::size_t>(name)] = static_cast<std::int8_t>(kind);
}

void Pan_progressPosition(PanState& s) {
    Progress_put(progressLine, s.curLine);
    // The file name is sent just when it changes, while the line goes out on each call.
    if (s.curFile != s.lastFile) {
        Progress_put(progressFile, s.curFile.c_str());
        s.lastFile = s.curFile;
    }
}

// Name indexes run through the globals first and then the module's locals: with G = 120, index 123
// is `locals[3]`. The index is not checked, so it must be that of an existing name.
std::string Pan_storedName(const PanState& s, int name) {
    const StageNames& n = Stage_names();
    if (name < s.G()) return n.globals[static_cast<std::size_t>(name)];
    return n.locals[static_cast<std::size_t>(name - s.G())];
}

std::vector<int> Pan_loopControlNames(const PanState& s, const Descriptors& desc, const Row& set) {
    std::vector<int> names;
    int T = s.T();
    for (const SubscriptDescriptor& d : desc) {
        for (std::int32_t kind : {d.lowVar, d.upVar, d.loopRef}) {
            // A negative value refers to the loop of region -value, so -3 selects
            // `regionUseRows[3]`. Other values name no loop and are passed over.
            if (kind >= 0) continue;
            long q = -static_cast<long>(kind);
            if (q >= s.R()) continue;
            const Row& use = s.m.regionUseRows[static_cast<std::size_t>(q)];
            // Names 0, 1 and T - 1 are left out: the loop analysis reads them as file operations,
            // STOP and jumps, not as variables. A name can appear more than once in the result
            // when several descriptors refer to one loop.
            for (int n = 2; n < T - 1; ++n)
                if (rowHas(use, n) && rowHas(set, n)) names.push_back(n);
        }
    }
    return names;
}

bool Pan_isArray(const PanState& s, int name) {
    return name >= 0 && static_cast<std::size_t>(name) < s.m.isArray.size() && s.m.isArray[static_cast<std::size_t>(name)];
}

int Pan_ndims(const PanState& s, int name) {
    if (name < 0 || static_cast<std::size_t>(name) >= s.m.arrayNdims.size()) return 0;
    return s.m.arrayNdims[static_cast<std::size_t>(name)];
}

void Pan_readGlobalLengths(PanState& s) {
    DbStream len;
    if (!len.open("0.LEN")) Pan_fatal(s, systemCannotOpen);
    // The leading integer is read to move past it; the number of lengths taken is G. The global
    // names must therefore be loaded first.
    readInt(s, len);
    int G = s.G();
    s.globalLength.assign(static_cast<std::size_t>(G), 0);
    for (int i = 0; i < G; ++i) s.globalLength[static_cast<std::size_t>(i)] = readInt(s, len);
}

void Pan_readGlobals(PanState& s) {
    StageNames& names = Stage_names();
    names.locals.clear();
    // The names come first because G, the size of the tables below, is their number.
    if (!readLines("0.GN", names.globals)) Pan_fatal(s, systemCannotOpen);
    int G = names.G();
    if (G == 0) Pan_fatal(s, systemAllocationFault);
    Src_readFileNames();

    s.execCount.assign(static_cast<std::size_t>(G), 0.0);
    s.countKnown.assign(static_cast<std::size_t>(G), 0);
    for (int g = 0; g < G; ++g)
        if (names.globals[static_cast<std::size_t>(g)] == "*main") {
            // The main program starts with a known count of one run; other globals start at 0 and
            // unknown.
            s.execCount[static_cast<std::size_t>(g)] = 1.0;
            s.countKnown[static_cast<std::size_t>(g)] = 1;
        }

    NFILE* dgn = Db_open("0.DGN", "r");
    if (dgn == nullptr) Pan_fatal(s, systemCannotOpen);
    s.isModule.assign(static_cast<std::size_t>(G), 0);
    s.isCommon.assign(static_cast<std::size_t>(G), 0);
    // The two sets lie one after the other in the file, so the order of the calls decides which
    // flags go where. The handle is closed before the fatal call as well.
    if (!Db_readGlobalSet(s.isModule, dgn) || !Db_readGlobalSet(s.isCommon, dgn)) {
        nfclose(dgn);
        Pan_fatal(s, systemCannotRead);
    }
    nfclose(dgn);
    names.globalIsCommon.assign(s.isCommon.begin(), s.isCommon.end());

    DbStream ver;
    ver.open("0.VER");
    auto version = ver.take(4);
    if (version.size() != 4) Pan_fatal(s, systemCannotRead);
    if (std::string(version.begin(), version.end()) != "1.11")
        Msg_fatal(s.curLine, s.curFile.c_str(), msgFatalModuleRow, static_cast<int>(panIncompatibleVersion));
    auto mean = ver.take(8);
    if (mean.size() != 8) Pan_fatal(s, systemCannotRead);
    ByteReader r(mean);
    s.meanExtent = r.f64();
    // The finiteness test is needed for NaN, which would pass both comparisons.
    if (!std::isfinite(s.meanExtent) || s.meanExtent < 0 || s.meanExtent > 1e9) Pan_databaseError(s, ": 0.ver");
    ver.close();

    Pan_readGlobalLengths(s);
    // Globals of no storage (modules without SAVE data, unused COMMON
    // members) are dropped from every row the analyses compare.
    s.globalRemoveMask.assign(static_cast<std::size_t>((G + 7) / 8), 0);
    // Globals 0 and 1 are exempt whatever their length, since the loop analysis uses their bits to
    // find file operations and STOP. Dropping them would hide those reasons against running a loop
    // in parallel.
    for (int g = 2; g < G; ++g)
        if (s.globalLength[static_cast<std::size_t>(g)] < 1) rowSet(s.globalRemoveMask, g);
}

// Reads one record per module and then blanks the callees that have no record. This takes two
// passes, because a callee's own record may come later in the file than its caller's.
void Pan_readCallLists(PanState& s) {
    Progress_put(progressAction, "Reading database");
    int G = s.G();
    int M = s.moduleCount;
    s.moduleGlobal.clear();
    s.callees.clear();
    DbStream mln;
    if (!mln.open("0.mln")) Pan_fatal(s, systemCannotOpen);
    s.inMln.assign(static_cast<std::size_t>(G), 0);
    std::int32_t nc = 0;
    for (int i = 0; i < M && mln.readInt(nc); ++i) {
        std::int32_t global = readInt(s, mln);
        // The count includes the module itself, so a record with `nc` = 4 lists three callees and
        // `nc` = 1 lists none. The upper limit stops a damaged count from driving a huge read.
        if (nc < 1 || static_cast<std::uint64_t>(nc - 1) > 100000000) Pan_databaseError(s, ": 0.mln");
        if (global > 0 && global < G) s.inMln[static_cast<std::size_t>(global)] = 1;
        std::vector<int> list;
        for (std::int32_t k = 1; k < nc; ++k) {
            std::int32_t c = readInt(s, mln);
            if (c < 0) Pan_databaseError(s, ": 0.mln");
            list.push_back(c);
        }
        s.moduleGlobal.push_back(global);
        s.callees.push_back(std::move(list));
    }
    // A file with fewer records than expected lowers `moduleCount`, so that it matches the two
    // lists.
    s.moduleCount = static_cast<int>(s.moduleGlobal.size());
    std::set<int> known(s.moduleGlobal.begin(), s.moduleGlobal.end());
    for (auto& list : s.callees) {
        s.curLine = 0;
        s.curFile.clear();
        for (int& c : list) {
            if (c == 0 || known.count(c) != 0) continue;
            if (s.opt.listing && c < G)
                Pan_listf(s, "\n  WARNING: Unknown module: %s", Stage_names().globals[static_cast<std::size_t>(c)].c_str());
            // An unknown callee becomes 0 instead of being removed, so the positions of the others
            // in the list stay the same. It is blanked even when no warning is listed.
            c = 0;
        }
    }
}

// A row here is P bytes with one bit per name, unlike the flag vectors of the other files, which
// hold one byte per name. A short row is fatal.
Row Pan_readRow(PanState& s, DbStream& file) {
    auto bytes = file.take(static_cast<std::size_t>(s.P()));
    if (bytes.size() != static_cast<std::size_t>(s.P())) Pan_fatal(s, systemCannotRead);
    return Row(bytes.begin(), bytes.end());
}

void Pan_removeEmptyGlobals(PanState& s, Row& row) {
    std::size_t n = s.globalRemoveMask.size() < row.size() ? s.globalRemoveMask.size() : row.size();
    // The mask covers just the globals. Where its last byte also holds local names their mask bits
    // are 0, so they survive: with G = 17, byte 2 can lose name 16 but not 17 to 23.
    for (std::size_t i = 0; i < n; ++i) row[i] &= static_cast<std::uint8_t>(~s.globalRemoveMask[i]);
}

// Reads a count and then, per entry, an array index and three integers for each of its dimensions.
// `nArrays` and the array bounds must be loaded, as they limit the count and give the entry's
// length. `internalOnCount` decides whether too large a count is reported as an internal error; a
// negative one is a database error either way.
std::vector<SectionEntry> Pan_readSectionList(PanState& s, DbStream& file, bool internalOnCount) {
    std::int32_t count = readInt(s, file);
    if (count < 0 || count > s.m.nArrays) {
        if (internalOnCount && count >= 0) Pan_fatal(s, systemInternal);
        Pan_databaseError(s, ": IO");
    }
    std::vector<SectionEntry> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::int32_t e = 0; e < count; ++e) {
        SectionEntry entry;
        std::int32_t a = readInt(s, file);
        if (a < 0 || a >= s.T()) Pan_databaseError(s, ": IO");
        // An array with no recorded bounds has 0 dimensions, and its entry then holds nothing
        // after the index.
        int d = Pan_ndims(s, a);
        if (d > s.m.maxDims) {
            if (s.listing != nullptr && s.opt.listing)
                nfprintf(s.listing, "\n  INTERNAL ERROR: maxdim = %d arnvin[%d] = %d", s.m.maxDims, static_cast<int>(e), a);
            Pan_databaseError(s, ": IO");
        }
        entry.array = a;
        for (int k = 0; k < 3 * d; ++k) entry.dims.push_back(readInt(s, file));
        list.push_back(std::move(entry));
    }
    return list;
}

// Resets the module tables, loads them in dependency order and leaves the INS, IO, DIO, DAR and AR
// streams open for the statement walk. Moving a step can break a later one: sizes need the names
// and regions, section lists need the array bounds, and equivalences need the COMMON blocks.
int Pan_readModule(PanState& s) {
    ModuleTables& m = s.m;
    m = ModuleTables{};
    m.module = s.curModule;
    StageNames& names = Stage_names();
    names.locals.clear();
    int G = s.G();

    if (!s.ins.open(moduleFile(s, "INS"))) Pan_fatal(s, systemCannotOpen);
    // The first record is peeked, not consumed, so the position is known for messages while the
    // statement walk still starts at that record.
    auto first = s.ins.peek(insRecordSize);
    if (first.size() == insRecordSize) {
        InsRecord r = decodeInsRecord(first);
        s.curStatement = r.start;
        Pan_locate(s, r.start);
        s.curLine = r.oriStart;
        Progress_put(progressModule, Name_text(s.curModule));
        Pan_progressPosition(s);
    }
    if (s.execCount[static_cast<std::size_t>(s.curModule)] == 0.0 && s.curStatement != 0)
        Pan_diag(s, panNeverCalled, Name_text(s.curModule));
    // The module's count is saved before its `execCount` entry is replaced by region 0's
    // repetitions further down. `Pan_stepStatement` scales each statement by the saved value.
    m.execCount = s.execCount[static_cast<std::size_t>(s.curModule)];

    Pan_copyTimes(s);
    if (s.R() == 0) Pan_fatal(s, systemAllocationFault);
    s.execCount[static_cast<std::size_t>(s.curModule)] = m.regions[0].numReps;
    if (std::string(Name_text(s.curModule)) == "*MAIN")
        s.programTime = m.regions[0].time / Profile_params().TICKS_PER_SECOND;

    if (!readLines(moduleFile(s, "LN"), names.locals)) Pan_fatal(s, systemCannotOpen);
    if (names.locals.empty()) Pan_fatal(s, systemAllocationFault);
    // T includes the module's own names, so it is taken after they are read; before that it would
    // be too small for the tables below.
    int T = s.T();
    int R = s.R();

    m.regionSets.clear();
    // Besides one slot per region there is slot R, which holds the sections of the current
    // statement.
    m.regionSets.resize(static_cast<std::size_t>(R) + 1);
    for (int k = 0; k < 4; ++k) {
        s.prag.flagsA[k].assign(static_cast<std::size_t>(T), 0);
        s.prag.flagsB[k].assign(static_cast<std::size_t>(T), 0);
        s.prag.texts[k].clear();
        s.prag.given[k] = 0;
    }
    s.prag.itemFlags.assign(static_cast<std::size_t>(T), 0);
    s.prag.pardoText.reset();

    readRecurrences(s);

    NFILE* dln = Db_open(moduleFile(s, "DLN"), "r");
    if (dln == nullptr) Pan_fatal(s, systemCannotOpen);
    m.isArg.assign(static_cast<std::size_t>(T), 0);
    m.isArray.assign(static_cast<std::size_t>(T), 0);
    m.isSave.assign(static_cast<std::size_t>(T), 0);
    FlagVector dropped(static_cast<std::size_t>(T), 0);
    // Four sets follow one another in the file. The fourth is not used, but is read into
    // `dropped`, so a file that lacks it is still found short.
    if (!Db_readLocalSet(m.isArg, dln) || !Db_readLocalSet(m.isArray, dln) || !Db_readLocalSet(m.isSave, dln) ||
        !Db_readLocalSet(dropped, dln)) {
        nfclose(dln);
        Pan_fatal(s, systemCannotRead);
    }
    nfclose(dln);
    // Arrays among the local names are counted now because `Pan_readSectionList` uses the number
    // as its upper limit.
    for (int i = G; i < T; ++i)
        if (m.isArray[static_cast<std::size_t>(i)]) ++m.nArrays;

    s.pendingRecord = false;
    s.endFlag = false;

    if (!s.io.open(moduleFile(s, "IO")) || !s.dio.open(moduleFile(s, "DIO"))) Pan_fatal(s, systemCannotOpen);
    // The loop analysis reads two rows per loop from this stream. The pair ahead of the loops'
    // rows is passed over here, so that the first loop gets its own.
    Pan_readRow(s, s.dio);
    Pan_readRow(s, s.dio);
    if (!s.dar.open(moduleFile(s, "DAR")) || !s.ar.open(moduleFile(s, "AR"))) Pan_fatal(s, systemCannotOpen);

    readArrayBounds(s);
    // Region 0 of <n>.dar is the module's; the loops read theirs as they come.
    Pan_readSectionList(s, s.dar, false);
    Pan_readSectionList(s, s.dar, false);

    s.lpf.file = Db_open(moduleFile(s, "LPF"), "w");
    s.des.file = Db_open(moduleFile(s, "DES"), "w");
    s.lpfNodes.clear();
    s.lpfDepth = 0;
    s.modulePar = s.opt.par;
    s.segmentPar = s.modulePar;
    s.blockStart = s.blockOpen = 0;
    s.pendingPardo = s.pendingSeqdo = s.pardoScope = 0;
    s.moduleForefront.assign(static_cast<std::size_t>(T), 0);
    // In a forefront row, entry 0 tells whether the level is still a candidate for that method and
    // entry 1 counts the loops directly inside it. Both use positions that belong to no local
    // variable.
    s.moduleForefront[0] = 1;
    // Each loop points this at its own row while its body is walked and puts the enclosing one
    // back afterwards.
    s.forefront = &s.moduleForefront;

    // `readCommons` clears SAVE flags, so it follows the reading of `isSave`, and
    // `readEquivalences` uses the blocks it finds.
    readCommons(s);
    readEquivalences(s);
    readLengths(s);
    readTypes(s);
    Pan_writeArgTable(s);

    readDoLoops(s);

    DbStream dhi;
    if (!dhi.open(moduleFile(s, "DHI"))) Pan_fatal(s, systemCannotOpen);
    // One row per region comes first, then a last one for `localRow`, which the loop analysis
    // consults to decide whether a loop variable is dead after the loop.
    for (int k = 0; k < R; ++k) m.regionUseRows.push_back(Pan_readRow(s, dhi));
    m.localRow = Pan_readRow(s, dhi);

    s.cal.file = Db_open(moduleFile(s, "CAL"), "w");
    if (s.opt.full) s.txt.file = Db_open(moduleFile(s, "txt"), "w");
    return 1;
}

// Empties the slot but leaves it in the vector, so the other regions keep their indexes. A row out
// of range is ignored.
void Pan_freeSections(PanState& s, int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < s.m.regionSets.size())
        s.m.regionSets[static_cast<std::size_t>(row)].reset();
}

// Takes the next time record and the next two section lists, both by position, so it must run once
// per statement and in file order. A skipped or repeated call would give later statements the data
// of others.
void Pan_stepStatement(PanState& s) {
    ModuleTables& m = s.m;
    int R = s.R();
    if (m.nextStatTime >= m.statTimes.size()) Pan_fatal(s, systemCannotRead);
    TimesRecord& t = m.statTimes[m.nextStatTime++];
    t.numReps *= m.execCount;
    if (!(t.numReps > 0)) t.numReps = 0;  // negative (or negative zero) is stored as 0
    if (s.rec.type == 8) {
        // The region after `regionPos` belongs to this statement and has not been entered yet;
        // `openRegion` advances the position later, so this step has to come first.
        int loop = m.regionPos + 1;
        if (loop < R) {
            TimesRecord& region = m.regions[static_cast<std::size_t>(loop)];
            // The corrected count is stored in the region, because `openRegion` multiplies the
            // execution count by it as well.
            if (region.numIters < 0) region.numIters = 0;
            // The region's time is per iteration: a statement time of 2 with a region time of 0.5
            // and 100 iterations becomes 52.
            t.time += region.time * region.numIters;
            t.balance += region.balance * region.numIters;
        }
    }
    // Rounding may put the balance up to 1e-6 above the time, and the next line cuts it back: time
    // 2.0 with balance 2.0000005 gives 2.0. A larger excess means the records contradict each
    // other.
    if (t.balance - t.time > 1e-6) Pan_fatal(s, systemInternal);
    if (t.balance > t.time) t.balance = t.time;
    s.statTime = t;

    Pan_freeSections(s, R);
    auto sections = std::make_unique<RegionSections>();
    // The file stores the list for slot 1 ahead of the one for slot 0, so this order must stay.
    for (int slot : {1, 0}) {
        std::vector<SectionEntry> list = Pan_readSectionList(s, s.ar, false);
        for (const SectionEntry& e : list) {
            int d = Pan_ndims(s, e.array);
            if (d <= 0) continue;
            Descriptors& desc = sections->slot[slot][e.array];
            // The first entry for an array in a slot is the one kept. Later ones have already been
            // read from the stream, so skipping them does not disturb the position.
            if (!desc.empty()) continue;
            desc.resize(static_cast<std::size_t>(d));
            for (int k = 0; k < d; ++k) {
                SubscriptDescriptor& x = desc[static_cast<std::size_t>(k)];
                std::int32_t var = e.dims[static_cast<std::size_t>(3 * k)];
                x.lowVar = var;
                x.lowOff = e.dims[static_cast<std::size_t>(3 * k + 1)];
                // Both ends of the subscript share one base, except that base 1 at the low end
                // goes with 2 at the high end.
                x.upVar = var == 1 ? 2 : var;
                x.upOff = e.dims[static_cast<std::size_t>(3 * k + 2)];
                x.loopRef = 0;
                x.stride = 1;
                // A negative base refers to the loop of region -var, so -3 uses `doLoops[3]`. The
                // check against R keeps the index inside that table.
                if (var < 0) {
                    long loop = -static_cast<long>(var);
                    if (loop >= R) Pan_databaseError(s, ": " + s.ar.name());
                    std::int32_t step = m.doLoops[static_cast<std::size_t>(loop)].step;
                    if (step == 0 || step == notConstant) {
                        // No known step: the section is the whole dimension.
                        Pan_setWholeDim(x);
                    } else {
                        // One element per iteration moves by the loop's step; for a range just the
                        // direction is kept. With step 2, offsets 4 and 4 give stride 2 and
                        // offsets 0 and 4 give stride 1; with step -2 the range gives -1.
                        x.stride = x.lowOff == x.upOff ? step : (step > 0 ? 1 : -1);
                    }
                }
            }
        }
    }
    // The sections go into slot R once both lists have been read and converted, so the slot does
    // not hold a half-built set.
    m.regionSets[static_cast<std::size_t>(R)] = std::move(sections);
}

}  // namespace zarn
