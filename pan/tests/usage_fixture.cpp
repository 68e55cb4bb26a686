// The stand-in data-usage files: straightforward rules over the names
// records, enough to give the parallelism analysis the inputs a test needs.
#include "pan/tests/usage_fixture.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "formats/data/dan_version_record.h"
#include "formats/data/equivalence_file.h"
#include "formats/data/length_file.h"
#include "formats/data/packed_rows.h"
#include "formats/data/recurrence_file.h"
#include "formats/data/section_list.h"
#include "formats/data/times_record.h"
#include "zivid/endian.h"

namespace zarn::test {

namespace {

using Bytes = std::vector<std::uint8_t>;
// A declared bound with this value has no constant extent; write() then counts the dimension as 10
// elements when it works out a local's length.
constexpr std::int32_t notConstant = 2147483647;

// Throws when the file cannot be opened, so a module whose input is missing ends the run instead
// of being treated as empty.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Unlike readBytes, a file that cannot be opened gives an empty list and no exception.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each record is a 32-bit byte count and that many bytes of flags, lowest bit first. The result
// holds one byte per name: with count 10 and the single byte 5, names 0 and 2 are set, and names 8
// and 9 stay 0 because the record does not reach them. A record cut short ends the list and is
// dropped.
std::vector<std::vector<std::uint8_t>> readSets(const Bytes& bytes, int count) {
    ByteReader r(bytes);
    std::vector<std::vector<std::uint8_t>> sets;
    while (!r.at_end()) {
        std::int32_t n = r.i32();
        auto b = r.bytes(static_cast<std::size_t>(n));
        if (!r.ok()) break;
        std::vector<std::uint8_t> flags(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count && i / 8 < n; ++i) flags[static_cast<std::size_t>(i)] = (b[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
        sets.push_back(flags);
    }
    return sets;
}

// One subscript range. var 1 stands for the whole dimension, 0 for the constant range low..up,
// another positive value is a name index with low..up as offsets from it, and a negative one is
// the region whose loop variable loopSection replaced.
struct Dim {
    std::int32_t var = 1, low = 0, up = 0;
};
using Section = std::vector<Dim>;
using Sections = std::map<int, Section>;

// A union of two sections of one array, dimension by dimension.
void mergeSection(Section& into, const Section& add) {
    for (std::size_t j = 0; j < into.size() && j < add.size(); ++j) {
        Dim& d = into[j];
        const Dim& a = add[j];
        // Ranges join only when they count from the same variable: I+0 and I+2 give I+0..2, and
        // the constants 1 and 9 give 1..9, gap included. Different variables, or a side that is
        // already whole, widen the dimension to the whole.
        if (d.var == a.var && d.var != 1) {
            d.low = std::min(d.low, a.low);
            d.up = std::max(d.up, a.up);
        } else {
            d = Dim{1, 0, 0};
        }
    }
}

// Keeps one section per array: the first is stored as it is, and each later one widens it.
void addSection(Sections& into, int array, const Section& s) {
    auto it = into.find(array);
    if (it == into.end()) into.emplace(array, s);
    else mergeSection(it->second, s);
}

// lab1 is the statement's own label, which can end loops; lab2 becomes the end label of the loop a
// DO opens. The sets hold name indexes, not the raw ids of the names record.
struct Statement {
    std::int32_t type = 0, start = 0, lab1 = 0, lab2 = 0, cost = 0;
    std::set<int> use, mod;
    Sections useSections, modSections;
};

// Running summary of one nesting level; entry 0 of the list uses the same type for the module
// body. Names in assigned are surely set before the current statement, so later uses of them do
// not count as data coming in from outside.
struct Loop {
    int region = 0;
    int variable = 0;
    std::int32_t label = -1;
    std::set<int> use, mod, assigned;
    Sections useSections, modSections;
    std::set<int> doUse;  // names the DO statement uses
    double time = 0;
    // Above 0 while inside a block IF, where an assignment may be skipped and so does not enter
    // assigned.
    int ifDepth = 0;
    bool exits = false;
};

// Names share one index space: globals take 0 to G-1, locals G to G+L-1, and the control
// pseudo-name is last at T-1. bounds is keyed by that index, while types, isArray and the
// equivalence sets count from the first local.
struct Module {
    std::string name;
    int number = 0;
    int G = 0, L = 0, T = 0;
    std::vector<std::int32_t> types;
    std::vector<std::uint8_t> isArray;
    std::map<int, std::vector<std::pair<std::int32_t, std::int32_t>>> bounds;
    std::vector<std::vector<std::uint8_t>> equivalences;
};

// A positive code up to 32765 is itself the size in bytes, so 8 gives 8. Negative codes go through
// the table, and codes outside both give 4.
int typeSize(std::int32_t code) {
    if (code >= 1 && code <= 32765) return code;
    switch (code) {
        case -2: case -3: case -4: return 4;
        case -5: case -6: return 8;
        case -7: return 16;
        default: return 4;
    }
}

// Holds references to the directory, module, options and lengths, so they must outlive the writer.
// locals_ must be filled, control name included, before write() is called, since write() indexes
// it for every local.
class ModuleWriter {
public:
    ModuleWriter(const std::string& dir, Module& m, const UsageOptions& o, const std::vector<std::int32_t>& globalLengths)
        : dir_(dir), m_(m), o_(o), globalLengths_(globalLengths) {}
    void write();
    std::vector<std::string> locals_;

private:
    std::string path(const char* ext) const { return dir_ + "/" + std::to_string(m_.number) + "." + ext; }
    // Ids from 10000 up are locals: with G = 5, id 10003 becomes index 8. Lower ids are already
    // global indexes.
    int nameIndex(std::int32_t id) const { return id >= 10000 ? m_.G + id - 10000 : id; }
    Section sectionOf(int array, const std::vector<std::int32_t>& pairs) const;
    void row(ByteWriter& out, const std::set<int>& names) const;
    void sectionList(ByteWriter& out, const Sections& s) const;
    Section loopSection(const Section& s, const std::vector<Loop>& inner) const;

    const std::string& dir_;
    Module& m_;
    const UsageOptions& o_;
    const std::vector<std::int32_t>& globalLengths_;
};

// The number of dimensions comes from the declared bounds, not from the pairs, so missing pairs
// become whole dimensions and surplus ones are ignored. With G = 5 and two dimensions, the pairs
// 0,5 and 10002,1 give the constant 5 and name 7 plus 1.
Section ModuleWriter::sectionOf(int array, const std::vector<std::int32_t>& pairs) const {
    Section s;
    auto dims = m_.bounds.find(array);
    std::size_t n = dims == m_.bounds.end() ? 0 : dims->second.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (2 * j + 1 >= pairs.size()) {
            s.push_back(Dim{1, 0, 0});
            continue;
        }
        std::int32_t v = pairs[2 * j], c = pairs[2 * j + 1];
        if (v == 0) s.push_back(Dim{0, c, c});
        else if (v == 1) s.push_back(Dim{1, 0, 0});
        else s.push_back(Dim{nameIndex(v), c, c});
    }
    return s;
}

// Indexes outside 0 to T-1 are left out, so the row has exactly T flags whatever the set holds.
void ModuleWriter::row(ByteWriter& out, const std::set<int>& names) const {
    Bytes flags(static_cast<std::size_t>(m_.T), 0);
    for (int n : names)
        if (n >= 0 && n < m_.T) flags[static_cast<std::size_t>(n)] = 1;
    encodePackedRow(out, flags, m_.T);
}

// The map is ordered, so arrays are written by increasing name index.
void ModuleWriter::sectionList(ByteWriter& out, const Sections& s) const {
    std::vector<SectionRecord> list;
    for (const auto& [array, dims] : s) {
        SectionRecord r;
        r.array = array;
        for (const Dim& d : dims) r.dims.push_back({d.var, d.low, d.up});
        list.push_back(std::move(r));
    }
    encodeSectionList(out, list);
}

// Walks the statement and names records in step, writing per-statement rows at once and gathering
// loop summaries on a stack. The per-region files follow when every loop is closed, because a
// region's sets are complete only then.
void ModuleWriter::write() {
    Bytes ins = readBytes(path("ins"));
    Bytes ni = readBytes(path("ni"));
    Bytes dos = readBytes(path("do"));
    ByteReader insReader(ins), niReader(ni), doReader(dos);
    int control = m_.T - 1;

    std::vector<Statement> statements;
    std::vector<std::pair<std::int32_t, int>> kinds;  // type, index in statements or -1
    std::vector<Loop> loops(1);  // region 0: the module
    std::vector<Loop> open;
    std::vector<std::int32_t> loopLabels;
    ByteWriter io, ar, tm0;
    double moduleTime = 0;

    // Pops the innermost loop, stores its summary under its region number and folds it into the
    // level around it. Its assigned set is not passed on, so a name set only in the loop body is
    // not taken as surely set after the loop.
    auto closeLoop = [&](std::vector<Loop>& stack) {
        Loop done = stack.back();
        stack.pop_back();
        // The control name in a loop's modified row marks a jump out of it. It is skipped when
        // names pass to the outer level, which may not be left by that jump.
        if (done.exits) done.mod.insert(control);
        // Names modified but not surely assigned count as used.
        for (int n : done.mod) {
            if (n == control || done.assigned.count(n)) continue;
            done.use.insert(n);
            auto section = done.modSections.find(n);
            if (section != done.modSections.end()) addSection(done.useSections, n, section->second);
        }
        loops[static_cast<std::size_t>(done.region)] = done;
        std::vector<Loop> inner{done};
        Loop& outer = stack.empty() ? loops[0] : stack.back();
        // What the outer level surely assigned before the loop closes hides the loop's use of it.
        for (int n : done.use)
            if (!outer.assigned.count(n)) outer.use.insert(n);
        for (int n : done.mod)
            if (n != control) outer.mod.insert(n);
        // The loop variable has no single value outside the loop, so loopSection replaces it by
        // the region before the sections join the outer level.
        for (const auto& [a, s] : done.useSections) addSection(outer.useSections, a, loopSection(s, inner));
        for (const auto& [a, s] : done.modSections) addSection(outer.modSections, a, loopSection(s, inner));
        outer.time += done.time;
    };

    // A statement record is eight 32-bit words; the first, second and seventh are read just to
    // keep the position.
    while (!insReader.at_end()) {
        Statement st;
        insReader.i32();
        insReader.i32();
        st.start = insReader.i32();
        st.type = insReader.i32();
        st.lab1 = insReader.i32();
        st.lab2 = insReader.i32();
        insReader.i32();
        st.cost = insReader.i32();
        // The names record is read before the type is tested, so a statement skipped below still
        // moves both files on together.
        std::int32_t length = niReader.i32();
        auto body = niReader.bytes(static_cast<std::size_t>(length));
        std::int32_t kind = st.type > 1000 ? st.type - 1000 : st.type;
        // These types get no rows in any per-statement file.
        if (st.type == 201 || st.type == 202 || (st.type >= 400 && st.type <= 499)) continue;
        // The names record: defined, -10000, used, -20000, call groups.
        std::vector<std::int32_t> words;
        ByteReader w(body);
        while (w.remaining() >= 4) words.push_back(w.i32());
        // 0 while reading defined names, 1 for used names and 2 for call groups. With G = 5, the
        // words 10000, -10000, 10001, -20000, 3, -10001, 10002, -10002 define name 5, use name 6,
        // and both use and modify callee 3 and argument 7.
        int section = 0;
        bool inCall = false, calleeNext = false;
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::int32_t t = words[i];
            if (t == -10000) { section = 1; continue; }
            if (t == -20000) { section = 2; calleeNext = true; continue; }
            if (t == -10001) { inCall = true; continue; }
            if (t == -10002) { inCall = false; calleeNext = true; continue; }
            if (section == 2 && calleeNext) {
                // The callee: its global name stands for the data it keeps
                // (the stage drops it when it keeps none).
                calleeNext = false;
                // A callee with a local id has no global name to stand for its data, so it adds
                // nothing.
                if (t < 10000) {
                    st.use.insert(t);
                    st.mod.insert(t);
                }
                continue;
            }
            if (t < 0 || t == 32004) continue;
            int n = nameIndex(t);
            std::vector<std::int32_t> pairs;
            if (i + 1 < words.size() && words[i + 1] == -21) {
                // Steps past the name and the opening -21. The loop below stops on -22, which the
                // outer loop's own increment then passes.
                i += 2;
                while (i < words.size() && words[i] != -22) pairs.push_back(words[i++]);
                // A local subscript variable is read to find the element, so it counts as used
                // even when the array itself is being defined.
                for (std::size_t p = 0; p + 1 < pairs.size(); p += 2)
                    if (pairs[p] >= 10000) st.use.insert(nameIndex(pairs[p]));
            }
            // The range test must come first: isArray has entries for locals only and is indexed
            // from G.
            bool array = n >= m_.G && n < m_.T && m_.isArray[static_cast<std::size_t>(n - m_.G)];
            // Nothing tells whether the callee reads or writes an argument, so it counts as both.
            bool defined = section == 0 || (section == 2 && inCall);
            bool used = section == 1 || (section == 2 && inCall);
            if (defined) {
                st.mod.insert(n);
                // An array named without subscripts is taken whole in each declared dimension.
                if (array) addSection(st.modSections, n, pairs.empty() ? Section(m_.bounds[n].size(), Dim{1, 0, 0}) : sectionOf(n, pairs));
            }
            if (used) {
                st.use.insert(n);
                if (array) addSection(st.useSections, n, pairs.empty() ? Section(m_.bounds[n].size(), Dim{1, 0, 0}) : sectionOf(n, pairs));
            }
        }
        // Each statement's row shows a use of control, but the level summaries below leave it out
        // of their used names.
        st.use.insert(control);
        // Name 0 is both used and modified here, so two such statements meet in their rows and
        // cannot share a level by the data test.
        if (kind == 21) {
            st.use.insert(0);
            st.mod.insert(0);
        }
        if (kind == 8) {
            // The DO statement's variable is defined at the enclosing level.
            doReader.i32();
            doReader.i32();
            doReader.i32();
            doReader.i32();
            doReader.i32();
            for (int k = 0; k < 3; ++k) doReader.cstr();
        }
        // Used names go first, then modified names; Pan_segment reads the two rows in this order.
        row(io, st.use);
        row(io, st.mod);
        // Type 204 has rows in io but no section lists and no time record, so the files do not
        // hold the same number of statements.
        if (st.type != 204) {
            sectionList(ar, st.useSections);
            sectionList(ar, st.modSections);
            encodeTimesRecord(tm0, TimesRecord{1.0, 0, 0, static_cast<double>(st.cost)});
        }
        // The statement joins every open loop and the module.
        bool conditional = st.type > 1000;
        // Only the innermost level is updated here; the outer ones receive the data when closeLoop
        // folds the loop into them.
        Loop& level = open.empty() ? loops[0] : open.back();
        // Uses are tested before this statement's own assignments are entered, so in K = K + 1 the
        // old K still counts as coming from outside.
        for (int n : st.use)
            if (!level.assigned.count(n) && n != control) level.use.insert(n);
        for (int n : st.mod) level.mod.insert(n);
        for (const auto& [a, s] : st.useSections) addSection(level.useSections, a, s);
        for (const auto& [a, s] : st.modSections) addSection(level.modSections, a, s);
        // An unconditional assignment makes its names surely assigned for the
        // rest of the level (arrays too: their sections join).
        if (!conditional && level.ifDepth == 0)
            for (int n : st.mod) level.assigned.insert(n);
        level.time += st.cost;
        moduleTime += st.cost;
        // The depth changes after the statement's own names were entered, so it affects only the
        // statements that follow.
        if (kind == 3) ++level.ifDepth;
        if (kind == 6 && level.ifDepth > 0) --level.ifDepth;
        if (!open.empty() && (kind == 2 || kind == 16 || kind == 17 || kind == 18 || kind == 19 || kind == 24))
            open.back().exits = true;
        // Region numbers follow the order of the DO statements, starting at 1. The DO itself has
        // already joined the enclosing level, so its variable counts as assigned there; the new
        // loop starts empty.
        if (kind == 8) {
            Loop loop;
            loop.region = static_cast<int>(loops.size());
            loops.emplace_back();
            // Takes the lowest name index the DO modifies, or control when it modifies none.
            loop.variable = st.mod.empty() ? control : *st.mod.begin();
            loop.label = st.lab2;
            loop.doUse = st.use;
            open.push_back(loop);
            continue;
        }
        if (kind == 23 && !open.empty()) {
            closeLoop(open);
        } else if (st.lab1 != 0) {
            while (!open.empty() && open.back().label == st.lab1) closeLoop(open);
        }
    }
    while (!open.empty()) closeLoop(open);
    // Counts the module as region 0, so two loops give 3.
    int R = static_cast<int>(loops.size());

    ByteWriter dio, dhi, dar, dt0, rec;
    // Each region adds two rows to dio, one to dhi, two lists to dar and one record each to dt0
    // and rec, in region order.
    for (int k = 0; k < R; ++k) {
        row(dio, loops[static_cast<std::size_t>(k)].use);
        row(dio, loops[static_cast<std::size_t>(k)].mod);
        row(dhi, k == 0 ? std::set<int>{} : loops[static_cast<std::size_t>(k)].doUse);
        std::vector<Loop> none;
        Sections use, mod;
        for (const auto& [a, s] : loops[static_cast<std::size_t>(k)].useSections) use[a] = s;
        for (const auto& [a, s] : loops[static_cast<std::size_t>(k)].modSections) mod[a] = s;
        sectionList(dar, use);
        sectionList(dar, mod);
        UsageOptions::Times t;
        t.time = k == 0 ? moduleTime : loops[static_cast<std::size_t>(k)].time;
        // A loop is assumed to run 10 times unless the options say otherwise; the module itself
        // has no iterations.
        t.numIters = k == 0 ? 0 : 10;
        auto mt = o_.regionTimes.find(m_.name);
        // The option replaces the whole record, so a field the caller did not set falls back to
        // the default of Times, not to the values above: numIters becomes 0, not 10.
        if (mt != o_.regionTimes.end() && mt->second.count(k)) t = mt->second.at(k);
        encodeTimesRecord(dt0, TimesRecord{t.numReps, t.numIters, t.balance, t.time});
        const std::map<std::string, Recurrence>* classes = nullptr;
        auto mr = o_.recurrences.find(m_.name);
        if (mr != o_.recurrences.end() && mr->second.count(k)) classes = &mr->second.at(k);
        RecurrenceLevel level;
        level.globals.assign(static_cast<std::size_t>(m_.G), 0);
        // Runs through T-1, so control gets an entry too; this is why locals_ must end with its
        // name.
        for (int n = m_.G; n < m_.T; ++n) {
            RecurrenceEntry entry;
            if (classes != nullptr) {
                auto it = classes->find(locals_[static_cast<std::size_t>(n - m_.G)]);
                if (it != classes->end()) {
                    entry.kind = static_cast<std::uint8_t>(it->second.kind);
                    // Text and dependence flags are filled for the form kinds only. A used name
                    // that matches no local is passed over silently.
                    if (entry.kind >= kRecurrenceFormKind) {
                        entry.text = it->second.text;
                        entry.deps.assign(static_cast<std::size_t>(m_.T), 0);
                        for (const std::string& u : it->second.uses)
                            for (std::size_t l = 0; l < locals_.size(); ++l)
                                if (locals_[l] == u) entry.deps[static_cast<std::size_t>(m_.G) + l] = 1;
                    }
                }
            }
            level.locals.push_back(std::move(entry));
        }
        encodeRecurrenceLevel(rec, level);
    }
    std::set<int> allLocals;
    for (int n = m_.G; n < m_.T; ++n) allLocals.insert(n);
    // One more row follows those of the regions, with every local and control set, so dhi holds R
    // + 1 rows.
    row(dhi, allLocals);

    EquivalenceFile equivalences;
    for (const auto& group : m_.equivalences) {
        Bytes flags(static_cast<std::size_t>(m_.T), 0);
        // Group flags count from the first local and are shifted by G here: with G = 5, flag 2 of
        // a group becomes flag 7 of the row.
        for (std::size_t l = 0; l < group.size() && m_.G + l < static_cast<std::size_t>(m_.T); ++l)
            flags[static_cast<std::size_t>(m_.G) + l] = group[l];
        equivalences.groups.push_back(flags);
    }
    if (auto it = o_.aliases.find(m_.name); it != o_.aliases.end()) {
        for (const auto& group : it->second) {
            Bytes flags(static_cast<std::size_t>(m_.T), 0);
            for (const std::string& u : group)
                for (std::size_t l = 0; l < locals_.size(); ++l)
                    if (locals_[l] == u) flags[static_cast<std::size_t>(m_.G) + l] = 1;
            equivalences.aliasRows.push_back(flags);
        }
    }
    ByteWriter eqv;
    encodeEquivalenceFile(eqv, equivalences);

    // Lengths of every name but the control pseudo-name, as pass 1 writes them.
    std::vector<std::int32_t> lengths(globalLengths_.begin(), globalLengths_.end());
    for (int l = 0; l < m_.L; ++l) {
        // Element size times the extents: size 4 with bounds 1:10 and 0:4 gives 4 * 10 * 5 = 200.
        // An upper bound below the lower one counts as one element.
        std::int64_t size = typeSize(m_.types[static_cast<std::size_t>(l)]);
        auto b = m_.bounds.find(m_.G + l);
        if (b != m_.bounds.end())
            for (auto [lo, hi] : b->second) size *= (lo == notConstant || hi == notConstant) ? 10 : std::max(1, hi - lo + 1);
        lengths.push_back(static_cast<std::int32_t>(size));
    }
    ByteWriter len;
    encodeLengths(len, lengths);

    // Output starts after the inputs are read, so an unreadable one throws before any of these
    // files is replaced.
    writeBytes(path("io"), io.take());
    writeBytes(path("dio"), dio.take());
    writeBytes(path("dhi"), dhi.take());
    writeBytes(path("dar"), dar.take());
    writeBytes(path("ar"), ar.take());
    writeBytes(path("dt0"), dt0.take());
    writeBytes(path("tm0"), tm0.take());
    writeBytes(path("rec"), rec.take());
    writeBytes(path("eqv"), eqv.take());
    writeBytes(path("len"), len.take());
}

Section ModuleWriter::loopSection(const Section& s, const std::vector<Loop>& inner) const {
    Section out = s;
    for (Dim& d : out)
        for (const Loop& l : inner)
            if (d.var == l.variable) d.var = -l.region;
    return out;
}

}  // namespace

// Writes the program-wide version and length files first, then one set of files per module. The
// syntax database must already be in place, since 0.gn, 0.dgn and the numbered files are read from
// it.
void writeUsageFiles(const std::string& dir, const UsageOptions& options) {
    std::vector<std::string> globals = readLines(dir + "/0.gn");
    int G = static_cast<int>(globals.size());
    auto dgn = readSets(readBytes(dir + "/0.dgn"), G);
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(G), 0);
    // Names 0 and 1 keep length 0. A name flagged in the second set gets 8, one starting with an
    // underscore and holding @ gets 4, and a module listed as saving data gets 4 whatever came
    // before.
    for (int g = 2; g < G; ++g) {
        const std::string& n = globals[static_cast<std::size_t>(g)];
        if (dgn.size() > 1 && dgn[1][static_cast<std::size_t>(g)]) lengths[static_cast<std::size_t>(g)] = 8;
        else if (!n.empty() && n[0] == '_' && n.find('@') != std::string::npos) lengths[static_cast<std::size_t>(g)] = 4;
        if (std::find(options.savedModules.begin(), options.savedModules.end(), n) != options.savedModules.end())
            lengths[static_cast<std::size_t>(g)] = 4;
    }
    ByteWriter ver;
    encodeDanVersionRecord(ver, DanVersionRecord{options.version, options.meanExtent});
    writeBytes(dir + "/0.ver", ver.take());
    ByteWriter len;
    encodeLengths(len, lengths);
    writeBytes(dir + "/0.len", len.take());

