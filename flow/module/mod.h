// The module records: a program unit Mod with its schedule attributes and
// the top levels of its LPF tree, its local names Lname with their array
// dimensions Dim, its COMMON blocks Com, the bit sets that classify its
// locals, its equivalence groups and call relations; and the Fortran data
// types Dtype with the run's type-length table that the model file carries.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#include "base/families.h"
#include "base/fs.h"
#include "flow/lpf/nodes.h"
#include "flow/support/forms.h"
#include "flow/support/unit.h"
#include "formats/syntax/type_codes.h"

namespace zarn {

struct Prog;

// The model's data types are the Fortran type numbers of the database
// (TypeNumber), with 0 for no type; the names below are the ones the model
// code uses.
enum Dtype : int {
    __firstDtype = -1,
    noDtype = 0,
    byteDtype = typeNumberByte,
    logicalDtype = typeNumberLogical,
    integerDtype = typeNumberInteger,
    realDtype = typeNumberReal,
    doublePrecision = typeNumberDoublePrecision,
    complexDtype = typeNumberComplex,
    doubleComplex = typeNumberDoubleComplex,
    characterDtype = typeNumberCharacter,
    __lastDtype = typeNumberCharacter + 1,
};
inline constexpr int dtypeTableLength = __lastDtype - __firstDtype - 1;

// Byte length of one element of each type, in the run in use: the
// type-length options change entries 2 to 7; the model file saves the table
// and a load takes it over. A fresh run starts from the initial lengths.
const std::array<std::int32_t, dtypeTableLength>& Dtype_initialLengths();
std::array<std::int32_t, dtypeTableLength>& Dtype_lengths();
// One entry of Dtype_lengths; 0 outside the table.
std::int32_t Dtype_length(int dtype);
[[nodiscard]] int Dtype_check(int dtype);
// The keyword of a type ("" for none, "integer*2", "character" ...), as the
// generated code declares it.
const char* Dtype_name(int dtype);
// The type as a program's author writes it, for messages: upper case, with
// DOUBLE PRECISION and DOUBLE COMPLEX in two words ("INTEGER*2").
std::string Dtype_spelling(int dtype);

// --- Dim ----------------------------------------------------------------

inline constexpr std::int32_t notConstantBound = 2147483647;

struct Dim : Obj {
    std::int32_t num = 0;                // from 1
    std::int32_t low = 0;                // notConstantBound when not an integer constant
    std::int32_t up = 0;
    Str slow;                            // the bound texts as declared; "*" for assumed size
    Str sup;

    Dim() : Obj(DimClass) {}
};

[[nodiscard]] int Dim_check(const Obj* record);
Dim* Dim_new(std::int32_t num);
Dim* Dim_new_0();
void Dim_del(Dim* d);
[[nodiscard]] int Dim_eq(const Dim* a, const Dim* b);
[[nodiscard]] int Dim_less(const Dim* a, const Dim* b);
[[nodiscard]] int Dim_prn(const Dim* d);
[[nodiscard]] int Dim_wrt(const Dim* d, FS* fs);
void Dim_wrtForm(const Dim* d, FormWriter& w);
Dim* Dim_rd(FS* fs);

ZARN_ARRAY_FAMILY(Dim)

// --- LnameTrace -----------------------------------------------------------

struct LnameTrace : Obj {
    std::int32_t line = 0;
    std::int32_t pos = 0;

    LnameTrace() : Obj(LnameTraceClass) {}
};

[[nodiscard]] int LnameTrace_check(const Obj* record);
LnameTrace* LnameTrace_new();
void LnameTrace_del(LnameTrace* t);
[[nodiscard]] int LnameTrace_eq(const LnameTrace* a, const LnameTrace* b);
[[nodiscard]] int LnameTrace_prn(const LnameTrace* t);

ZARN_ARRAY_FAMILY(LnameTrace)

// --- Lname ----------------------------------------------------------------

struct Lname : Obj {
    std::int32_t num = 0;      // local number; database files say 10000 + num
    Str name;
    std::int32_t type = noDtype;
    std::int32_t len = 0;      // character length, or the element length of a sized type
    std::int32_t size = 0;     // bytes of the whole name
    Own<Arr, DimArr_del> dims; // by dimension number from 1; empty for a scalar
    std::int32_t declLine = 0;

    Lname() : Obj(LnameClass) {}
};

[[nodiscard]] int Lname_check(const Obj* record);
Lname* Lname_new(std::int32_t num, const char* name, int dtype);
Lname* Lname_new_0();
void Lname_del(Lname* ln);
[[nodiscard]] int Lname_eq(const Lname* a, const Lname* b);
[[nodiscard]] int Lname_less(const Lname* a, const Lname* b);
[[nodiscard]] int Lname_prn(const Lname* ln);
[[nodiscard]] int Lname_wrt(const Lname* ln, FS* fs);
void Lname_wrtForm(const Lname* ln, FormWriter& w);
Lname* Lname_rd(FS* fs);

std::int32_t Lname_elemLen(const Lname* ln);
Str* Lname_typeStr(const Lname* ln, Str* out);
Str* Lname_declStr(const Lname* ln, Str* out);
[[nodiscard]] int Lname_hasVarDim(const Lname* ln);
[[nodiscard]] int Lname_hasAstDim(const Lname* ln);
// Appends every identifier of the bound texts to `names` (a StrLst);
// whether the list is then non-empty, which a caller that walks the list
// need not look at.
int Lname_dimNames(const Lname* ln, Lst* names);

ZARN_ARRAY_FAMILY(Lname)

// --- Com ------------------------------------------------------------------

struct Com : Obj {
    std::int32_t num = 0;  // global number of the block
    Vec elems;             // its members among the module's locals
    std::int32_t size = 0;

