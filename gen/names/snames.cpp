// The table of generated names: each kind's pattern, its type and the tail
// of its declaration; and the collection of a dry pass.
#include "gen/names/snames.h"

#include <cstdio>

#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "formats/syntax/type_codes.h"

namespace zarn {

namespace {

// Turns a kind and its arguments into one identifier, and for declarations into a type, a name and
// a tail. Name and declaration requests both go through build, so the two spellings cannot drift
// apart. Some kinds add a suffix to a loop variable, local or text; the others have fixed or
// numbered patterns. While a collection is active, name requests also record typed names in a set
// kept with the current run. Starts and ends must pair up, since output stays off until the
// outermost end.
inline constexpr const char* unitSname = "source/sname";

// The names a run's dry pass collects, and how deep its passes nest.
struct Collection : RunPart {
    // Null means that no collection is active. The set belongs to the caller and must outlive the
    // outermost end.
    GenNames* names = nullptr;
    int depth = 0;
};

Collection& collectionOfRun() { return Run_current(unitSname).part<Collection>(); }

struct Base {
    std::string text;
    int dtype = noDtype;
    std::int32_t len = 0;
    bool isText = false;  // a plain text: it has no type and cannot be declared
};

// A loop takes precedence over a local, and a local over a text. A loop without a DO variable
// yields an empty base with no type but not marked as text, so Sname_decl rejects it at its type
// check.
Base baseOf(Prog* prog, const SnameArgs& a) {
    Base b;
    if (a.loop) {
        Lname* index = Gen_loopIndex(prog, a.loop);
        if (index) {
            b.text = Str_s(&index->name);
            b.dtype = index->type;
            b.len = index->len;
        }
    } else if (a.local) {
        b.text = Str_s(&a.local->name);
        b.dtype = a.local->type;
        b.len = a.local->len;
    } else {
        b.text = a.text ? a.text : "";
        b.isText = true;
    }
    return b;
}

// Null marks a kind that is not made by a suffix; build and Sname_decl both use that as their
// test.
const char* suffixOf(int kind) {
    switch (kind) {
    case Sname_copy: return "_zarn";
    case Sname_partIndex: return "_zarn2";
    case Sname_fst: return "_zarn_fst";
    case Sname_fs2: return "_zarn_fs2";
    case Sname_lst: return "_zarn_lst";
    case Sname_cur: return "_zarn_cur";
    case Sname_sz: return "_zarn_sz";
    case Sname_stp: return "_zarn_stp";
    case Sname_stp2: return "_zarn_inc";
    case Sname_low: return "_zarn_low";
    case Sname_up: return "_zarn_up";
    case Sname_bnd: return "_zarn_bnd";
    default: return nullptr;
    }
}

// The pattern must hold exactly one %ld, and a result beyond 63 characters would be cut.
std::string numbered(const char* pattern, long n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// The name of a COMMON block ("<block>_1") or member ("<block>_<n>").
std::string comName(Prog* prog, const Gname* g) {
    if (!g) {
        Flow_internal(unitSname, "gname != NULL");
        return "";
    }
    std::string stored = Str_s(&g->name);
    if (Prog_isCom(prog, g->num)) return stored + "_1";
    if (!Prog_isFrog(prog, g->num)) {
        Flow_internal(unitSname, "Prog_isCom(prog, gname->num) || Prog_isFrog(prog, gname->num)");
        return "";
    }
    std::size_t at = stored.find('@');
    if (at == std::string::npos || stored.size() < 2) {
        Flow_internal(unitSname, "sptr != NULL && Str_len(base) > 1");
        return "";
    }
    // A member stored as "_x@3" becomes "_x_3" here, and dropping the first character gives "x_3".
    // UserNames::of derives the same form to find clashes, so the two must change together.
    stored[at] = '_';
    return stored.substr(1);
}

struct Built {
    std::string ident;
    int dtype = noDtype;
    std::int32_t len = 0;
};

Built build(Prog* prog, int kind, const SnameArgs& a) {
    Built r;
    if (const char* suffix = suffixOf(kind)) {
        // Bounds arrays look only at the local; a loop or text passed along with it is ignored.
        Base b = kind == Sname_bnd ? baseOf(prog, SnameArgs{.local = a.local}) : baseOf(prog, a);
        r.ident = b.text + suffix;
        r.dtype = b.dtype;
        r.len = b.len;
        return r;
    }
    switch (kind) {
    case Sname_npartsOfLoop: r.ident = "zarn_nparts_of_loop"; break;
    case Sname_notLastLoop: r.ident = "zarn_not_last_loop"; break;
    case Sname_dim: r.ident = numbered("zarn_dim_%ld", a.num); break;
    case Sname_dimUp: r.ident = numbered("zarn_dim_%ld_up", a.num); break;
    case Sname_insLocal: {
        Base b = baseOf(prog, SnameArgs{.local = a.local});
        // Local i with an instruction starting at 40 gives "i_zarn_40"; without an instruction the
        // number is 0.
        r.ident = b.text + "_zarn_" + std::to_string(a.loop ? static_cast<long>(a.loop->start) : 0L);
        r.dtype = b.dtype;
        r.len = b.len;
        return r;
    }
    case Sname_bndCom: r.ident = numbered("zarn_bnd_com_%ld", a.level ? static_cast<long>(a.level->start) : 0L); break;
    case Sname_bndN: r.ident = "zarn_bnd_n"; break;
    case Sname_comName: r.ident = comName(prog, a.gname); break;
    case Sname_minConvBytes: r.ident = "ZARN_MIN_CONV_BYTES"; break;
    case Sname_bufSize: r.ident = "zarn_buf_size"; break;
    case Sname_maxElems: r.ident = "zarn_max_" + Sname_typeIdent(a.dtype) + "_elems"; break;
    case Sname_buf: r.ident = "zarn_" + Sname_typeIdent(a.dtype) + "_buf"; break;
    case Sname_bufCom: r.ident = "zarn_buf_com"; break;
    case Sname_bufElems: r.ident = "zarn_buf_elems"; break;
    case Sname_convElems: r.ident = "zarn_conv_elems"; break;
    case Sname_convBytes: r.ident = "zarn_conv_bytes"; break;
    case Sname_convStep: r.ident = "zarn_conv_step"; break;
    default: break;
    }
    // These kinds ask Sname_dtype for their type, so a recorded name and a separate type query
    // agree. Their length stays 0.
    r.dtype = Sname_dtype(prog, kind, a);
    return r;
}

// The last test depends on the enum's order: a kind added after Sname_minConvBytes is not
// collected. An entry holds only name, type and length, so array bounds or a PARAMETER value could
// not be declared from it.
bool collected(int kind) {
    return !(kind == Sname_bnd || kind == Sname_bndCom || kind == Sname_bndN || kind >= Sname_minConvBytes);
}

std::string typeKeyword(int dtype, std::int32_t len) {
    std::string keyword = Dtype_name(dtype);
    // A CHARACTER length of 8 appends "*8"; length 0 leaves the bare keyword.
    if (dtype == characterDtype && len != 0) keyword += "*" + std::to_string(len);
    return keyword;
}

bool checkKind(int kind) {
    if (kind >= 0 && kind < Sname__count) return true;
    Flow_internal(unitSname, "__firstSname < sname && sname < __lastSname");
    return false;
}

}  // namespace

std::string Sname_typeIdent(int dtype) {
    std::string keyword = Dtype_name(dtype);
    std::string ident;
    for (char c : keyword)
        if (c != '*') ident += c;
    return ident;
}

// Suffix kinds reach the default case and take the type of their base, which is noDtype for a
// plain text.
int Sname_dtype(Prog* prog, int kind, const SnameArgs& a) {
    if (!checkKind(kind)) return noDtype;
    switch (kind) {
    case Sname_npartsOfLoop:
    case Sname_notLastLoop:
    case Sname_dim:
    case Sname_dimUp:
    case Sname_minConvBytes:
    case Sname_bufSize:
    case Sname_maxElems:
    case Sname_bufElems:
    case Sname_convElems:
    case Sname_convBytes:
    case Sname_convStep: return typeNumberInteger4;
    case Sname_bndN: return integerDtype;
    case Sname_buf: return a.dtype;
    case Sname_bndCom:
    case Sname_comName:
    case Sname_bufCom: return noDtype;
    case Sname_insLocal:
    case Sname_bnd: return a.local ? a.local->type : noDtype;
    default: return baseOf(prog, a).dtype;
    }
}

std::string Sname_name(Prog* prog, int kind, const SnameArgs& a) {
    if (!checkKind(kind)) return "";
    Built b = build(prog, kind, a);
    GenNames* collection = collectionOfRun().names;
    // Untyped names such as COMMON blocks are skipped, because the routine writer could not
    // declare them from an entry.
    if (collection && b.dtype != noDtype && collected(kind)) collection->add(b.ident, b.dtype, b.len);
    return b.ident;
}

// Asking for a declaration adds nothing to an active collection: build does not record, and the
// names used in the tails are of kinds that collected refuses.
std::string Sname_decl(Prog* prog, int kind, const SnameArgs& a) {
    if (!checkKind(kind)) return "";
    Built b = build(prog, kind, a);
    // A suffix on plain text has no type to declare. Bounds arrays are exempt because they ignore
    // the text; without a local they fail the type check below.
    if (kind == Sname_comName || (suffixOf(kind) && baseOf(prog, a).isText && kind != Sname_bnd)) {
        Flow_internal(unitSname, "!isDecl");
        return "";
    }
    std::string text;
    if (kind == Sname_bndCom || kind == Sname_bufCom) {
        // The block name is left without its closing slash, which the tail supplies together with
        // the first member, as in "common /zarn_bnd_com_12/ i_zarn_bnd, j_zarn_bnd".
        text = "common /" + b.ident;
    } else {
        if (b.dtype == noDtype) {
            Flow_internal(unitSname, "dtype != noDtype");
            return "";
        }
        text = typeKeyword(b.dtype, b.len) + " " + b.ident;
    }
    switch (kind) {
    // A count of 4 gives "( 1:3, 1:4 )"; zero or less gives the one-dimensional "( 1:3 )".
    case Sname_bnd: text += a.num > 0 ? numbered("( 1:3, 1:%ld )", a.num) : std::string("( 1:3 )"); break;
    case Sname_bndCom: {
        const char* sep = "/ ";
        if (a.locals)
            for (Lname* local : *a.locals) {
                SnameArgs one;
                one.local = local;
                text += sep + Sname_name(prog, Sname_bnd, one);
                sep = ", ";
            }
        break;
    }
    case Sname_bndN:
        if (a.num <= 0) {
            Flow_internal(unitSname, "num > 0");
            return "";
        }
        // The text now spans two lines, so a caller must be ready for a line break inside a
        // declaration.
        text += "\nparameter ( " + b.ident + " = " + std::to_string(a.num) + " )";
        break;
    case Sname_buf: text += "( " + Sname_ofType(prog, Sname_maxElems, a.dtype) + " )"; break;
    case Sname_bufCom: text += "/ " + Sname_ofType(prog, Sname_buf, typeNumberInteger4); break;
    default: break;
    }
    return text;
}

void GenNames::add(const std::string& name, int dtype, std::int32_t len) {
    // The first type and length recorded for a name win; the comparison is case-sensitive.
    if (!has(name)) entries.push_back({name, dtype, len});
}

bool GenNames::has(const std::string& name) const {
    for (const Entry& e : entries)
        if (e.name == name) return true;
    return false;
}

void Sname_startCollection(GenNames* names) {
    Collection& c = collectionOfRun();
    // Only the set already active may nest. Another one is refused and leaves the depth unchanged.
    if (c.names && c.names != names) {
        Flow_internal(unitSname, "lnames == snameCollection");
        return;
    }
    if (!c.names) {
        c.names = names;
        // Output is switched off only at the outermost start, matching the single Out_on at the
        // outermost end.
        Out_off();
    }
    ++c.depth;
}

GenNames* Sname_endCollection() {
    Collection& c = collectionOfRun();
    GenNames* active = c.names;
    // An end without a start changes nothing and returns null; a nested end returns the set that
    // is still active.
    if (c.depth > 0 && --c.depth == 0) {
        c.names = nullptr;
        Out_on();
    }
    return active;
}

GenNames* Sname_collection() { return collectionOfRun().names; }

}  // namespace zarn