    for (int g = 0; g < G; ++g) {
        // The first set marks the modules; one without a statement file is passed over.
        if (dgn.empty() || !dgn[0][static_cast<std::size_t>(g)]) continue;
        std::string base = dir + "/" + std::to_string(g);
        if (!std::ifstream(base + ".ins")) continue;
        Module m;
        m.name = globals[static_cast<std::size_t>(g)];
        m.number = g;
        m.G = G;
        std::vector<std::string> locals = readLines(base + ".ln");
        // The test keeps a second run on the same database from adding the name again. The list in
        // memory gets it too, so it agrees with the file.
        if (locals.empty() || locals.back() != "_control") {
            std::ofstream(base + ".ln", std::ios::app) << "_control\n";
            locals.push_back("_control");
        }
        // L leaves control out: with G = 5 and three locals besides it, L = 3, T = 9 and control
        // is index 8.
        m.L = static_cast<int>(locals.size()) - 1;
        m.T = G + m.L + 1;
        Bytes tln = readBytes(base + ".tln");
        ByteReader t(tln);
        for (int l = 0; l < m.L; ++l) m.types.push_back(t.i32());
        auto dln = readSets(readBytes(base + ".dln"), m.L);
        m.isArray = dln.size() > 1 ? dln[1] : std::vector<std::uint8_t>(static_cast<std::size_t>(m.L), 0);
        // An entry for control, so that indexing by n - G holds up to T-1.
        m.isArray.push_back(0);
        // Sets from the seventh on are equivalence groups, one set per group.
        for (std::size_t k = 6; k < dln.size(); ++k) m.equivalences.push_back(dln[k]);
        Bytes ard = readBytes(base + ".ard");
        ByteReader a(ard);
        // A record is an id, a dimension count d, d pairs of bounds and then d strings. The
        // strings are not kept, but must be read to reach the next record.
        while (!a.at_end()) {
            std::int32_t id = a.i32();
            std::int32_t d = a.i32();
            if (!a.ok()) break;
            std::vector<std::pair<std::int32_t, std::int32_t>> b;
            for (int k = 0; k < d; ++k) {
                std::int32_t lo = a.i32();
                std::int32_t hi = a.i32();
                b.emplace_back(lo, hi);
            }
            for (int k = 0; k < d; ++k) a.cstr();
            // The same mapping from id to index as nameIndex, so that sectionOf finds the bounds.
            m.bounds[id >= 10000 ? G + id - 10000 : id] = b;
        }
        ModuleWriter writer(dir, m, options, lengths);
        writer.locals_ = locals;
        writer.write();
    }
}

}  // namespace zarn::test
