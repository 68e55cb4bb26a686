// zarn_dbdump: prints the syntax database of a directory as text, with
// names in place of numbers, for tests and for people debugging; with
// --check it checks the invariants that hold between the files instead.
// It only reads: containers are opened read-only and never closed for
// writing.
//
//   zarn_dbdump <database directory>
//   zarn_dbdump --check <database directory>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace {

using zarn::ByteReader;
using Bytes = std::vector<std::uint8_t>;

// main sets this before it calls dump, and readFile puts it and a slash before each name.
std::string dir;

// Returns nullopt for a file that cannot be opened and an empty vector for an empty one. Only the
// caller for 0.fn uses the difference; the others take a missing file as empty, and it shows up
// when sizes are compared.
std::optional<Bytes> readFile(const std::string& name) {
    zarn::NFILE* f = zarn::nfopen(dir + "/" + name, "rbo");
    if (f == nullptr) return std::nullopt;
    Bytes out;
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = zarn::nfread(buffer, 1, sizeof buffer, f)) > 0;) out.insert(out.end(), buffer, buffer + n);
    zarn::nfclose(f);
    return out;
}

// Splits at newlines and keeps empty lines, since a line's position is its number in the parallel
// files. A last line without newline counts too: "a\n\nb" gives three lines, "a\n" gives one.
std::vector<std::string> lines(const Bytes& b) {
    std::vector<std::string> out;
    std::string line;
    for (std::uint8_t c : b) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// Drops the directories, so that dumps of the same sources under different paths can be compared
// as text.
std::string baseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The tables that belong to the whole database rather than to one module. An index into globals is
// the global's id, types runs parallel to globals, and setBytes parallel to sets.
struct Database {
    std::vector<std::string> files;  // 0.fn
    std::vector<std::string> globals;
    std::vector<std::int32_t> types;
    std::vector<std::vector<std::int32_t>> sets;  // 0.dgn members
    std::vector<std::int32_t> setBytes;           // their byte counts
    // Collected during the whole walk and printed at its end, so one damaged file does not hide
    // the findings in the next.
    std::vector<std::string> problems;
};

// Reads the PackedBitSet records of a file: the members of each.
std::vector<std::vector<std::int32_t>> packedSets(ByteReader& r, bool& ok, std::vector<std::int32_t>* sizes = nullptr) {
    std::vector<std::vector<std::int32_t>> sets;
    while (!r.at_end()) {
        std::int32_t count = r.i32();
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        // On damage the sets read so far are kept and ok is cleared; it is never set here, so the
        // caller must start it as true.
        if (!r.ok() || count < 0 || static_cast<std::size_t>(count) > r.remaining()) {
            ok = false;
            break;
        }
        auto bytes = r.bytes(static_cast<std::size_t>(count));
        if (sizes) sizes->push_back(count);
        std::vector<std::int32_t> members;
        // Bit i lies in byte i / 8 with the lowest bit first: the bytes 5 and 1 give the members
        // 0, 2 and 8, in rising order.
        for (std::size_t i = 0; i < bytes.size() * 8; ++i)
            if (bytes[i / 8] & (1u << (i % 8))) members.push_back(static_cast<std::int32_t>(i));
        sets.push_back(members);
    }
    return sets;
}

// Turns ids into names and binary records into text. Global names come from the Database it refers
// to, local ones from the last setLocals call, so dump has to set the locals of a module before it
// prints any of that module's records.
class Dumper {
public:
    explicit Dumper(Database& db) : db_(db) {}

    // An id outside the table is printed as # and its number, so a damaged database can still be
    // dumped.
    std::string global(std::int32_t id) const {
        if (id == -1) return "zarn_goto";
        if (id >= 0 && static_cast<std::size_t>(id) < db_.globals.size()) return db_.globals[static_cast<std::size_t>(id)];
        return "#" + std::to_string(id);
    }
    std::string name(std::int32_t id) const {
        // 32004 must be tested first, because by its size it would count as a local. Below 10000
        // an id is global; from there on, 10000 + k is local k. With three locals, 10002 is the
        // last of them, 10003 prints as _control and 10004 as #10004.
        if (id == 32004) return "*";
        if (id < 10000) return global(id);
        std::size_t k = static_cast<std::size_t>(id - 10000);
        if (k < locals_.size()) return locals_[k];
        if (k == locals_.size()) return "_control";
        return "#" + std::to_string(id);
    }

    void setLocals(std::vector<std::string> l) { locals_ = std::move(l); }

    // A name item at the reader: NameId, optionally -21 pairs -22.
    std::string item(const std::vector<std::int32_t>& w, std::size_t& i) const {
        // Needs i inside w, and leaves it behind the item, including the closing -22. At least one
        // word is consumed, which keeps the loops of namesRecord moving.
        std::string out = name(w[i++]);
        if (i < w.size() && w[i] == -21) {
            ++i;
            out += "(";
            bool first = true;
            // The words between -21 and -22 are read in pairs, so i + 1 is tested too: a single
            // word left at the end is no pair.
            while (i + 1 < w.size() && w[i] != -22) {
                std::int32_t v = w[i], c = w[i + 1];
                i += 2;
                if (!first) out += ",";
                first = false;
                // A pair (0, c) is the constant c, (1, 0) an unknown subscript, and otherwise v is
                // a name with c added. With local 0 called i, the pairs (0, 5) and (10000, -1)
                // print as (5,i-1). The plus is added by hand, while a minus comes from to_string.
                if (v == 0) {
                    out += std::to_string(c);
                } else if (v == 1 && c == 0) {
                    out += "?";
                } else {
                    out += name(v) + (c >= 0 ? "+" : "") + std::to_string(c);
                }
            }
            if (i < w.size()) ++i;
            out += ")";
        }
        return out;
    }

    // The markers split the words: defined items up to -10000, used items up to -20000, then the
    // calls, each a name with its arguments between -10001 and -10002. The words 10000 -10000
    // 10001 -20000 print as "def a | use b | calls" for locals a and b. The end is tested
    // throughout, so a record that lacks markers still prints.
    std::string namesRecord(const std::vector<std::int32_t>& w) const {
        std::string out = "def";
        std::size_t i = 0;
        while (i < w.size() && w[i] != -10000) out += " " + item(w, i);
        out += " | use";
        if (i < w.size()) ++i;
        while (i < w.size() && w[i] != -20000) out += " " + item(w, i);
        if (i < w.size()) ++i;
        out += " | calls";
        while (i < w.size()) {
            out += " " + name(w[i++]) + "(";
            if (i < w.size() && w[i] == -10001) ++i;
            bool first = true;
            while (i < w.size() && w[i] != -10002) {
                if (!first) out += ",";
                first = false;
                out += item(w, i);
            }
            if (i < w.size()) ++i;
            out += ")";
        }
        return out;
    }

    std::string pragmaStream(ByteReader& r) const {
        std::string out;
        while (!r.at_end()) {
            std::uint8_t b = r.u8();
            // Byte 5 introduces a reference: two integers, of which the first decides whether the
            // second is looked up as a global (129) or by name(). Other bytes stand for themselves
            // if printable and appear as a number in brackets if not.
            if (b == 5) {
                std::int32_t flags = r.i32(), id = r.i32();
                out += "<" + std::to_string(flags) + ":" + (flags == 129 ? global(id) : name(id)) + ">";
            } else if (b >= 32 && b < 127) {
                out += static_cast<char>(b);
            } else {
                out += "[" + std::to_string(b) + "]";
            }
        }
        return out;
    }

    std::string timeHeader(ByteReader& r) const {
        std::int32_t given = r.i32();
        double seconds = r.f64();
        // The longest possible text, with an 11-character integer and a 13-character %g value, has
        // 32 characters and fits.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "time(%d,%g) ", given, seconds);
        return buffer;
    }

    std::string clauses(ByteReader& r) const {
        std::string out;
        for (;;) {
            // The start of each clause is remembered because only its tag tells whether it is one.
            // Any tag other than 14, 15 or 16 belongs to what follows, and the reader goes back to
            // it, so that the caller finds the time header or the stream complete.
            std::size_t mark = r.pos();
            std::uint8_t tag = r.u8();
            if (!r.ok()) break;
            if (tag == 14) {
                std::int32_t n = r.i32();
                // A negative length is read as 0; cast directly, it would become a huge size.
                auto t = r.bytes(static_cast<std::size_t>(std::max(0, n)));
                out += "on[" + std::string(t.begin(), t.end()) + "] ";
            } else if (tag == 15) {
                out += "by[";
                while (!r.at_end()) {
                    std::uint8_t b = r.u8();
                    out += b >= 32 && b < 127 ? std::string(1, static_cast<char>(b)) : "[" + std::to_string(b) + "]";
                    // Byte 8 ends the clause and is printed before the loop stops, so the bytes of
                    // "I" and 8 give by[I[8]].
                    if (b == 8) break;
                }
                out += "] ";
            } else if (tag == 16) {
                out += "with[";
                // Four texts are read in every case, so the commas show which of them are empty:
                // with[a,,,] has only the first.
                for (int k = 0; k < 4; ++k) {
                    std::int32_t n = r.i32();
                    auto t = r.bytes(static_cast<std::size_t>(std::max(0, n)));
                    out += (k ? "," : "") + std::string(t.begin(), t.end());
                }
                out += "] ";
            } else {
                r.seek(mark);
                break;
            }
        }
        return out;
    }

    std::string pragma(std::int32_t code, const Bytes& body) const {
        ByteReader r(body);
        std::string out;
        // The code decides which header stands before the common stream. 405 is a text followed by
        // the layout of 406, hence the fall through. Where a time header may be absent, at_end
        // tells; codes without a case have no header at all.
        switch (code) {
            case 405: out += "text[" + r.cstr() + "] ";
                [[fallthrough]];
            case 406: out += "count=" + std::to_string(r.i32()) + " ";
                if (!r.at_end()) out += timeHeader(r);
                break;
            case 404: out += timeHeader(r); break;
            case 407:
            case 408:
                out += clauses(r);
                if (!r.at_end()) out += timeHeader(r);
                break;
            case 409:
            case 410:
                out += clauses(r);
                if (!r.at_end()) out += timeHeader(r);
                break;
            case 411: out += "count=" + std::to_string(r.i32()) + " "; break;
            default: break;
        }
        out += pragmaStream(r);
        // Damage found here is marked in the text itself, not added to db.problems.
        if (!r.ok()) out += " (damaged)";
        return out;
    }

private:
    // A reference, so tables filled after construction are seen; the Database must outlive the
    // Dumper.
    Database& db_;
    std::vector<std::string> locals_;
};

// Indexed by the kind in 0.mod, 1 to 10. The caller tests the range first and prints "?" for
// anything else.
const char* const kModKinds[] = {"?", "exec", "spec", "header", "end", "decl", "save", "data", "pragma", "stmtfn", "stop"};

// Builds the whole text in memory while collecting problems, and decides only at the end which of
// the two to print. The order matters: 0.fn comes before 0.ds, whose records hold file numbers,
// 0.gn before records that name globals, and 0.mln before the modules, since it lists them.
int dump(bool check) {
    Database db;
    std::ostringstream out;
    auto problem = [&](const std::string& text) { db.problems.push_back(text); };

    // 0.fn
    if (auto fn = readFile("0.fn")) {
        ByteReader r(*fn);
        std::int32_t count = r.i32();
        // The stored count is one more than the number of names, hence the start at 1: a count of
        // 5 is followed by four names. A name whose length does not fit ends the loop, and the
        // size test below then reports it.
        for (std::int32_t i = 1; i < count && r.ok(); ++i) {
            std::int32_t n = r.i32();
            if (n < 0 || static_cast<std::size_t>(n) > r.remaining()) break;
            auto t = r.bytes(static_cast<std::size_t>(n));
            db.files.emplace_back(t.begin(), t.end());
        }
        if (!r.ok() || !r.at_end() || static_cast<std::int32_t>(db.files.size()) + 1 != count) problem("0.fn damaged");
    } else {
        problem("0.fn missing");
    }
    out << "0.fn:";
    for (const auto& f : db.files) out << " " << baseName(f);
    out << "\n";

    // 0.src and 0.ds
    std::vector<std::string> src = lines(readFile("0.src").value_or(Bytes{}));
    Bytes ds = readFile("0.ds").value_or(Bytes{});
    // Each line of 0.src has a record of 8 bytes in 0.ds, its file and line number, so 10 lines
    // need 80 bytes.
    if (ds.size() != src.size() * 8) problem("0.src has " + std::to_string(src.size()) + " lines, 0.ds " + std::to_string(ds.size() / 8) + " records");
    {
        ByteReader r(ds);
        std::map<std::int32_t, std::vector<std::string>> sources;
        for (std::size_t i = 0; i < src.size() && r.remaining() >= 8; ++i) {
            std::int32_t file = r.i32(), line = r.i32();
            out << "src " << i + 1 << " f" << file << ":" << line << " |" << src[i] << "\n";
            if (file < 0 || static_cast<std::size_t>(file) >= db.files.size()) {
                problem("0.ds record " + std::to_string(i + 1) + " names no file");
                continue;
            }
            // Each source is read only once, when a record first names it. A relative name
            // resolves against the current directory, so the dumper has to run where the database
            // was made. A source that cannot be opened leaves no lines, and its non-empty copies
            // are then reported as different.
            auto [it, inserted] = sources.try_emplace(file);
            if (inserted) {
                std::ifstream in(db.files[static_cast<std::size_t>(file)]);
                for (std::string l; std::getline(in, l);) it->second.push_back(l);
            }
            const auto& text = it->second;
            // Line numbers start at 1, file numbers at 0. A line outside the source compares as an
            // empty text.
            std::string expected = line >= 1 && static_cast<std::size_t>(line) <= text.size() ? text[static_cast<std::size_t>(line) - 1] : "";
            if (expected != src[i]) problem("0.src line " + std::to_string(i + 1) + " differs from its source line");
        }
    }

    // 0.gn, 0.tgn, 0.dgn
    db.globals = lines(readFile("0.gn").value_or(Bytes{}));
    Bytes tgn = readFile("0.tgn").value_or(Bytes{});
    if (tgn.size() != db.globals.size() * 4) problem("0.tgn does not match 0.gn");
    ByteReader tr(tgn);
    // Fills up with 0 when 0.tgn is short, so that types has an entry for each global and can be
    // indexed below.
    for (std::size_t i = 0; i < db.globals.size(); ++i) db.types.push_back(tr.remaining() >= 4 ? tr.i32() : 0);
    {
        Bytes dgn = readFile("0.dgn").value_or(Bytes{});
        ByteReader r(dgn);
        bool ok = true;
        db.sets = packedSets(r, ok, &db.setBytes);
        if (!ok || db.sets.size() != 3) problem("0.dgn damaged");
        // Brings both lists to three entries whatever was read, because the loop below indexes
        // them without a test.
        db.sets.resize(3);
        db.setBytes.resize(3);
    }
    Dumper d(db);
    out << "0.gn:\n";
    for (std::size_t i = 0; i < db.globals.size(); ++i) out << "  " << i << " " << db.globals[i] << " t=" << db.types[i] << "\n";
    static const char* const setNames[] = {"isMod", "isCom", "isBlockData"};
    for (int k = 0; k < 3; ++k) {
        out << "  " << setNames[k] << "[" << db.setBytes[static_cast<std::size_t>(k)] << "]:";
        for (std::int32_t m : db.sets[static_cast<std::size_t>(k)]) out << " " << d.global(m);
        out << "\n";
    }

    // 0.mln
    out << "0.mln:\n";
    std::vector<std::int32_t> modules;
    {
        Bytes mln = readFile("0.mln").value_or(Bytes{});
        ByteReader r(mln);
        while (!r.at_end()) {
            std::int32_t n = r.i32();
            // n counts the words of the record, the module itself first and then the procedures it
            // calls: a main program calling three has n = 4. n must be at least 1, since the
            // module's own id is read without a further test.
            if (!r.ok() || n < 1 || static_cast<std::size_t>(n) * 4 > r.remaining()) {
                problem("0.mln damaged");
                break;
            }
            std::int32_t self = r.i32();
            modules.push_back(self);
            out << "  " << d.global(self) << " ->";
            for (std::int32_t k = 1; k < n; ++k) out << " " << d.name(r.i32());
            out << "\n";
        }
    }

    // 0.mod, 0.prt
    out << "0.mod:\n";
    {
        Bytes mod = readFile("0.mod").value_or(Bytes{});
        if (mod.size() % 12 != 0) problem("0.mod damaged");
        ByteReader r(mod);
        while (r.remaining() >= 12) {
            // The three reads happen in the order written, as C++ completes each initializer of a
            // declaration before the next. The readers below rely on this as well.
            std::int32_t beg = r.i32(), kind = r.i32(), num = r.i32();
            out << "  src " << beg << " " << (kind >= 1 && kind <= 10 ? kModKinds[kind] : "?") << " " << d.global(num) << "\n";
        }
        Bytes prt = readFile("0.prt").value_or(Bytes{});
        ByteReader p(prt);
        while (!p.at_end() && p.ok()) {
            std::int32_t start = p.i32(), type = p.i32();
            std::string texts[2];
            for (auto& t : texts) {
                std::int32_t n = p.i32();
                if (n < 1 || static_cast<std::size_t>(n) > p.remaining()) {
                    problem("0.prt damaged");
                    break;
                }
                t = p.cstr();
            }
            out << "0.prt: src " << start << " " << type << " [" << texts[0] << "] [" << texts[1] << "]\n";
        }
    }

    // Per module.
    for (std::int32_t m : modules) {
        std::string prefix = std::to_string(m) + ".";
        std::vector<std::string> locals = lines(readFile(prefix + "ln").value_or(Bytes{}));
        std::vector<std::string> plain;
        // A leading % is dropped for the names used in records, while the table of locals below
        // still prints it. setLocals has to come before the first d.name of this module, or the
        // ids would resolve against the previous one.
        for (const auto& l : locals) plain.push_back(!l.empty() && l[0] == '%' ? l.substr(1) : l);
        d.setLocals(plain);
        out << "module " << m << " " << d.global(m) << "\n";
        Bytes tln = readFile(prefix + "tln").value_or(Bytes{});
        if (tln.size() != locals.size() * 4) problem(prefix + "tln does not match " + prefix + "ln");
        ByteReader tl(tln);
        Bytes dln = readFile(prefix + "dln").value_or(Bytes{});
        ByteReader dr(dln);
        bool ok = true;
        std::vector<std::int32_t> sizes;
        auto sets = packedSets(dr, ok, &sizes);
        // The first six sets are the flags of the locals, in the order of the table below; each
        // set after them is one equivalence group.
        if (!ok || sets.size() < 6) problem(prefix + "dln damaged");
        out << "  sets of " << (sizes.empty() ? 0 : sizes[0]) << " bytes\n";
        for (std::int32_t size : sizes)
            if (size != sizes[0]) problem(prefix + "dln sets differ in size");
        // Pads a damaged file to six sets so that has() can index them, but keeps the groups
        // beyond.
        sets.resize(std::max<std::size_t>(sets.size(), 6));
        auto has = [&](std::size_t set, std::size_t k) {
            for (std::int32_t x : sets[set])
                if (static_cast<std::size_t>(x) == k) return true;
            return false;
        };
        static const char* const flags[] = {"arg", "arr", "save", "loc", "ext", "intr"};
        for (std::size_t k = 0; k < locals.size(); ++k) {
            out << "  " << k << " " << locals[k] << " t=" << (tl.remaining() >= 4 ? tl.i32() : 0);
            for (std::size_t f = 0; f < 6; ++f)
                if (has(f, k)) out << " " << flags[f];
            out << "\n";
        }
        for (std::size_t g = 6; g < sets.size(); ++g) {
            out << "  equivalence";
            // Members are positions in the table of locals; adding 10000 makes them the ids that
            // name() expects.
            for (std::int32_t x : sets[g]) out << " " << d.name(10000 + x);
            out << "\n";
        }
        Bytes dcb = readFile(prefix + "dcb").value_or(Bytes{});
        ByteReader cr(dcb);
        while (!cr.at_end()) {
            std::int32_t rl = cr.i32(), block = cr.i32();
            // rl includes the 4 bytes of the block id, so rl = 6 leaves 2 bytes of bits, room for
            // 16 locals. Anything under 4 would make the length negative.
            if (!cr.ok() || rl < 4 || static_cast<std::size_t>(rl - 4) > cr.remaining()) {
                problem(prefix + "dcb damaged");
                break;
            }
            auto bits = cr.bytes(static_cast<std::size_t>(rl - 4));
            out << "  common " << d.global(block) << ":";
            for (std::size_t i = 0; i < bits.size() * 8; ++i)
                if (bits[i / 8] & (1u << (i % 8))) out << " " << d.name(static_cast<std::int32_t>(10000 + i));
            out << "\n";
        }
        Bytes map = readFile(prefix + "@").value_or(Bytes{});
        ByteReader mr(map);
        while (mr.remaining() >= 8) {
            std::int32_t local = mr.i32(), global = mr.i32();
            out << "  member " << d.name(local) << " = " << d.global(global) << "\n";
        }
        Bytes ard = readFile(prefix + "ard").value_or(Bytes{});
        ByteReader ar(ard);
        while (!ar.at_end()) {
            std::int32_t id = ar.i32(), dims = ar.i32();
            // The test covers the numeric bounds, 8 bytes per dimension. The bound texts have no
            // stored length and are checked by ar.ok() after reading. All the numbers come before
            // the first text, hence two loops.
            if (!ar.ok() || dims < 0 || static_cast<std::size_t>(dims) * 8 > ar.remaining()) {
                problem(prefix + "ard damaged");
                break;
            }
            out << "  array " << d.name(id);
            for (std::int32_t k = 0; k < dims; ++k) {
                std::int32_t lo = ar.i32(), hi = ar.i32();
                out << " " << lo << ":" << hi;
            }
            for (std::int32_t k = 0; k < dims; ++k) out << " [" << ar.cstr() << "]";
            if (!ar.ok()) problem(prefix + "ard damaged");
            out << "\n";
        }
        Bytes ins = readFile(prefix + "ins").value_or(Bytes{});
        Bytes ni = readFile(prefix + "ni").value_or(Bytes{});
        Bytes dos = readFile(prefix + "do").value_or(Bytes{});
        if (ins.size() % 32 != 0) problem(prefix + "ins damaged");
        // Three files are read in step: each 32-byte record of ins goes with the next record of
        // ni, and each DO statement also takes the next record of do. A statement that failed to
        // take its record would shift all that follow.
        ByteReader ir(ins), nr(ni), dr2(dos);
        std::size_t insCount = 0, niCount = 0, doStatements = 0, doRecords = 0;
        while (ir.remaining() >= 32) {
            std::int32_t f[8];
            for (auto& x : f) x = ir.i32();
            ++insCount;
            out << "  src " << f[2] << " f" << f[1] << ":" << f[0] << " type=" << f[3] << " lab=" << f[4] << "," << f[5]
                << " calls=" << f[6] << " cost=" << f[7] << "\n";
            std::int32_t c = nr.i32();
            if (!nr.ok() || c < 0 || static_cast<std::size_t>(c) > nr.remaining()) {
                problem(prefix + "ni has fewer records than " + prefix + "ins");
                continue;
            }
            ++niCount;
            auto body = nr.bytes(static_cast<std::size_t>(c));
            if (f[3] >= 400 && f[3] <= 411) {
                out << "    " << d.pragma(f[3], Bytes(body.begin(), body.end())) << "\n";
                continue;
            }
            ByteReader br(body);
            std::vector<std::int32_t> words;
            while (br.remaining() >= 4) words.push_back(br.i32());
            out << "    " << d.namesRecord(words) << "\n";
            std::int32_t groups = 0;
            // Each call in the record has one -10001, so their number must equal the call count
            // stored in ins.
            for (std::int32_t w : words) groups += w == -10001;
            if (groups != f[6]) problem(prefix + "ins numCalls differs from the call groups at src " + std::to_string(f[2]));
            // Takes type 8 and also 1008, 2008 and so on as DO statements.
            if (f[3] % 1000 == 8) {
                ++doStatements;
                std::int32_t var = dr2.i32(), label = dr2.i32(), a = dr2.i32(), b = dr2.i32(), s = dr2.i32();
                std::string t1 = dr2.cstr(), t2 = dr2.cstr(), t3 = dr2.cstr();
                if (!dr2.ok()) {
                    problem(prefix + "do has fewer records than DO statements");
                    continue;
                }
                ++doRecords;
                out << "    do " << d.name(var) << " label=" << label << " " << a << "," << b << "," << s << " [" << t1
                    << "] [" << t2 << "] [" << t3 << "]\n";
            }
        }
        // Records of ni left after the last statement are counted as well: with 3 in ins and 5 in
        // ni, the comparison below would otherwise see 3 and 3.
        while (nr.remaining() >= 4) {
            std::int32_t c = nr.i32();
            if (c < 0 || static_cast<std::size_t>(c) > nr.remaining()) break;
            nr.bytes(static_cast<std::size_t>(c));
            ++niCount;
        }
        if (insCount != niCount) problem(prefix + "ins and " + prefix + "ni differ in record count");
        // The counters show a missing record, and at_end shows one too many.
        if (doStatements != doRecords || !dr2.at_end()) problem(prefix + "do does not hold one record per DO statement");
    }

    // With --check only the problems are printed, and the status is 1 if there are any. A dump
    // returns 0 in either case and lists them after the text.
    if (check) {
        for (const auto& p : db.problems) std::printf("%s\n", p.c_str());
        return db.problems.empty() ? 0 : 1;
    }
    std::fputs(out.str().c_str(), stdout);
    for (const auto& p : db.problems) std::printf("PROBLEM: %s\n", p.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: zarn_dbdump [--check] <database directory>\n");
        // Status 2 keeps a wrong command line apart from 1, which means that problems were found.
        return 2;
    }
    dir = argv[argc - 1];
    // Reads 0.ext at the first virtual open, like the analysis stages, and
    // never changes a container.
    zarn::name_of_me = 3;
    // A database written with -f has no extension table: plain files only.
    if (std::FILE* ext = std::fopen((dir + "/0.ext").c_str(), "rb")) {
        // The file was opened only to see whether it exists; the name layer reads it again by
        // itself.
        std::fclose(ext);
    } else {
        // Has to be set before dump, which makes the first nfopen call.
        zarn::dava_use = 0;
    }
    int status = dump(check);
    // _Exit neither flushes the standard streams nor runs exit handlers and static destructors, so
    // without this flush the end of the output could be lost.
    std::fflush(stdout);
    std::_Exit(status);
}
