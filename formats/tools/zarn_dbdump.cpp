// zarn_dbdump: prints a database directory as text, with names in place of
// numbers, for tests and for people debugging; with --check it checks the
// invariants that hold between the files instead. Every file is read through
// its decoder in formats/, so the dump shows what a stage would read.
// It only reads: containers are opened read-only and never closed for
// writing.
//
//   zarn_dbdump <database directory>
//   zarn_dbdump --check <database directory>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/data/dan_version_record.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/known_counts_file.h"
#include "formats/data/length_file.h"
#include "formats/data/packed_rows.h"
#include "formats/data/recurrence_file.h"
#include "formats/data/section_list.h"
#include "formats/data/times_record.h"
#include "formats/dump_names.h"
#include "formats/parallel/call_record.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/lpf_record.h"
#include "formats/parallel/prag_text_record.h"
#include "formats/file_bytes.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/global_sets.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/joined_source.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/member_map_record.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/pragma_body.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/syntax/stop_text_record.h"
#include "formats/syntax/type_codes.h"
#include "formats/text_lines.h"
#include "zivid/nfile.h"

namespace {

using namespace zarn;
using Bytes = std::vector<std::uint8_t>;

// Walks a database once and collects two things: the dump text in out_ and the broken invariants
// in problems_; run() then prints one or both. The steps build on each other: joinedSource() fills
// the file names, globals() the global names, and callLists() the list of modules that module() is
// run for. names_ is shared by the dumps and holds the locals of one module at a time, so module()
// replaces them before it prints a local name. Damage is noted as a problem and the walk goes on
// with what could be read.
class DatabaseDump {
public:
    explicit DatabaseDump(std::string dir) : dir_(std::move(dir)) {}

    // Does the same work with and without check; just the printing differs. With check the status
    // is 1 if there were problems, while a plain dump returns 0 even when it lists some. globals()
    // has to come before the steps that print names, and callLists() before the loop over
    // modules_.
    int run(bool check) {
        joinedSource();
        globals();
        callLists();
        statementKinds();
        for (std::int32_t m : modules_) module(m);
        dataUsageGlobals();
        if (check) {
            for (const auto& p : problems_) std::printf("%s\n", p.c_str());
            return problems_.empty() ? 0 : 1;
        }
        std::fputs(out_.str().c_str(), stdout);
        for (const auto& p : problems_) std::printf("PROBLEM: %s\n", p.c_str());
        return 0;
    }

private:
    std::optional<Bytes> file(const std::string& name) { return readFileBytes(dir_ + "/" + name, "rbo"); }
    // Lets a missing file pass through the same code as an empty one. A missing 0.mln, for
    // example, gives no modules and no problem of its own.
    Bytes fileOrEmpty(const std::string& name) { return file(name).value_or(Bytes{}); }
    void problem(const std::string& text) { problems_.push_back(text); }

    void joinedSource();
    void globals();
    void callLists();
    void statementKinds();
    void module(std::int32_t m);
    void laterFiles(const std::string& prefix, bool timesShown);
    template <class T, class Dump>
    void records(const std::string& name, Decoded<std::vector<T>> (*decode)(std::span<const std::uint8_t>), Dump dump);
    void dataUsageGlobals();
    // True when the statement and region files were shown.
    bool dataUsage(std::int32_t m, std::int32_t locals, const std::vector<InsRecord>& statements,
                   const std::vector<std::int32_t>& numDims);

