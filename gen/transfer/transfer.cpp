// Transfer code of descriptor items: the reference with its sections turned
// into generated DO loops over a typed buffer, a strided call where the
// elements lie at a constant distance (the element loop as its fallback),
// reductions combined on the MASTER, induction variables passed as the
// values at the start and end of each part. A local array's elements move
// only inside its declared bounds, which are its storage: the section the
// analysis took from the loop may reach past them (guarded neighbours). A
// dummy array's section moves whole, as the loop's subscripts reach it
// (`reach.h` keeps on the master the levels whose reach is not known).
#include "gen/transfer/transfer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/des.h"
#include "flow/stat/stat.h"
#include "flow/stat/titem_parse.h"
#include "flow/support/app_errors.h"
#include "formats/parallel/des_record.h"
#include "gen/frame/lines.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/snames.h"
#include "gen/support/support.h"
#include "gen/transfer/reach.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

inline constexpr const char* unitTransfer = "source/pack";

// The instruction whose undetermined overlap a run reported last.
struct OverlapWarning : RunPart {
    std::uint32_t reportedFor = 0;
};

std::string S(const Str& s) { return Str_s(&s) ? Str_s(&s) : ""; }

using gen_lines::code;
using gen_lines::in;
using gen_lines::out;

bool internal(const char* condition) {
    Flow_internal(unitTransfer, condition);
    return false;
}

std::int64_t typeLength(int dtype) {
    if (dtype <= noDtype || dtype >= dtypeTableLength) return 0;
    return Dtype_length(dtype);
}

// The profile counter of the side being written.
const char* sizeSlot() { return Out_isMst() ? "zarn_prof_isize" : "zarn_prof_osize"; }

// Under -tm, the profile line counting the bytes of `count` elements of
// `len` bytes sent point to point (a broadcast is not counted).
void profElems(const std::string& count, long long len, bool bcast) {
    if (!Env_isSwt(EnvSwt_tm) || bcast) return;
    code(formatted("zarn_prof( %s ) = zarn_prof( %s ) + (%s)*%lld", sizeSlot(), sizeSlot(), count.c_str(), len));
}

// Statements that change program variables run only in the last of the
// repeated transfers of a profiled packet.
template <class F>
void underRepetitions(F&& write) {
    bool repeated = Env_isSwt(EnvSwt_rpdt) != 0;
    if (repeated) {
        code("if ( zarn_prof_rep.eq.zarn_prof_numReps ) then");
        in();
    }
    write();
    if (repeated) {
        out();
        code("endif");
    }
}

// One section or subscript of a reference.
using Part = TitemSection;

// The declared bounds of one dimension of a local array that a transfer
// stays within; an empty upper bound leaves the dimension unchecked.
struct Extent {
    std::string low, up;
};

// A descriptor item while its code is written.
struct Item {
    Ditem* ditem = nullptr;
    Ins* ins = nullptr;
    Mod* mod = nullptr;
    Prog* prog = nullptr;
    Lname* lname = nullptr;
    int direction = 0;
    int side = 0;
    bool bcast = false;

    std::string name, ref, subsText, text2, text3, convRef, convLoopRef;
    std::vector<Part> dims, subs;
    std::vector<Extent> extent;  // by subscript position, for a local array
    bool blockStart = false;     // only the start of its COMMON block limits it
    std::int32_t optDim = 0;
    bool optIsIndex = false;
    bool hasBigLoop = false;
    bool hasOver = false;
    bool forLastOnly = false;

    bool isSend() const { return direction == Transfer_send; }
    bool isInput() const { return direction == side; }
    bool isOutput() const { return direction != side; }
    bool isLocal() const { return ditem->name >= static_cast<std::uint32_t>(prog->nvg); }
    std::string loopCopy() const { return Sname_ofLoop(prog, Sname_copy, ins); }
    std::string partLow() const { return Sname_ofLoop(prog, Sname_low, ins); }
    std::string partUp() const { return Sname_ofLoop(prog, Sname_up, ins); }
    std::string curPart() const { return Sname_ofLoop(prog, Sname_cur, ins); }
    std::string lastPart() const { return Sname_ofLoop(prog, Sname_lst, ins); }
    bool hasConv() const {
        return optDim > 0 && (!(ditem->type == DitemType_reduction || ditem->type == DitemType_induction) || bcast);
    }
    const std::vector<Part>& loopDims() const { return hasConv() ? subs : dims; }
    BufferType bufferType() const {
        return BufferType{lname->type, lname->type == characterDtype ? lname->len : 0};
    }
    std::int64_t elemLength() const { return Sup_typeLength(bufferType()); }
};

std::string routineOf(const Item& t) {
    if (t.bcast) return "zarn_broadcast";
    return t.isSend() ? "zarn_net_send" : "zarn_net_receive";
}

// The step of a split loop's sections: the one the loop took at entry, which
// every routine that moves a part holds (sent and received with the part,
// set from the level's bounds before a DYNAMIC broadcast). A step written
// as the constant 1 stays the text "1", which chooses the contiguous forms.
std::string doStep(Item& t) {
    HeldStat stat(t.prog, t.ins);
    if (!stat || !stat->dol) {
        internal("stat->dol != NULL");
        return "1";
    }
    std::string step;
    for (char c : S(stat->dol->sstep))
        if (c != ' ') step += c;
    if (step.empty() || step == "1") return "1";
    return Sname_ofLoop(t.prog, Sname_stp2, t.ins);
}

// --- Parsing ----------------------------------------------------------------

