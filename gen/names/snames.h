// The names the generator invents for the parallel program (loop parts,
// section indices, bound arrays, the transfer buffer and its counters), made
// by one table of 29 kinds so that one object has one name in every file;
// and the dry pass in which a routine writer collects the names its body
// will use, to declare them before it writes the body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gen/names/model.h"

namespace zarn {

struct Gname;
struct Ins;
struct Lev;
struct Lname;
struct Prog;

enum Sname : int {
    Sname_npartsOfLoop = 0,  // parts of a split loop at run time
    Sname_notLastLoop = 1,   // 1 while a part other than the last is transferred
    Sname_dim = 2,           // DO index over the k-th section
    Sname_dimUp = 3,         // upper bound of the k-th section with the overlap cut
    Sname_copy = 4,          // loop: index over a part's iterations; local: its temporary
    Sname_partIndex = 5,     // DO index over the parts
    Sname_insLocal = 6,      // a local named after an instruction (unused)
    Sname_fst = 7,           // first part
    Sname_fs2 = 8,           // part where sending resumes
    Sname_lst = 9,           // last part
    Sname_cur = 10,          // current part
    Sname_sz = 11,           // iteration count
    Sname_stp = 12,          // iterations per part
    Sname_low = 13,          // first index value of the current part
    Sname_up = 14,           // last index value of the current part
    Sname_stp2 = 15,         // the loop's step as the loop took it at entry
    Sname_bnd = 16,          // bounds of every split loop of a level
    Sname_bndCom = 17,       // COMMON block of a level's bound arrays
    Sname_bndN = 18,         // position of the instruction in its level
    Sname_comName = 19,      // transferable name of a COMMON block or member
    Sname_minConvBytes = 20, // smallest strided transfer
    Sname_bufSize = 21,
    Sname_maxElems = 22,     // buffer capacity in elements of a type
    Sname_buf = 23,          // the buffer seen as an array of a type
    Sname_bufCom = 24,
    Sname_bufElems = 25,
    Sname_convElems = 26,
    Sname_convBytes = 27,
    Sname_convStep = 28,
    Sname__count = 29,
};

// The arguments of a kind; each kind reads only what its row names: a
// number (kinds 2, 3, 16 count, 18), a loop instruction, a local, a text, a
// global, a level with its bound locals (17), or a data type (22, 23).
struct SnameArgs {
    long num = 0;
    Ins* loop = nullptr;
    Lname* local = nullptr;
    const char* text = nullptr;
    Gname* gname = nullptr;
    Lev* level = nullptr;
    const std::vector<Lname*>* locals = nullptr;
    int dtype = 0;
};

std::string Sname_name(Prog* prog, int kind, const SnameArgs& args = {});
std::string Sname_decl(Prog* prog, int kind, const SnameArgs& args = {});
int Sname_dtype(Prog* prog, int kind, const SnameArgs& args = {});

// Shorthands for the common shapes.
inline std::string Sname_ofLoop(Prog* prog, int kind, Ins* loop) {
    SnameArgs a;
    a.loop = loop;
    return Sname_name(prog, kind, a);
}
inline std::string Sname_ofLocal(Prog* prog, int kind, Lname* local) {
    SnameArgs a;
    a.local = local;
    return Sname_name(prog, kind, a);
}
inline std::string Sname_ofNum(Prog* prog, int kind, long num) {
    SnameArgs a;
    a.num = num;
    return Sname_name(prog, kind, a);
}
inline std::string Sname_ofType(Prog* prog, int kind, int dtype) {
    SnameArgs a;
    a.dtype = dtype;
    return Sname_name(prog, kind, a);
}
inline std::string Sname_of(Prog* prog, int kind) { return Sname_name(prog, kind); }

// The identifier form of a type: its keyword without "*" ("real8").
std::string Sname_typeIdent(int dtype);

// A set of generated names to declare: each text once, in the order first
// collected, with its type (and its length for CHARACTER).
struct GenNames {
    struct Entry {
        std::string name;
        int dtype = 0;
        std::int32_t len = 0;
    };
    std::vector<Entry> entries;

    void add(const std::string& name, int dtype, std::int32_t len = 0);
    bool has(const std::string& name) const;
};

// The dry pass: while a collection is active, generated code is not written
// and every declared-kind name made is recorded. Starting again with the
// same set nests; ending the outermost switches the output on again.
void Sname_startCollection(GenNames* names);
GenNames* Sname_endCollection();
GenNames* Sname_collection();

}  // namespace zarn