    std::string dir_;
    std::ostringstream out_;
    // One entry is enough to make a --check run return 1.
    std::vector<std::string> problems_;
    // Indexed from 0 by the file number in the 0.ds records.
    std::vector<std::string> files_;
    // The globals are set once, the locals anew for each module, so a local id means something
    // different from module to module.
    DumpNames names_;
    int globalCount_ = 0;
    // The callers named by 0.mln, in its order. A module without a record there is not dumped.
    std::vector<std::int32_t> modules_;
};

// 0.fn, 0.src and 0.ds, each 0.src line checked against its source line.
void DatabaseDump::joinedSource() {
    if (auto fn = file("0.fn")) {
        auto names = decodeFileNames(*fn);
        if (names) files_ = names.value();
        else problem("0.fn damaged");
    } else {
        problem("0.fn missing");
    }
    out_ << dumpFileNames(files_) << "\n";

    std::vector<std::string> src = decodeTextLines(fileOrEmpty("0.src"));
    Bytes ds = fileOrEmpty("0.ds");
    // Compares bytes, so a part record counts as a mismatch too. With 8-byte records, 3 lines need
    // 24 bytes; 20 bytes are reported as 2 records.
    if (ds.size() != src.size() * kSourceLineRecordSize)
        problem("0.src has " + std::to_string(src.size()) + " lines, 0.ds " +
                std::to_string(ds.size() / kSourceLineRecordSize) + " records");
    ByteReader r(ds);
    std::map<std::int32_t, std::vector<std::string>> sources;
    SourceLineRecord record;
    // Lines and records are paired by position, so the loop ends with the shorter of the two.
    for (std::size_t i = 0; i < src.size() && decodeSourceLineRecord(r, record); ++i) {
        out_ << dumpSourceLine(i + 1, record, src[i]) << "\n";
        if (record.file < 0 || static_cast<std::size_t>(record.file) >= files_.size()) {
            problem("0.ds record " + std::to_string(i + 1) + " names no file");
            continue;
        }
        // Keeps the lines of a source file after its first use, so it is read once however many
        // joined lines come from it. The path is opened as 0.fn gives it, relative to the current
        // directory and not to the database. A file that can't be opened leaves an empty list, and
        // its non-empty lines are then reported as different.
        auto [it, inserted] = sources.try_emplace(record.file);
        if (inserted) {
            std::ifstream in(files_[static_cast<std::size_t>(record.file)]);
            for (std::string l; std::getline(in, l);) it->second.push_back(l);
        }
        const auto& text = it->second;
        std::string expected = record.line >= 1 && static_cast<std::size_t>(record.line) <= text.size()
                                   ? text[static_cast<std::size_t>(record.line) - 1]
                                   : "";
        if (expected != src[i]) problem("0.src line " + std::to_string(i + 1) + " differs from its source line");
    }
}

// 0.gn with 0.tgn, and the sets of 0.dgn.
void DatabaseDump::globals() {
    std::vector<std::string> globals = decodeGlobalNames(fileOrEmpty("0.gn"));
    auto types = decodeTypeCodes(fileOrEmpty("0.tgn"));
    // The codes of 0.tgn belong to the names by position, so the two counts must agree.
    if (!types || types.value().size() != globals.size()) problem("0.tgn does not match 0.gn");
    auto sets = decodeGlobalSets(fileOrEmpty("0.dgn"));
    if (!sets) problem("0.dgn damaged");
    names_.setGlobals(globals);
    globalCount_ = static_cast<int>(globals.size());
    out_ << "0.gn:\n";
    for (std::size_t i = 0; i < globals.size(); ++i) {
        // A name without a code is shown with type 0, which keeps the listing complete when 0.tgn
        // is damaged or short.
        std::int32_t type = types && i < types.value().size() ? types.value()[i] : 0;
        out_ << dumpGlobalName(i, globals[i], type) << "\n";
    }
    // Damaged sets are replaced by empty ones so that the dump can go on.
    out_ << dumpGlobalSets(sets ? sets.value() : GlobalSets{}, names_);
}

void DatabaseDump::callLists() {
    out_ << "0.mln:\n";
    Bytes mln = fileOrEmpty("0.mln");
    ByteReader r(mln);
    ModuleCallList list;
    while (!r.at_end()) {
        if (!decodeModuleCallList(r, list)) {
            // The records vary in length, so after a damaged one there is no telling where the
            // next begins. Modules read before it stay in the list and are still dumped.
            problem("0.mln damaged");
            break;
        }
        modules_.push_back(list.module);
        out_ << dumpModuleCallList(list, names_) << "\n";
    }
}

void DatabaseDump::statementKinds() {
    out_ << "0.mod:\n";
    Bytes mod = fileOrEmpty("0.mod");
    // The whole-file decoder decides whether there is a problem. The loop below reads the same
    // bytes again, record by record, to show the whole records that stand before the damage.
    auto records = decodeModLineRecords(mod);
    if (!records) problem("0.mod damaged");
    ByteReader r(mod);
    ModLineRecord record;
    while (r.remaining() >= kModLineRecordSize && decodeModLineRecord(r, record))
        out_ << dumpModLineRecord(record, names_) << "\n";

    Bytes prt = fileOrEmpty("0.prt");
    ByteReader p(prt);
    StopTextRecord stop;
    while (!p.at_end()) {
        if (!decodeStopTextRecord(p, stop)) {
            problem("0.prt damaged");
            break;
        }
        out_ << dumpStopTextRecord(stop) << "\n";
    }
}

// Dumps the files of one module, whose names start with its number: module 3 has 3.ln, 3.ins and
// so on. m is also the id of the module's global name. The order matters: locals first for the
// names, then %d.ard for the dimension counts and %d.ins for the statements, both of which
// dataUsage() needs.
void DatabaseDump::module(std::int32_t m) {
    std::string prefix = std::to_string(m) + ".";
    std::vector<LocalName> locals = decodeLocalNames(fileOrEmpty(prefix + "ln"));
    std::vector<std::string> plain;
    for (const auto& l : locals) plain.push_back(l.name);
    names_.setLocals(plain);
    out_ << "module " << m << " " << names_.global(m) << "\n";

    // zarn.dan appends "_control", which has no type.
    bool control = !locals.empty() && locals.back().name == kControlName && !locals.back().parameter;
    // With 5 lines in %d.ln, the last being "_control", 4 type codes are expected.
    std::size_t typed = locals.size() - (control ? 1 : 0);
    auto types = decodeTypeCodes(fileOrEmpty(prefix + "tln"));
    if (!types || types.value().size() != typed) problem(prefix + "tln does not match " + prefix + "ln");
    Bytes dln = fileOrEmpty(prefix + "dln");
    auto decodedSets = decodeLocalSets(dln);
    LocalSets sets;
    if (decodedSets) {
        sets = decodedSets.value();
    } else if (decodedSets.error().kind == Damage::badCount) {
        problem(prefix + "dln sets differ in size");
    } else {
        problem(prefix + "dln damaged");
    }
    out_ << "  sets of " << sets.isArg.bytes.size() << " bytes\n";
    for (std::size_t k = 0; k < locals.size(); ++k) {
        // "_control" lies past the end of the codes and so gets type 0 here.
        std::int32_t type = types && k < types.value().size() ? types.value()[k] : 0;
        out_ << "  " << k << " " << localNameLine(locals[k]) << " t=" << type
             << dumpLocalFlags(sets, static_cast<std::int32_t>(k)) << "\n";
    }
    for (const auto& group : sets.equivalence) out_ << dumpEquivalenceGroup(group, names_) << "\n";

    Bytes dcb = fileOrEmpty(prefix + "dcb");
    ByteReader cr(dcb);
    CommonMemberSet common;
    while (!cr.at_end()) {
        if (!decodeCommonMemberSet(cr, common)) {
            problem(prefix + "dcb damaged");
            break;
        }
        out_ << dumpCommonMemberSet(common, names_) << "\n";
    }
    Bytes map = fileOrEmpty(prefix + "@");
    ByteReader mr(map);
    MemberMapRecord member;
    while (mr.remaining() >= kMemberMapRecordSize && decodeMemberMapRecord(mr, member))
        out_ << dumpMemberMapRecord(member, names_) << "\n";
    Bytes ard = fileOrEmpty(prefix + "ard");
    ByteReader ar(ard);
    ArrayBoundsRecord bounds;
    // The number of dimensions by name index: globals first, then locals, and 0 for a name without
    // a bounds record.
    std::vector<std::int32_t> numDims(names_.globalCount() + locals.size(), 0);
    while (!ar.at_end()) {
        if (!decodeArrayBoundsRecord(ar, bounds)) {
            problem(prefix + "ard damaged");
            break;
        }
        out_ << dumpArrayBoundsRecord(bounds, names_) << "\n";
        // With 4 globals, the local id kLocalBase + 1 gives index 5. An id below kLocalBase makes
        // the unsigned index meaningless, so the next line tests the id as well before the index
        // is used.
        std::size_t index = names_.globalCount() + static_cast<std::size_t>(bounds.nameId - kLocalBase);
        if (bounds.nameId >= kLocalBase && index < numDims.size())
            numDims[index] = static_cast<std::int32_t>(bounds.dimensions.size());
    }

    Bytes ins = fileOrEmpty(prefix + "ins");
    Bytes ni = fileOrEmpty(prefix + "ni");
    Bytes dos = fileOrEmpty(prefix + "do");
    if (ins.size() % kInsRecordSize != 0) problem(prefix + "ins damaged");
    // The three files are read in step: %d.ins leads, %d.ni gives one record per statement and
    // %d.do one per DO statement. The counters are compared after the loop.
    ByteReader ir(ins), nr(ni), dr(dos);
    std::size_t insCount = 0, niCount = 0, doStatements = 0, doRecords = 0;
    InsRecord record;
    StatementNamesRecord names;
    std::vector<InsRecord> statements;
    while (ir.remaining() >= kInsRecordSize && decodeInsRecord(ir, record)) {
        ++insCount;
        statements.push_back(record);
        out_ << dumpInsRecord(record) << "\n";
        if (!decodeStatementNamesRecord(nr, names)) {
            problem(prefix + "ni has fewer records than " + prefix + "ins");
            // Goes on to the next statement, since there are no names to show; the statement
            // itself is already printed and kept.
            continue;
        }
        ++niCount;
        if (isPragmaType(record.type)) {
            out_ << "    " << dumpPragmaBody(record.type, names.body, names_) << "\n";
            continue;
        }
        std::vector<std::int32_t> words = statementWords(names);
        out_ << "    " << dumpStatementNames(words, names_) << "\n";
        if (callGroupCount(words) != record.numCalls)
            problem(prefix + "ins numCalls differs from the call groups at src " + std::to_string(record.start));
        // The remainder takes whole multiples of kLogicalIfType out of the type, so a DO whose
        // type was raised by one is still recognised.
        if (record.type % kLogicalIfType == typeDo) {
            ++doStatements;
            DoLoopRecord loop;
            if (!decodeDoLoopRecord(dr, loop)) {
                problem(prefix + "do has fewer records than DO statements");
                continue;
            }
            ++doRecords;
            out_ << dumpDoLoopRecord(loop, names_) << "\n";
        }
    }
    while (nr.remaining() >= 4 && decodeStatementNamesRecord(nr, names)) ++niCount;
    // Records left over in %d.ni were counted just above, so this catches too many as well as too
    // few: 5 statements against 7 names records, for instance.
    if (insCount != niCount) problem(prefix + "ins and " + prefix + "ni differ in record count");
    // The second test finds loop records that no DO statement asked for.
    if (doStatements != doRecords || !dr.at_end()) problem(prefix + "do does not hold one record per DO statement");
    // The && keeps modules without "_control" out of dataUsage(). The result tells laterFiles()
    // below whether the times in tm0 and dt0 have been dealt with.
    bool timesShown = control && dataUsage(m, static_cast<std::int32_t>(locals.size()), statements, numDims);
    // After zarn.dan: the recurrence kinds of every level (%d.ln then ends
    // with "_control", so its lines are all the locals).
    if (auto rec = file(prefix + "rec")) {
        // The decoder needs both name counts to find its way in the file, and locals.size()
        // includes "_control".
        auto levels = decodeRecurrenceFile(*rec, globalCount_, static_cast<int>(locals.size()));
        if (!levels) problem(prefix + "rec damaged: " + describe(levels.error()));
        else
            for (std::size_t i = 0; i < levels.value().size(); ++i)
                out_ << dumpRecurrenceLevel(i, levels.value()[i], globalCount_, names_) << "\n";
    }
    laterFiles(prefix, timesShown);
}

// A file of the later stages, when there is one: each record a line.
template <class T, class Dump>
void DatabaseDump::records(const std::string& name, Decoded<std::vector<T>> (*decode)(std::span<const std::uint8_t>),
                           Dump dump) {
    // Such a file is optional: when it is missing, nothing is shown and no problem noted. A
    // damaged one is reported as a whole, without the records before the damage. T follows from
    // the decoder passed in, and dump has to accept that type.
    auto bytes = file(name);
    if (!bytes) return;
    auto decoded = decode(*bytes);
    if (!decoded) {
        problem(name + " damaged: " + describe(decoded.error()));
        return;
    }
    out_ << name << ":\n";
    for (const T& r : decoded.value()) out_ << "  " << dump(r) << "\n";
}

// The time files and the files of the parallelism analysis; the data-usage
// time files only when the data-usage dump has not shown them already.
void DatabaseDump::laterFiles(const std::string& prefix, bool timesShown) {
    for (const char* ext : {"tm0", "dt0", "tm", "dtm"}) {
        // Compared as strings, since ext is a pointer and == on it would compare addresses.
        if (timesShown && (std::string(ext) == "tm0" || std::string(ext) == "dt0")) continue;
        records(prefix + ext, decodeTimesRecords, dumpTimesRecord);
    }
    records(prefix + "lpf", decodeLpfRecords, dumpLpfRecord);
    records(prefix + "cal", decodeCallRecords, dumpCallRecord);
    records(prefix + "txt", decodePragTextRecords, dumpPragTextRecord);
    // Decodes to one object rather than a list of records, so it can't go through records().
    if (auto bytes = file(prefix + "des")) {
        auto des = decodeDesFile(*bytes);
        if (des) out_ << prefix << "des:\n" << dumpDesFile(des.value());
        else problem(prefix + "des damaged: " + describe(des.error()));
    }
}

// 0.VER and 0.LEN as zarn.dan leaves them.
void DatabaseDump::dataUsageGlobals() {
    auto version = file("0.ver");
    // The size tells whether zarn.dan left its own version record here. With another size or no
    // file, the global data-usage files are passed over without a problem.
    if (!version || version->size() != kDanVersionRecordSize) return;
    auto v = decodeDanVersionRecord(*version);
    if (!v) return;
    out_ << dumpDanVersionRecord(v.value()) << "\n";
    auto lengths = decodeLengths(fileOrEmpty("0.len"));
    // Lengths are matched to names by position, so one too many or too few would put them beside
    // the wrong names.
    if (!lengths || lengths.value().size() != names_.globalCount()) {
        problem("0.len does not hold one length per global name");
        return;
    }
    out_ << "0.LEN:\n" << dumpLengths(lengths.value(), static_cast<std::int32_t>(names_.globalCount()), names_);
    // Optional: its absence is no problem, damage is.
    if (auto bytes = file("0.knc")) {
        auto counts = decodeKnownCounts(*bytes);
        if (counts) out_ << "0.KNC:\n" << dumpKnownCounts(counts.value());
        else problem("0.knc damaged: " + describe(counts.error()));
    }
}

// The data-usage files of a module zarn.dan analysed (its %d.ln ends with
// "_control"): its name lengths, storage groups and the bytes its calls pass
// to each dummy array, then per statement its rows, sections and times, per
// region (the module, then each DO loop) its rows, entry row, sections and
// times.
bool DatabaseDump::dataUsage(std::int32_t m, std::int32_t locals, const std::vector<InsRecord>& statements,
                             const std::vector<std::int32_t>& numDims) {
    std::string prefix = std::to_string(m) + ".";
    const auto G = static_cast<std::int32_t>(names_.globalCount());
    // Name indexes run through the globals and then the locals, "_control" included. With 4
    // globals and 3 locals N is 7: %d.len must then hold 6 lengths, one less, while %d.asz must
    // hold 7.
    const std::int32_t N = G + locals;
    out_ << "  data usage\n";
    auto lengths = decodeLengths(fileOrEmpty(prefix + "len"));
    if (!lengths || lengths.value().size() != static_cast<std::size_t>(N - 1)) problem(prefix + "len does not match the names");
    else out_ << dumpLengths(lengths.value(), G, names_);
    auto eqv = decodeEquivalenceFile(fileOrEmpty(prefix + "eqv"), N);
    if (!eqv) problem(prefix + "eqv damaged");
    else out_ << dumpEquivalenceFile(eqv.value(), G, names_);
    // Written in pass 2 with one entry per name index, "_control" included.
    if (auto asz = file(prefix + "asz")) {
        auto passed = decodeLengths(*asz);
        if (!passed || passed.value().size() != static_cast<std::size_t>(N)) {
            problem(prefix + "ASZ does not match the names");
        } else {
            out_ << "  " << prefix << "ASZ:\n";
            // The dump is split into lines again so that each can be indented further under the
            // file's heading.
            std::istringstream lines(dumpLengths(passed.value(), G, names_));
            for (std::string line; std::getline(lines, line);) out_ << "  " << line << "\n";
        }
    }

    // Statement and region files come with the statement analysis of pass 2.
    auto ioBytes = file(prefix + "io");
    // Without %d.io the module has no statement analysis to show. Returning false lets
    // laterFiles() print tm0 and dt0 if they exist.
    if (!ioBytes) return false;
    auto io = decodePackedRows(*ioBytes, N);
    // The sections are read with the dimension counts that module() took from %d.ard, so a wrong
    // count there makes this file unreadable or misread.
    auto ar = decodeSectionListFile(fileOrEmpty(prefix + "ar"), numDims);
    auto tm0 = decodeTimesRecords(fileOrEmpty(prefix + "tm0"));
    std::size_t analysed = 0, rowPairs = 0, loops = 0;
    for (const InsRecord& r : statements) {
        if (isPragmaType(r.type)) continue;
        loops += r.type == typeDo;
        out_ << "    src " << r.start << "\n";
        // A pair is a use row followed by a mod row, so pair 1 is rows 2 and 3. The bound is
        // tested for the second of them, which covers the first.
        if (io && Ins_hasUsageRows(r.type) && 2 * rowPairs + 1 < io.value().size()) {
            out_ << "  " << dumpRow("use", io.value()[2 * rowPairs], G, names_) << "\n";
            out_ << "  " << dumpRow("mod", io.value()[2 * rowPairs + 1], G, names_) << "\n";
            ++rowPairs;
        }
        if (ar && analysed < ar.value().size()) {
            std::istringstream lines(dumpSectionLists(ar.value()[analysed], G, names_));
            for (std::string line; std::getline(lines, line);) out_ << "  " << line << "\n";
        }
        if (tm0 && analysed < tm0.value().size()) out_ << "      " << dumpTimesRecord(tm0.value()[analysed]) << "\n";
        ++analysed;
    }
    if (!io || io.value().size() != 2 * rowPairs) problem(prefix + "io does not hold two rows per statement");
    if (!ar || ar.value().size() != analysed) problem(prefix + "ar does not hold the sections of every statement");
    if (!tm0 || tm0.value().size() != analysed) problem(prefix + "tm0 does not hold a record per statement");

    auto dio = decodePackedRows(fileOrEmpty(prefix + "dio"), N);
    auto dhi = decodePackedRows(fileOrEmpty(prefix + "dhi"), N);
    auto dar = decodeSectionListFile(fileOrEmpty(prefix + "dar"), numDims);
    auto dt0 = decodeTimesRecords(fileOrEmpty(prefix + "dt0"));
    // Region 0 is the module and the others are its loops. Two loops make 3 regions: 6 rows in
    // dio, 4 in dhi, and 3 entries each in dar and dt0.
    std::size_t regions = loops + 1;
    // The sizes are checked together before anything is printed, so the loop below can index the
    // four lists without further tests. Each value() stands behind its own success test.
    bool whole = dio && dio.value().size() == 2 * regions && dhi && dhi.value().size() == regions + 1 && dar &&
                 dar.value().size() == regions && dt0 && dt0.value().size() == regions;
    if (!whole) {
        problem(prefix + "dio, dhi, dar or dt0 do not hold one entry per region");
        return true;
    }
    for (std::size_t s = 0; s < regions; ++s) {
        out_ << "  region " << s << "\n";
        out_ << "  " << dumpRow("use", dio.value()[2 * s], G, names_) << "\n";
        out_ << "  " << dumpRow("mod", dio.value()[2 * s + 1], G, names_) << "\n";
        out_ << "  " << dumpRow("entry", dhi.value()[s], G, names_) << "\n";
        out_ << dumpSectionLists(dar.value()[s], G, names_);
        out_ << "    " << dumpTimesRecord(dt0.value()[s]) << "\n";
    }
    // The extra row of dhi comes after the entry rows: with 3 regions it is row 3, and it belongs
    // to no single region.
    out_ << dumpRow("modified", dhi.value()[regions], G, names_) << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The option counts just in first place and with a directory after it. A single argument is
    // taken as the directory, whatever it says.
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: zarn_dbdump [--check] <database directory>\n");
        return 2;
    }
    std::string dir = argv[argc - 1];
    // Reads 0.ext at the first virtual open, like the analysis stages, and
    // never changes a container.
    zarn::name_of_me = zarn::program_number::data;
    // A database written with -f has no extension table: plain files only.
    if (std::FILE* ext = std::fopen((dir + "/0.ext").c_str(), "rb")) {
        std::fclose(ext);
    } else {
        zarn::dava_use = 0;
    }
    int status = DatabaseDump(dir).run(check);
    // _Exit runs no destructors or exit handlers and may leave buffered output unwritten, so the
    // text is flushed by hand first.
    std::fflush(stdout);
    std::_Exit(status);
}