    Com() : Obj(ComClass) {}
};

[[nodiscard]] int Com_check(const Obj* record);
Com* Com_new(std::int32_t num);
Com* Com_new_0();
void Com_del(Com* com);
[[nodiscard]] int Com_eq(const Com* a, const Com* b);
[[nodiscard]] int Com_less(const Com* a, const Com* b);
[[nodiscard]] int Com_prn(const Com* com);
[[nodiscard]] int Com_wrt(const Com* com, FS* fs);
void Com_wrtForm(const Com* com, FormWriter& w);
Com* Com_rd(FS* fs);
SearchKey<Com> Com_key(std::int32_t num);

ZARN_LIST_FAMILY(Com)

// --- Mod ------------------------------------------------------------------

inline void ModLst_del(Lst* lst);

struct Mod : Node {
    std::int32_t num = 0;  // global number of its name; <num> of its database files
    Own<Lst, LevLst_del> levs;
    std::int32_t hasStrFun = 0;
    Vec joint;
    Vec pred;
    Vec foll;
    std::int32_t nvl = 0;
    Own<Arr, LnameArr_del> lnames;
    std::int32_t firstLine = 0;
    std::int32_t lastLine = 0;
    Vec isArg;
    Vec isArr;
    Vec isAstDeclArr;
    Vec isArgDeclArr;
    Vec isComDeclArr;
    Vec isSave;
    Vec isParam;
    Vec isLoc;
    Vec isFun;
    Vec isStatFun;
    Vec isExtern;
    Vec isIntr;
    Own<Lst, VecLst_del> equivs;
    Own<Lst, ComLst_del> coms;
    Com* com = nullptr;  // its local COMMON block, also an element of coms
    std::int32_t hasFile = 0;
    std::int32_t hasWrk = -1;  // -1 until computed
    std::int32_t hasUser = 0;
    std::int32_t hasData = 0;
    std::int32_t hasImplicitNone = 0;
    ShallowLst calls;
    std::vector<std::pair<std::int32_t, std::int32_t>> items;  // filled by the code generator

    Mod() : Node(ModClass) {}
};

[[nodiscard]] int Mod_check(const Obj* record);
Mod* Mod_new_a(std::int32_t num, std::int32_t firstLine, std::int32_t lastLine);
Mod* Mod_new(std::int32_t num);
Mod* Mod_new_0();
void Mod_del(Mod* mod);  // the shared records are left alone
Mod* Mod_null();
SearchKey<Mod> Mod_key(std::int32_t num);
[[nodiscard]] int Mod_eq(const Mod* a, const Mod* b);
[[nodiscard]] int Mod_less(const Mod* a, const Mod* b);
[[nodiscard]] int Mod_prn(const Mod* mod);
// Stored form: stamp, LB, num, levels, hasStrFun, joint, pred, foll, nvl,
// lnames, firstLine, lastLine, the twelve name sets, equivs, coms, the
// number of com (0 for none), hasFile, hasWrk, hasUser, hasData,
// hasImplicitNone. calls and items are not stored.
[[nodiscard]] int Mod_wrt(const Mod* mod, FS* fs);
void Mod_wrtForm(const Mod* mod, FormWriter& w);
Mod* Mod_rd(FS* fs);
// Reads a stored module over `mod`, replacing its parts; 0 when a read failed.
[[nodiscard]] int Mod_rdInto(Mod* mod, FS* fs);

ZARN_LIST_FAMILY(Mod)

Lname* Mod_lname(const Mod* mod, std::int32_t k);
Lname* Mod_findLname(const Mod* mod, const char* text);
const char* Mod_name(const Mod* mod, const Prog* prog);
[[nodiscard]] int Mod_hasWrk(Mod* mod, Prog* prog);
[[nodiscard]] int Mod_hasParLev(const Mod* mod, const Prog* prog);
[[nodiscard]] int Mod_hasUser(const Mod* mod);
[[nodiscard]] int Mod_isJointAll(const Mod* mod, const Lst* mods);
[[nodiscard]] int Mod_comOf(const Mod* mod, std::int32_t k, Com** found);
[[nodiscard]] int Mod_hasArgs(const Mod* mod);
std::int32_t Mod_equivMax(const Mod* mod, std::int32_t k);
std::int32_t Com_size(const Com* com, const Mod* mod);

}  // namespace zarn