// An induction's value at the start of each part comes from the loop's start
// and step, which the analysis writes into its statements as the DO
// statement's texts ("(I_ZARN_LOW-(start))/(step)",
// "(I_ZARN_UP-I_ZARN_LOW+(step))/(step)"). The master's send routine, which
// runs them for every part, takes the loop's entry values instead: the start
// from the level's bound array, the step sent with the part. A text of
// another form is left as it is.
void entryValuesOfInduction(Item& t) {
    if (!(t.isSend() && t.side == Transfer_master && !t.bcast) || Ins_wtype(t.ins) != InsWType_loopWrk) return;
    const SplitLoop loop = Gen_splitLoop(t.prog, t.ins);
    if (!loop.index) return;
    SnameArgs a;
    a.local = loop.index;
    const std::string start = Sname_name(t.prog, Sname_bnd, a) + "(1, " + Sname_of(t.prog, Sname_bndN) + ")";
    const std::string inc = Sname_ofLoop(t.prog, Sname_stp2, t.ins);
    auto replaceAll = [](std::string& text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    for (std::string* text : {&t.text2, &t.text3}) {
        replaceAll(*text, "_ZARN_LOW-(" + loop.start + "))/(" + loop.step + ")", "_ZARN_LOW-(" + start + "))/(" + inc + ")");
        replaceAll(*text, "_ZARN_LOW+(" + loop.step + "))/(" + loop.step + ")", "_ZARN_LOW+(" + inc + "))/(" + inc + ")");
    }
}

// The names of the generated program that the parse writes into the texts.
TitemNames namesOf(Item& t) {
    TitemNames names;
    names.loopCopy = [&t] { return t.loopCopy(); };
    names.partUp = [&t] { return t.partUp(); };
    names.dimName = [&t](int dimnum) { return Sname_ofNum(t.prog, Sname_dim, dimnum); };
    names.temp = [&t] { return t.lname ? Sname_ofLocal(t.prog, Sname_copy, t.lname) : t.name + "_zarn"; };
    names.starOverlap = [&t] {
        std::uint32_t& reportedFor = Run_of(t.prog).part<OverlapWarning>().reportedFor;
        if (reportedFor == t.ins->start) return;
        reportedFor = t.ins->start;
        HeldStat stat(t.prog, t.ins);
        File* file = Prog_fileOfLine(t.prog, static_cast<std::int32_t>(t.ins->start));
        Err_prn(AppErr_starInOverlap, file ? Str_s(&file->name) : "",
                static_cast<long>(Prog_oriLine(t.prog, static_cast<std::int32_t>(t.ins->start))));
    };
    return names;
}

// A section starting at s[i] == kDesRangeOpen; i is left after its close.
bool parseSection(Item& t, const std::string& s, std::size_t& i, Part& p, bool warn, bool chosen) {
    const std::string fault = Titem_parseSection(t.hasOver, s, i, p, warn, chosen, namesOf(t));
    return fault.empty() || internal(fault.c_str());
}

std::string withoutBlanks(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

// A dimension's declared bounds as written, blanks removed; an omitted lower
// bound is 1.
Extent declaredBounds(const Dim* dim) {
    Extent e{withoutBlanks(S(dim->slow)), withoutBlanks(S(dim->sup))};
    if (e.low.empty()) e.low = "1";
    return e;
}

// The declared bounds of a local array by dimension. They are its storage,
// while the section the analysis derived from the loop may reach beyond
// them: one element past each end of an array whose neighbours the loop
// reads only inside it (X(I-1) under I .GT. 1). A dummy array is never
// tested: its declared bounds are often a note rather than its extent (X(N)
// read at N+1, where the caller keeps a wrap), and a test there once kept
// the wrap from the worker that read it; the levels whose reach in a dummy
// is not known stay on the master instead (`reach.h`). An array sharing its
// storage through COMMON or EQUIVALENCE is left as it is: old code reaches
// from one name into the other. An assumed-size last dimension, or a last
// upper bound of 1 (the old way of writing one), is of unknown extent and
// stays unchecked. In the FLOW model the WORKER evaluates the same bounds,
// so they may name only constants, PARAMETERs and scalar dummy arguments,
// which it receives before the module's piece runs; any other name leaves
// the array unchecked. The first member of a COMMON block is the exception
// among shared arrays: nothing of the block lies before it, so an element
// before its first one (X(0) under a guard) is outside the block on every
// node. For it `blockStart` is set and only the start is tested, on the
// element's place in the array.
std::vector<Extent> declaredExtent(const Item& t, bool& blockStart) {
    std::vector<Extent> extent;
    blockStart = false;
    if (!t.lname || !t.isLocal() || !t.lname->dims || !t.mod) return extent;
    Mod* mod = t.mod;
    if (Vec_bit(&mod->isArg, static_cast<std::uint32_t>(t.lname->num))) return extent;
    if (Mod_isShared(mod, t.lname->num)) {
        if (!Mod_startsCommonBlock(mod, t.prog, t.lname->num)) return extent;
        blockStart = true;
    }
    if (is2src()) {
        bool known = true;
        Lst* names = StrLst_new();
        Lname_dimNames(t.lname, names);
        Lst_each<Str>(names, [&](Str* text) {
            const Lname* ln = Mod_findLname(mod, Str_s(text));
            if (!ln) return;  // an intrinsic function
            auto bit = static_cast<std::uint32_t>(ln->num);
            bool scalarArg = Vec_bit(&mod->isArg, bit) && !Vec_bit(&mod->isArr, bit);
            if (!Vec_bit(&mod->isParam, bit) && !scalarArg) known = false;
        });
        StrLst_del(names);
        if (!known) return extent;
    }
    std::size_t rank = 0;
    for (Obj* o : t.lname->dims->array)
        if (o) rank = std::max(rank, static_cast<std::size_t>(std::max(static_cast<const Dim*>(o)->num, 0)));
    extent.resize(rank);
    for (Obj* o : t.lname->dims->array) {
        const Dim* dim = static_cast<const Dim*>(o);
        if (!dim || dim->num < 1) continue;
        const auto [low, up] = declaredBounds(dim);
        const bool last = static_cast<std::size_t>(dim->num) == rank;
        Extent& e = extent[static_cast<std::size_t>(dim->num) - 1];
        if (blockStart) {
            // The element's place needs every lower bound and the extents
            // of all dimensions but the last.
            if (low != "*" && (last || (!up.empty() && up != "*"))) e = Extent{low, last ? "" : up};
            continue;
        }
        if (up.empty() || up == "*" || low == "*" || (last && up == "1")) continue;
        e = Extent{low, up};
    }
    return extent;
}

// The place of an element in an array from its first element, in elements
// ("" when a bound it needs is unknown): the subscripts' distances from the
// lower bounds, each dimension's extent apart.
std::string placeInArray(const std::vector<std::string>& subs, const std::vector<Extent>& extent) {
    if (subs.empty() || subs.size() != extent.size()) return "";
    std::string place;
    for (std::size_t k = subs.size(); k-- > 0;) {
        const Extent& e = extent[k];
        if (e.low.empty() || (k + 1 < subs.size() && e.up.empty())) return "";
        const std::string distance = "(" + subs[k] + ") - (" + e.low + ")";
        if (place.empty()) place = distance;
        else place = distance + " + ((" + e.up + ") - (" + e.low + ") + 1)*(" + place + ")";
    }
    return place;
}

// The subscripts of a Fortran reference "name(s1,s2,...)", split at the
// commas outside inner parentheses.
std::vector<std::string> subscriptsOf(const std::string& ref) {
    std::vector<std::string> list;
    std::size_t open = ref.find('(');
    if (open == std::string::npos) return list;
    std::string current;
    int depth = 0;
    for (std::size_t i = open + 1; i < ref.size(); ++i) {
        char c = ref[i];
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) break;
        if (c == ',' && depth == 0) {
            list.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    list.push_back(current);
    return list;
}

// The test that an element reference lies inside the declared bounds of
// a dummy array ("" when nothing is checked). The subscript at position
// `ends` (from 1) is the start of a strided run of `count` elements `step`
// apart: both its first and its last element are tested.
std::string extentTest(const Item& t, const std::string& ref, std::size_t ends = 0, const std::string& count = "",
                       const std::string& step = "") {
    std::vector<std::string> subs = subscriptsOf(ref);
    std::string test;
    if (t.blockStart) {
        std::string first = placeInArray(subs, t.extent);
        if (first.empty()) return "";
        test = "(" + first + ") .ge. 0";
        if (ends >= 1 && ends <= subs.size()) {
            subs[ends - 1] = "(" + subs[ends - 1] + ") + ((" + count + ") - 1)*(" + step + ")";
            test += " .and. (" + placeInArray(subs, t.extent) + ") .ge. 0";
        }
        return test;
    }
    auto inside = [&](const std::string& x, const Extent& e) {
        if (!test.empty()) test += " .and. ";
        test += "(" + x + ") .ge. (" + e.low + ") .and. (" + x + ") .le. (" + e.up + ")";
    };
    for (std::size_t k = 0; k < subs.size() && k < t.extent.size(); ++k) {
        const Extent& e = t.extent[k];
        if (e.up.empty()) continue;
        inside(subs[k], e);
        if (k + 1 == ends) inside("(" + subs[k] + ") + ((" + count + ") - 1)*(" + step + ")", e);
    }
    return test;
}

void parse(Item& t) {
    const Ditem* d = t.ditem;
    const std::string s1 = S(d->str1), s2 = S(d->str2), s3 = S(d->str3);
    t.name = s1.substr(0, s1.find('('));
    t.lname = t.isLocal() ? Gen_local(t.prog, t.mod, d->name) : nullptr;
    t.extent = declaredExtent(t, t.blockStart);
    t.forLastOnly = d->forLastOnly != 0;

    // The reference with its sections parsed into dims, and the statements
    // around the transfer.
    TitemTexts texts;
    const bool whole = Titem_parseTexts(texts, s1, s2, s3, TitemMode::generate, namesOf(t));
    t.ref = texts.ref;
    t.subsText = texts.subsText;
    t.text2 = texts.text2;
    t.text3 = texts.text3;
    if (d->type == DitemType_induction) entryValuesOfInduction(t);
    t.dims = texts.dims;
    t.hasBigLoop = texts.hasBigLoop;
    t.hasOver = t.hasOver || texts.hasOver;
    for (const std::string& fault : texts.faults) internal(fault.c_str());
    if (!whole) return;
    const std::string& copy = texts.copy;

    // Subscripts and the strided dimension.
    std::vector<std::string> subs = Gen_topSubscripts(s1);
    if (subs.size() < t.dims.size() && !t.dims.empty()) {
        internal("dimnum >= titem->dims->len");
        return;
    }
    for (std::size_t k = 0; k < subs.size(); ++k) {
        Part p;
        p.dimnum = static_cast<std::int32_t>(k) + 1;
        p.index = subs[k];
        p.isSection = subs[k].find(kDesSeparator) != std::string::npos;
        t.subs.push_back(p);
    }
    for (std::size_t k = 0; k < subs.size(); ++k) {
        const std::string& x = subs[k];
        bool loop = desHasLoopVariable(x);
        bool tab = x.find(kDesSeparator) != std::string::npos;
        if (!loop && !tab) continue;
        if (loop && !tab) {
            bool later = false;
            for (std::size_t j = k + 1; j < subs.size(); ++j)
                if (desHasLoopVariable(subs[j])) later = true;
            if (later) continue;
            // Another subscript moving with the loop (a diagonal) leaves the
            // elements at no single stride.
            bool earlier = false;
            for (std::size_t j = 0; j < k; ++j)
                if (desHasLoopVariable(subs[j])) earlier = true;
            if (!earlier && std::count(x.begin(), x.end(), kDesLoopVariable) == 1 &&
                Gen_isForwardIndex(withoutBlanks(x))) {
                t.optDim = static_cast<std::int32_t>(k) + 1;
                t.optIsIndex = true;
            }
            break;
        }
        if (tab && !loop && x.front() == kDesRangeOpen && x.back() == kDesRangeClose &&
            std::count(x.begin(), x.end(), kDesRangeOpen) == 1) {
            t.optDim = static_cast<std::int32_t>(k) + 1;
            t.optIsIndex = false;
        }
        break;
    }
    // A transfer by stride needs a local array whose dimensions are known.
    if (t.optDim > 0 && (!t.lname || !t.isLocal())) t.optDim = 0;
    if (t.optDim > 0) {
        t.convRef = t.name + "(";
        t.convLoopRef = t.name + "(";
        for (std::size_t k = 0; k < subs.size(); ++k) {
            if (k > 0) {
                t.convRef += ",";
                t.convLoopRef += ",";
            }
            Part& p = t.subs[k];
            const std::string dimName = Sname_ofNum(t.prog, Sname_dim, static_cast<long>(k) + 1);
            bool chosen = static_cast<std::int32_t>(k) + 1 == t.optDim;
            const std::string& x = subs[k];
            if (p.isSection) {
                std::size_t i = 0;
                while (i < x.size() && x[i] != kDesRangeOpen) ++i;
                if (!parseSection(t, x, i, p, false, chosen)) return;
                if (chosen) {
                    if (p.low.empty()) {
                        internal("Str_len(slice->low) > 0");
                        return;
                    }
                    t.convRef += p.low;
                } else {
                    t.convRef += dimName;
                }
                t.convLoopRef += dimName;
                continue;
            }
            if (chosen) {
                // The subscript is the loop variable moved by a constant: the
                // strided call starts at the part's first element, and the
                // element loop runs over the subscript's own values.
                std::size_t at = x.find(kDesLoopVariable);
                const std::string head = x.substr(0, at), tail = x.substr(at + 1);
                t.convRef += head + t.partLow() + tail;
                t.convLoopRef += dimName;
                p.low = head + t.partLow() + tail;
                p.up = head + t.partUp() + tail;
                p.up1 = p.up;
                p.step = doStep(t);
                p.over = "0";
                p.isSection = true;
                continue;
            }
            t.convRef += Titem_replaceLoop(x, copy);
            t.convLoopRef += Titem_replaceLoop(x, copy);
        }
        t.convRef += ")";
        t.convLoopRef += ")";
    }
    if (t.hasBigLoop && Node_isBlockWrk(t.ins)) internal("!(titem->hasBigLoop && Node_isBlockWrk(titem->ins))");
}

// --- Writing ----------------------------------------------------------------

std::string upExpr(const Part& p) {
    const std::string n = "zarn_not_last_loop";
    if (!p.hasOver) return "(" + p.up + ")";
    if (p.step == "1" && p.hasBigLoop) return "(min((" + p.up + "), ((" + p.up1 + ") - " + n + "*(" + p.over + "))))";
    if (p.step == "1") return "((" + p.up + ") - " + n + "*(" + p.over + "))";
    if (p.hasBigLoop)
        return "(isign(1," + p.step + ") * min(isign(1," + p.step + ")*(" + p.up + "), isign(1," + p.step + ")*((" +
               p.up1 + ") - " + n + "*isign(1," + p.step + ")*(" + p.over + "))))";
    return "((" + p.up + ") - " + n + "*isign(1," + p.step + ")*(" + p.over + "))";
}

bool isLastOnly(const Item& t) {
    if (!t.forLastOnly || t.ditem->type == DitemType_reduction) return false;
    bool loop = Ins_wtype(t.ins) == InsWType_loopWrk || Ins_utype(t.ins) == InsUType_userParDo;
    return loop && t.isOutput();
}

void genTransfer(Item& t, bool send, const std::string* given, bool fallback);
bool genKind(Item& t, bool emit, bool fallback);

void genDepth(Item& t, std::size_t d, bool fallback) {
    const std::vector<Part>& D = t.loopDims();
    const Part& p = D[d - 1];
    int opened = 0;
    bool overTest = p.hasOver && !fallback;
    const std::string dimUp = Sname_ofNum(t.prog, Sname_dimUp, p.dimnum);
    if (overTest) {
        code(dimUp + " = " + upExpr(p));
        code("if ( (" + p.low + ") .le. " + dimUp + " ) then");
        in();
    }
    bool loop = t.optDim == 0 || (p.isSection && p.dimnum != t.optDim) || fallback;
    if (!t.hasConv()) loop = true;
    if (loop && t.hasConv() && !p.isSection) loop = false;
    if (loop) {
        // In the fallback the bound with the overlap is the expression itself.
        std::string up = p.hasOver ? (fallback ? upExpr(p) : dimUp) : p.up;
        code("do " + Sname_ofNum(t.prog, Sname_dim, p.dimnum) + " = (" + p.low + "), (" + up + "), (" + p.step + ")");
        in();
        ++opened;
    }
    if (!fallback && d < D.size()) genDepth(t, d + 1, fallback);
    else genKind(t, true, fallback);
    for (int k = 0; k < opened; ++k) {
        out();
        code("enddo");
    }
    if (overTest) {
        out();
        code("endif");
    }
}

void genFlush(Item& t, bool send) {
    if (!send || t.loopDims().empty()) return;
    const BufferType type = t.bufferType();
    const std::string elems = Sname_of(t.prog, Sname_bufElems);
    const std::string routine = routineOf(t);
    if (t.bcast) code("if (zarn_is_master(zarn_n) .and. (" + elems + ".gt.0)) then");
    else code("if (" + elems + " .gt. 0) then");
    in();
    code(formatted("call %s(%s,1,0,%d)", routine.c_str(), elems.c_str(), 4));
    if (!t.bcast) Gen_profSize(4, false);
    code(formatted("call %s(%s,%s,0,%lld)", routine.c_str(), Sup_bufName(type).c_str(), elems.c_str(),
             static_cast<long long>(t.elemLength())));
    profElems(elems, t.elemLength(), t.bcast);
    code(elems + " = 0");
    out();
    code("endif");
}

// Whether the item moves with the plain transfer of its own elements
// (genTransfer without a temporary); genKind and blockTest both ask.
bool movesItsElements(const Item& t) {
    const int type = t.ditem->type;
    if (t.bcast && type != DitemType_in) return true;
    if (type == DitemType_in && t.isInput()) return !is1src();
    return type == DitemType_out && t.isOutput();
}

// A part's whole columns lie one after the other in memory: when the
// section's first dimension is moved by the strided call with step 1, the
// split loop's copy variable alone is the second subscript (stepping by 1)
// and the other subscripts are fixed, the columns of a part form one block
// whenever, at run time, the rows are the array's whole declared extent.
// Moved as one item, the block goes straight from and into the program's
// memory instead of through the message buffers column by column. Answers
// the run-time test that chooses the block ("" when the form does not
// apply); both sides write the same test, so they choose alike.
std::string blockTest(Item& t) {
    if (!t.hasConv() || t.optDim != 1 || t.optIsIndex || !t.hasBigLoop || t.hasOver || !t.isLocal() || !t.lname ||
        !t.lname->dims || t.subs.size() < 2 || !movesItsElements(t))
        return "";
    const Part& rows = t.subs[0];
    if (!rows.isSection || rows.hasOver || rows.step != "1" || t.subs[1].index != "$" || doStep(t) != "1") return "";
    for (std::size_t k = 2; k < t.subs.size(); ++k)
        if (t.subs[k].isSection || desHasLoopVariable(t.subs[k].index)) return "";
    const Dim* first = nullptr;
    for (Obj* o : t.lname->dims->array)
        if (o && static_cast<const Dim*>(o)->num == 1) first = static_cast<const Dim*>(o);
    if (!first) return "";
    const auto [low, up] = declaredBounds(first);
    if (up.empty() || up == "*" || low == "*") return "";
    const std::string elems = Sname_of(t.prog, Sname_convElems);
    std::string test = "(" + Sname_of(t.prog, Sname_convBytes) + " .ge. " + Sname_of(t.prog, Sname_minConvBytes) +
                       ") .and. ((" + rows.low + ") .eq. (" + low + ")) .and. (" + elems + " .eq. (" + up + ") - (" +
                       low + ") + 1) .and. (" + t.partUp() + " - " + t.partLow() + " .lt. 2147483647/(" + elems +
                       " + 1 - min(" + elems + ",1)))";
    // Both end columns pass the bounds test each column would.
    const bool checked = t.ditem->type == DitemType_in || t.ditem->type == DitemType_out;
    if (checked) {
        for (const std::string& column : {t.partLow(), t.partUp()}) {
            std::string ref = t.name + "(" + rows.low + "," + column;
            for (std::size_t k = 2; k < t.subs.size(); ++k)
                ref += "," + Titem_replaceLoop(t.subs[k].index, t.loopCopy());
            const std::string ends = extentTest(t, ref + ")", 1, elems, "1");
            if (!ends.empty()) test += " .and. " + ends;
        }
    }
    return test;
}

void genBlock(Item& t) {
    const std::string elems = Sname_of(t.prog, Sname_convElems);
    std::string ref = t.name + "(" + t.subs[0].low + "," + t.partLow();
    for (std::size_t k = 2; k < t.subs.size(); ++k) ref += "," + Titem_replaceLoop(t.subs[k].index, t.loopCopy());
    const std::string count = elems + "*(" + t.partUp() + " - " + t.partLow() + " + 1)";
    code(formatted("call %s(%s),%s,0,%lld)", routineOf(t).c_str(), ref.c_str(), count.c_str(),
             static_cast<long long>(t.elemLength())));
    if (t.isSend()) profElems(count, t.elemLength(), t.bcast);
}

void genLoops(Item& t) {
    const std::vector<Part>& D = t.loopDims();
    const std::string nll = Sname_of(t.prog, Sname_notLastLoop);
    if (t.hasOver) {
        // The overlap of a written section holds the elements that the
        // next part writes again later: every part but the last leaves them
        // to it, and the last part brings back its whole section, the
        // elements past the loop's last iteration included. The broadcast
        // after a DYNAMIC level moves the whole loop's section as one last
        // part.
        code(nll + " = 0");
        code("if ( " + t.curPart() + " .ne. " + t.lastPart() + " ) " + nll + " = 1");
    }
    if (!D.empty()) code(Sname_of(t.prog, Sname_bufElems) + " = 0");
    if (t.hasConv()) {
        const Part& q = t.subs[static_cast<std::size_t>(t.optDim) - 1];
        const std::string ce = Sname_of(t.prog, Sname_convElems);
        code(ce + " = (" + upExpr(q) + " - (" + q.low + ") + (" + q.step + "))/(" + q.step + ")");
        code(Sname_of(t.prog, Sname_convBytes) + " = (" + ce + ") * " + std::to_string(t.elemLength()));
        const std::string cs = Sname_of(t.prog, Sname_convStep);
        if (t.optDim == 1) {
            code(q.step == "1" ? cs + " = 0" : cs + " = " + q.step + " - 1");
        } else {
            std::string text = cs + " = ";
            for (std::int32_t i = 1; i < t.optDim; ++i) {
                const Dim* dim = t.lname && t.lname->dims
                                     ? static_cast<const Dim*>(Arr_e(t.lname->dims.get(), i))
                                     : nullptr;
                if (!dim) {
                    internal("dim != NULL");
                    return;
                }
                std::string low = S(dim->slow).empty() ? std::string("1") : S(dim->slow);
                if (i > 1) text += "*";
                text += "(" + S(dim->sup) + " - (" + low + ") + 1)";
            }
            code(text + "*(" + q.step + ") - 1");
        }
    }
    bool last = isLastOnly(t);
    if (last) {
        code("if (" + t.curPart() + " .eq. " + t.lastPart() + ") then");
        in();
    }
    bool outerLoop = t.hasBigLoop && !t.optIsIndex;
    if (t.hasBigLoop && t.optIsIndex && !t.hasConv()) outerLoop = true;
    const std::string block = outerLoop ? blockTest(t) : std::string();
    if (!block.empty()) {
        code("if (" + block + ") then");
        in();
        genBlock(t);
        out();
        code("else");
        in();
    }
    if (outerLoop) {
        code("do " + t.loopCopy() + " = " + t.partLow() + ", " + t.partUp() + ", (" + doStep(t) + ")");
        in();
    }
    if (D.empty()) genKind(t, true, false);
    else genDepth(t, 1, false);
    if (outerLoop) {
        out();
        code("enddo");
    }
    if (!block.empty()) {
        out();
        code("endif");
    }
    if (last) {
        out();
        code("endif");
    }
    genFlush(t, t.isSend());
}

// The byte size of an item moved as one value: the whole variable when its
// reference has no subscripts, else one element. The reference decides, not
// the text moved: a reduction's partial result of one element arrives in
// the scalar temporary <name>_zarn.
std::int64_t valueSize(const Item& t) {
    if (t.lname) {
        bool whole = t.ref.find('(') == std::string::npos;
        if (whole && t.lname->size > 0) return t.lname->size;
        std::int64_t length = Lname_elemLen(t.lname);
        if (length > 0) return length;
    }
    if (t.ditem->esize > 0) return t.ditem->esize;
    return t.ditem->size;
}

void genElement(Item& t, bool send, const std::string& text) {
    const std::vector<Part>& D = t.loopDims();
    const std::string routine = routineOf(t);
    int dtype = t.lname ? t.lname->type : noDtype;
    if (D.empty() || !t.lname) {
        std::int64_t size = valueSize(t);
        if (send) Gen_sendSized(text, size, dtype, t.bcast);
        else Gen_recSized(text, size, dtype, t.bcast);
        return;
    }
    const BufferType type = t.bufferType();
    const std::string elems = Sname_of(t.prog, Sname_bufElems);
    const std::string maxElems = Sup_maxElemsName(type);
    const std::string buf = Sup_bufName(type);
    const long long len = t.elemLength();
    auto bufferCalls = [&](bool profile) {
        code(formatted("call %s(%s,1,0,%d)", routine.c_str(), elems.c_str(), 4));
        if (profile) Gen_profSize(4, false);
        code(formatted("call %s(%s,%s,0,%lld)", routine.c_str(), buf.c_str(), elems.c_str(), len));
        if (profile) profElems(elems, len, false);
    };
    if (t.bcast) {
        code("if ((" + elems + " .eq. " + maxElems + ") .or. (.not.zarn_is_master(zarn_n).and.(" + elems +
             " .eq. 0))) then");
        in();
        bufferCalls(false);
        code(elems + " = 0");
        out();
        code("endif");
        code(elems + " = " + elems + " + 1");
        code("if (zarn_is_master(zarn_n)) then");
        in();
        code(buf + "(" + elems + ") = " + text);
        out();
        code("else");
        in();
        code(text + " = " + buf + "(" + elems + ")");
        out();
        code("endif");
        return;
    }
    if (send) {
        code("if (" + elems + " .eq. " + maxElems + ") then");
        in();
        bufferCalls(true);
        code(elems + " = 0");
        out();
        code("endif");
        code(elems + " = " + elems + " + 1");
        code(buf + "(" + elems + ") = " + text);
        return;
    }
    // Receiving: the count the sender put before each buffer load, then the
    // elements, taken one by one.
    code("if ((" + elems + " .eq. 0) .or. (" + elems + " .eq. " + maxElems + ")) then");
    in();
    code(formatted("call %s(%s,1,0,%d)", routine.c_str(), elems.c_str(), 4));
    code(formatted("call %s(%s,%s,0,%lld)", routine.c_str(), buf.c_str(), elems.c_str(), len));
    // The position in the buffer restarts at each load.
    code(elems + " = 0");
    out();
    code("endif");
    code(elems + " = " + elems + " + 1");
    code(text + " = " + buf + "(" + elems + ")");
}

void genTransfer(Item& t, bool send, const std::string* given, bool fallback) {
    if (!t.isLocal()) {
        if (t.hasConv()) {
            internal("Titem_hasConv(titem) == Fals");
            return;
        }
        std::int32_t num = static_cast<std::int32_t>(t.ditem->name);
        if (Vec_bit(&t.prog->isMod, t.ditem->name)) {
            if (Vec_bit(&t.prog->isUnknownMod, t.ditem->name)) return;
            Mod* owner = Prog_mod(t.prog, num);
            if (!owner || !Mod_hasLocalCommon(owner)) return;
            num = owner->com->num;
        }
        if (send) Gen_sendCommon(t.prog, t.mod, num, t.bcast);
        else Gen_recCommon(t.prog, t.mod, num, t.bcast);
        return;
    }
    if (!t.lname) {
        internal("lname != NULL");
        return;
    }
    std::string text = given ? *given : (t.hasConv() ? t.convLoopRef : t.ref);
    // Both sides test the same bounds, so they skip the same elements. A
    // reduction's or induction's value arrives in a temporary on the
    // MASTER and is never tested.
    const bool checked = !given && (t.ditem->type == DitemType_in || t.ditem->type == DitemType_out);
    if (!t.hasConv() || given || fallback) {
        const std::string test = checked ? extentTest(t, text) : std::string();
        if (!test.empty()) {
            code("if (" + test + ") then");
            in();
        }
        genElement(t, send, text);
        if (!test.empty()) {
            out();
            code("endif");
        }
        return;
    }
    const std::string routine = routineOf(t);
    // The strided call only when its whole run lies inside the bounds; else
    // the element loop, which tests each element.
    const std::string test =
        checked ? extentTest(t, t.convRef, static_cast<std::size_t>(t.optDim), Sname_of(t.prog, Sname_convElems),
                             t.subs[static_cast<std::size_t>(t.optDim) - 1].step)
                : std::string();
    code("if (" + Sname_of(t.prog, Sname_convBytes) + " .ge. " + Sname_of(t.prog, Sname_minConvBytes) +
         (test.empty() ? std::string() : " .and. " + test) + ") then");
    in();
    code(formatted("call %s(%s,%s,%s,%lld)", routine.c_str(), t.convRef.c_str(), Sname_of(t.prog, Sname_convElems).c_str(),
             Sname_of(t.prog, Sname_convStep).c_str(), static_cast<long long>(t.elemLength())));
    if (send) profElems(Sname_of(t.prog, Sname_convElems), t.elemLength(), t.bcast);
    out();
    code("else");
    in();
    genDepth(t, static_cast<std::size_t>(t.optDim), true);
    out();
    code("endif");
}

bool genKind(Item& t, bool emit, bool fallback) {
    const int type = t.ditem->type;
    const bool send = t.isSend();
    auto transfer = [&] {
        if (emit) genTransfer(t, send, nullptr, fallback);
    };
    if (movesItsElements(t)) {
        transfer();
        return true;
    }
    if (type == DitemType_in && t.isInput()) return false;  // the master alone holds it (is1src)
    if (type == DitemType_reduction) {
        bool worker = t.side == Transfer_worker;
        if (worker && !send) {
            if (emit) underRepetitions([&] { code(t.text3); });
            return true;
        }
        if (worker && send) {
            transfer();
            return true;
        }
        if (!worker && !send) {
            if (emit) {
                std::string temp = Sname_ofLocal(t.prog, Sname_copy, t.lname);
                genTransfer(t, false, &temp, fallback);
                underRepetitions([&] { code(t.text2); });
            }
            return true;
        }
        return false;
    }
    if (type == DitemType_induction) {
        if (!emit) return true;
        if (!(t.loopDims().empty() && !t.hasBigLoop && !t.hasOver)) {
            internal("Titem_dims(titem)->len == 0 && titem->hasBigLoop == Fals && titem->hasOver == Fals");
            return true;
        }
        const std::string low = Sname_ofLocal(t.prog, Sname_low, t.lname);
        const std::string up = Sname_ofLocal(t.prog, Sname_up, t.lname);
        bool master = t.side == Transfer_master;
        if (master && send) {
            underRepetitions([&] {
                code(Sname_ofLocal(t.prog, Sname_copy, t.lname) + " = " + t.ref);
                code(t.text2);
            });
        }
        if (!send) {
            genTransfer(t, false, &low, fallback);
            genTransfer(t, false, &up, fallback);
        } else {
            if (is1src() && master && !t.bcast) {
                SnameArgs a;
                a.local = t.lname;
                const std::string bnd = Sname_name(t.prog, Sname_bnd, a);
                underRepetitions([&] {
                    code("if ( " + t.curPart() + ".eq.0 ) " + bnd + "( 1, zarn_bnd_n ) = " + low);
                    code("if ( " + t.curPart() + ".eq." + t.lastPart() + " ) " + bnd + "( 2, zarn_bnd_n ) = " + up);
                });
            }
            genTransfer(t, true, &low, fallback);
            genTransfer(t, true, &up, fallback);
        }
        if (!send && !master) underRepetitions([&] { code(t.ref + " = " + low); });
        if (!send && master)
            underRepetitions([&] { code("if ( " + t.curPart() + " .eq. " + t.lastPart() + " ) " + t.ref + " = " + up); });
        return true;
    }
    return false;
}

// The form in which a routine written for `mod` declares a COMMON block,
// the same choice as Prog_outCom makes.
enum class ComForm { ownMembers, oneArray, namedMembers };

ComForm comForm(Prog* prog, Mod* mod, std::int32_t block) {
    Com* own = mod ? ComLst_mem(mod->coms.get(), Com_key(block)) : nullptr;
    if (own && Vec_hasSet(&own->elems)) return ComForm::ownMembers;
    if (!Vec_bit(&prog->isInvCom, static_cast<std::uint32_t>(block))) return ComForm::oneArray;
    return ComForm::namedMembers;
}

void genCommon(Prog* prog, Mod* mod, std::int32_t num, bool bcast, bool send) {
    auto sized = [&](const std::string& value, std::int64_t size) {
        if (send) Gen_sendSized(value, size, noDtype, bcast);
        else Gen_recSized(value, size, noDtype, bcast);
    };
    if (!(Prog_isCom(prog, num) || Prog_isFrog(prog, num))) {
        internal("Prog_isCom(prog, num) || Prog_isFrog(prog, num)");
        return;
    }
    Gname* g = Prog_gname(prog, num);
    if (!g) {
        internal("gname != NULL");
        return;
    }
    bool member = Prog_isFrog(prog, num) != 0;
    std::int32_t block = member ? g->parent : num;
    Gname* blockName = Prog_gname(prog, block);
    if (!blockName) {
        internal("gname2 != NULL");
        return;
    }
    // A member's position in its block: the number after the at sign.
    std::int32_t position = 0;
    if (member) {
        std::string stored = S(g->name);
        std::size_t at = stored.rfind('@');
        if (at != std::string::npos) position = std::atoi(stored.c_str() + at + 1);
    }
    switch (comForm(prog, mod, block)) {
    case ComForm::ownMembers: {
        std::vector<std::int32_t> locals = Mod_comMembers(mod, prog, block);
        bool alike = Vec_bit(&prog->isInvCom, static_cast<std::uint32_t>(block)) != 0;
        for (std::size_t k = 0; k < locals.size(); ++k) {
            // A member of a block declared alike everywhere travels alone;
            // otherwise its place in this module's declaration is unknown and
            // the whole block travels.
            if (member && alike && position > 0 && static_cast<std::int32_t>(k) + 1 != position) continue;
            const Lname* ln = Mod_lname(mod, locals[k]);
            if (ln && ln->size > 0) sized(Str_s(&ln->name), ln->size);
        }
        return;
    }
    case ComForm::oneArray: {
        SnameArgs a;
        a.gname = blockName;
        sized(Sname_name(prog, Sname_comName, a), blockName->size);
        return;
    }
    case ComForm::namedMembers: {
        if (member) {
            SnameArgs a;
            a.gname = g;
            sized(Sname_name(prog, Sname_comName, a), g->size);
            return;
        }
        std::vector<std::uint32_t> members;
        for (std::uint32_t k = 0; k < Vec_bits(&blockName->frogs); ++k)
            if (Vec_bit(&blockName->frogs, k)) members.push_back(k);
        for (std::uint32_t k : members) {
            Gname* m = Prog_gname(prog, static_cast<std::int32_t>(k));
            if (!m) {
                internal("gname2 != NULL");
                return;
            }
            SnameArgs a;
            a.gname = m;
            sized(Sname_name(prog, Sname_comName, a), m->size);
        }
        return;
    }
    }
}

void valueCall(const char* routine, const std::string& value, std::int64_t size) {
    code(formatted("call %s( %s, 1, 0, %lld )", routine, value.c_str(), static_cast<long long>(size)));
}

}  // namespace

bool Gen_isForwardIndex(const std::string& x) {
    std::size_t at = x.find(kDesLoopVariable);
    if (at == std::string::npos || x.find(kDesLoopVariable, at + 1) != std::string::npos) return false;
    if (x.size() == 1) return true;
    auto sign = [](char c) { return c == '+' || c == '-'; };
    bool first = at == 0, lastPos = at + 1 == x.size();
    if (!first && x[at - 1] != '+') {
        // Only "+" before the variable keeps the elements in increasing order.
        return false;
    }
    if (first) return sign(x[at + 1]);
    if (lastPos) return true;
    return sign(x[at + 1]);
}

void Ins_genTransfers(Prog* prog, Ins* ins, int direction, int side, bool bcast, GenNames* collect) {
    if (!Node_isWrk(ins)) {
        internal("Node_isWrk(ins)");
        return;
    }
    if (collect) Sname_startCollection(collect);
    {
        HeldStat stat(prog, static_cast<std::int32_t>(ins->start));
        if (stat) {
            const Des* des = Gen_insDes(stat.get(), ins);
            Mod* mod = stat->mod;
            std::vector<Ditem*> items;
            if (des) Lst_each<Ditem>(des->items.get(), [&](Ditem* d) { items.push_back(d); });
            for (Ditem* d : items) {
                Item t;
                t.ditem = d;
                t.ins = ins;
                t.mod = mod;
                t.prog = prog;
                t.direction = direction;
                t.side = side;
                t.bcast = bcast;
                if (!genKind(t, false, false)) continue;
                parse(t);
                genLoops(t);
            }
        }
    }
    if (collect) Sname_endCollection();
}

void Gen_profSize(std::int64_t bytes, bool bcast) {
    if (!Env_isSwt(EnvSwt_tm) || bcast) return;
    code(formatted("zarn_prof( %s ) = zarn_prof( %s ) + %lld", sizeSlot(), sizeSlot(), static_cast<long long>(bytes)));
}

void Gen_sendScalar(const std::string& value, int dtype, bool bcast) {
    std::int64_t length = typeLength(dtype);
    valueCall(bcast ? "zarn_broadcast" : "zarn_net_send", value, length);
    Gen_profSize(length, bcast);
}

void Gen_sendSized(const std::string& value, std::int64_t size, int dtype, bool bcast) {
    if (size <= 0) {
        internal("size > 0");
        return;
    }
    if (size == typeLength(dtype)) {
        Gen_sendScalar(value, dtype, bcast);
        return;
    }
    valueCall(bcast ? "zarn_broadcast" : "zarn_net_send", value, size);
    Gen_profSize(size, bcast);
}

void Gen_sendProfile() {
    code(formatted("zarn_prof( %s ) = zarn_prof( %s ) + zarn_prof_num_params*%d", sizeSlot(), sizeSlot(), 8));
    code(formatted("call zarn_net_send( zarn_prof, zarn_prof_num_params, 0, %d )", 8));
}

void Gen_recScalar(const std::string& value, int dtype, bool bcast) {
    valueCall(bcast ? "zarn_broadcast" : "zarn_net_receive", value, typeLength(dtype));
}

void Gen_recSized(const std::string& value, std::int64_t size, int dtype, bool bcast) {
    if (size <= 0) {
        internal("size > 0");
        return;
    }
    if (size == typeLength(dtype)) {
        Gen_recScalar(value, dtype, bcast);
        return;
    }
    valueCall(bcast ? "zarn_broadcast" : "zarn_net_receive", value, size);
}

void Gen_recProfile() { code(formatted("call zarn_net_receive( zarn_prof, zarn_prof_num_params, 0, %d )", 8)); }

void Gen_workerValueTransfers(Prog* prog, Ins* ins, Mod* mod, int direction, bool entry) {
    const WorkerValues values = Gen_workerValues(prog, ins);
    const bool send = direction == Transfer_send;
    for (const Lname* ln : entry ? values.entry : values.scalars) {
        const std::int64_t size = Lname_elemLen(ln) > 0 ? Lname_elemLen(ln) : 4;
        if (send) Gen_sendSized(Str_s(&ln->name), size, ln->type, false);
        else Gen_recSized(Str_s(&ln->name), size, ln->type, false);
    }
    if (entry)
        for (std::int32_t g : values.commons) genCommon(prog, mod, g, false, send);
}

void Gen_sendCommon(Prog* prog, Mod* mod, std::int32_t num, bool bcast) { genCommon(prog, mod, num, bcast, true); }
void Gen_recCommon(Prog* prog, Mod* mod, std::int32_t num, bool bcast) { genCommon(prog, mod, num, bcast, false); }

}  // namespace zarn
