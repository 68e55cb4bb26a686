// Names of generated routines and their declarations. A routine that runs a
// piece of a module gets the module's locals it uses as arguments, declares
// them as the module does, declares the module's PARAMETER constants and
// the COMMON blocks it touches with the members in block order, and copies
// the statement functions it calls.
#include "gen/names/decls.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/lpf/tree.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "flow/support/app_errors.h"
#include "flow/support/util.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/type_codes.h"
#include "gen/frame/reader.h"
#include "gen/names/model.h"
#include "gen/names/snames.h"
#include "gen/support/support.h"

namespace zarn {

namespace {

inline constexpr const char* unitDecls = "source/decls";

// What a run has learnt of each module's declarations.
struct DeclCaches : RunPart {
    std::map<const Mod*, std::map<std::int32_t, std::vector<std::int32_t>>> members;
    std::map<const Mod*, bool> implicit;
    // Asked for every routine a worker instruction's names go into; the
    // walk over the routines it calls reads their statements.
    std::map<const Ins*, WorkerValues> workerValues;
};

DeclCaches& caches(const Prog* prog) { return Run_of(prog).part<DeclCaches>(); }

std::uint32_t nvgOf(const Prog* prog) { return static_cast<std::uint32_t>(prog->nvg); }

template <class F>
void forEachBit(const Vec& v, F&& f) {
    for (std::uint32_t i = 0; i < Vec_bits(&v); ++i)
        if (Vec_bit(&v, i)) f(i);
}

// The block's name as a COMMON statement writes it: "" for blank COMMON.
std::string blockName(const Gname* g) {
    std::string name = Str_s(&g->name);
    return name == kBlankCommonName ? std::string() : name;
}

// Walks the module's specification part: the statements before the first
// executable statement or STOP, with the reader's position kept.
template <class F>
void forEachSpec(Mod* mod, Prog* prog, F&& f) {
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat) continue;
        const Gst* gst = Stat_gst(stat.get());
        if (gst->code == static_cast<std::int32_t>(ModLineKind::executable) ||
            gst->code == static_cast<std::int32_t>(ModLineKind::stop))
            break;
        f(stat.get(), gst);
    }
}

// Parses "common/a/x,y(10),/b/z" (squeezed, lower case) into blocks and
// their member names in order; blank COMMON under "".
void parseCommon(const std::string& text, std::map<std::string, std::vector<std::string>>& blocks) {
    std::size_t pos = 6;  // after "common"
    std::string block;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == ',') {
            ++pos;
            continue;
        }
        if (c == '/') {
            std::size_t end = text.find('/', pos + 1);
            if (end == std::string::npos) return;
            block = text.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            continue;
        }
        std::size_t start = pos;
        while (pos < text.size() && Util_isIdChar(static_cast<unsigned char>(text[pos]))) ++pos;
        if (pos == start) return;
        blocks[block].push_back(text.substr(start, pos - start));
        if (pos < text.size() && text[pos] == '(') {
            int depth = 0;
            do {
                if (text[pos] == '(') ++depth;
                else if (text[pos] == ')') --depth;
                ++pos;
            } while (pos < text.size() && depth > 0);
        }
    }
}

const std::map<std::int32_t, std::vector<std::int32_t>>& membersOf(Mod* mod, Prog* prog) {
    auto& memberCache = caches(prog).members;
    auto found = memberCache.find(mod);
    if (found != memberCache.end()) return found->second;
    std::map<std::int32_t, std::vector<std::int32_t>>& result = memberCache[mod];
    std::map<std::string, std::vector<std::string>> blocks;
    forEachSpec(mod, prog, [&](Stat* stat, const Gst*) {
        std::string text = Gen_lower(In_textAt(stat->start));
        if (text.rfind("common", 0) == 0) parseCommon(text, blocks);
    });
    for (const auto& [name, members] : blocks) {
        Gname* g = Prog_findGname(prog, name.empty() ? std::string(kBlankCommonName).c_str() : name.c_str());
        if (!g || !Prog_isCom(prog, g->num)) continue;
        std::vector<std::int32_t>& locals = result[g->num];
        for (const std::string& member : members)
            if (Lname* ln = Mod_findLname(mod, member.c_str())) locals.push_back(ln->num);
    }
    return result;
}

// An identifier of an expression text; `applied` when a parenthesis
// follows it (an array element or a function reference).
struct Identifier {
    std::string name;
    bool applied = false;
};

// The identifiers of a Fortran expression text, dotted operators and
// constants left out.
std::vector<Identifier> identifiersOf(const std::string& text) {
    std::vector<Identifier> ids;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        if (std::isdigit(c)) {
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
            continue;
        }
        if (!std::isalpha(c)) {
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && Util_isIdChar(static_cast<unsigned char>(text[i]))) ++i;
        bool dotted = start > 0 && text[start - 1] == '.' && i < text.size() && text[i] == '.';
        if (dotted) continue;
        std::size_t next = i;
        while (next < text.size() && text[next] == ' ') ++next;
        ids.push_back({Gen_lower(text.substr(start, i - start)), next < text.size() && text[next] == '('});
    }
    return ids;
}

bool isArray(const Mod* mod, std::int32_t k) { return Vec_bit(&mod->isArr, static_cast<std::uint32_t>(k)) != 0; }

// Whether an expression text of the module calls a function of the program
// (not an intrinsic, not an array element).
bool callsFunction(const Mod* mod, const std::string& text) {
    for (const Identifier& id : identifiersOf(text)) {
        if (!id.applied) continue;
        const Lname* ln = Mod_findLname(mod, id.name.c_str());
        if (ln && !isArray(mod, ln->num) && Vec_bit(&mod->isIntr, static_cast<std::uint32_t>(ln->num)) == 0) return true;
    }
    return false;
}

// The variables of the module that a statement text the generator writes
// names (an array applied to subscripts included), set in names; the
// generated names in it (those holding "_zarn") and functions are not.
void textNames(const Mod* mod, const std::string& text, Vec* names, std::uint32_t nvg) {
    for (const Identifier& id : identifiersOf(text)) {
        if (id.name.find("_zarn") != std::string::npos) continue;
        const Lname* ln = Mod_findLname(mod, id.name.c_str());
        if (!ln || (id.applied && !isArray(mod, ln->num)) || !Mod_isVariable(mod, ln->num)) continue;
        Vec_set(names, nvg + static_cast<std::uint32_t>(ln->num));
    }
}

// The module's own local COMMON block stands, in name sets, for the module's
// global number: its block's number lies beyond the database's globals.
void replaceByBlock(Mod* mod, Prog* prog, Vec* names, std::uint32_t bit) {
    Com* com = nullptr;
    std::int32_t k = static_cast<std::int32_t>(bit - nvgOf(prog));
    if (!Mod_comOf(mod, k, &com) || !com) return;
    Vec_unset(names, bit);
    if (com == mod->com) Vec_set(names, static_cast<std::uint32_t>(mod->num));
    else Vec_set(names, static_cast<std::uint32_t>(com->num));
}

// The statement functions a statement uses, in the body of its DO loop too,
// and the variables their definitions use, one definition calling another
// included: a routine that runs the statement elsewhere copies those
// definitions, so it must receive and declare what they name. The
// functions themselves are set only for declarations (`declared`): they
// are no arguments. The model's name sets leave function references out,
// so the statements' texts are read.
void statementFunctionNames(Mod* mod, Prog* prog, Stat* stat, Vec* names, bool declared) {
    if (!Vec_hasSet(&mod->isStatFun)) return;
    const std::uint32_t nvg = nvgOf(prog);
    std::vector<std::int32_t> pending;
    std::set<std::int32_t> seen;
    auto scan = [&](std::int32_t line, bool definition) {
        for (const Identifier& id : identifiersOf(In_textAt(line))) {
            const Lname* ln = Mod_findLname(mod, id.name.c_str());
            if (!ln) continue;
            const auto bit = static_cast<std::uint32_t>(ln->num);
            if (Vec_bit(&mod->isStatFun, bit)) {
                if (seen.insert(ln->num).second) pending.push_back(ln->num);
            } else if (definition && (!id.applied || isArray(mod, ln->num)) && Mod_isVariable(mod, ln->num)) {
                Vec_set(names, nvg + bit);
            }
        }
    };
    const std::int32_t last = stat->dol ? stat->dol->end : stat->start;
    for (std::int32_t line = stat->start; line <= last; ++line)
        if (Prog_hasStat(prog, line)) scan(line, false);
    while (!pending.empty()) {
        const std::int32_t k = pending.back();
        pending.pop_back();
        if (declared) Vec_set(names, nvg + static_cast<std::uint32_t>(k));
        const Lname* ln = Mod_lname(mod, k);
        if (ln && ln->declLine > 0) scan(ln->declLine, true);
    }
}

// The name set of a node for argument lists and declarations.
void nodeNames(Mod* mod, Prog* prog, Obj* node, int selection, Vec* names, Vec* called, Vec* pragmaNames,
               Vec* bounds) {
    if (node->isA == InsClass) {
        Mod_insNames(mod, static_cast<Ins*>(node), prog, names, called, pragmaNames, bounds, selection);
    } else if (node->isA == LevClass) {
        for (Ins* ins : Gen_instructions(static_cast<Lev*>(node)))
            Mod_insNames(mod, ins, prog, names, called, pragmaNames, bounds, selection);
    } else if (node->isA == ModClass) {
        if (selection & (Select_in | Select_out))
            forEachBit(mod->isArg, [&](std::uint32_t k) { Vec_set(names, nvgOf(prog) + k); });
    }
}

void writeCommonStatement(const std::string& name, const std::vector<std::string>& members) {
    std::string text = "common /" + name + "/";
    const char* sep = " ";
    for (const std::string& m : members) {
        text += sep + m;
        sep = ", ";
    }
    Out_code_puts(text.c_str());
}

}  // namespace

std::string Gen_lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

namespace {

bool inEquivalence(const Mod* mod, std::uint32_t bit) {
    bool found = false;
    if (mod->equivs) Lst_each<Vec>(mod->equivs.get(), [&](Vec* group) { found = found || Vec_bit(group, bit); });
    return found;
}

}  // namespace

bool Mod_isShared(const Mod* mod, std::int32_t k) {
    const auto bit = static_cast<std::uint32_t>(k);
    bool shared = inEquivalence(mod, bit);
    if (mod->coms) Lst_each<Com>(mod->coms.get(), [&](Com* com) { shared = shared || Vec_bit(&com->elems, bit); });
    if (mod->com) shared = shared || Vec_bit(&mod->com->elems, bit);
    return shared;
}

bool Mod_startsCommonBlock(Mod* mod, Prog* prog, std::int32_t k) {
    if (inEquivalence(mod, static_cast<std::uint32_t>(k))) return false;
    for (const auto& [block, members] : membersOf(mod, prog))
        if (!members.empty() && members.front() == k) return true;
    return false;
}

SplitLoop Gen_splitLoop(Prog* prog, Ins* ins) {
    SplitLoop loop;
    HeldStat stat(prog, ins);
    const Dol* dol = stat ? stat->dol.get() : nullptr;
    if (!dol) return loop;
    loop.index = Gen_loopIndex(prog, ins);
    loop.start = Str_s(&dol->slow);
    loop.end = Str_s(&dol->sup);
    loop.step = Str_len(&dol->sstep) > 0 ? Str_s(&dol->sstep) : "1";
    for (const std::string* text : {&loop.start, &loop.end, &loop.step})
        loop.callsFunction = loop.callsFunction || callsFunction(stat->mod, *text);
    loop.integerIndex = loop.index && (loop.index->type == integerDtype ||
                                       (loop.index->type == typeNumberInteger4 &&
                                        Dtype_length(integerDtype) == Dtype_length(typeNumberInteger4)));
    return loop;
}

namespace {

// The locals of a module that an array's declared bounds name.
template <class F>
void forEachBoundName(const Mod* mod, const Lname* array, F&& f) {
    Lst* dimNames = StrLst_new();
    Lname_dimNames(array, dimNames);
    Lst_each<Str>(dimNames, [&](Str* text) {
        if (Lname* ln = Mod_findLname(mod, Str_s(text))) f(ln);
    });
    StrLst_del(dimNames);
}

// The global that carries a module's COMMON member: the member itself when
// its block is declared alike everywhere (it travels alone), else the block.
std::int32_t memberGlobal(Mod* mod, Prog* prog, const Com* com, std::int32_t local) {
    const Gname* block = Prog_gname(prog, com->num);
    if (!block || !Vec_bit(&prog->isInvCom, static_cast<std::uint32_t>(com->num))) return com->num;
    const std::vector<std::int32_t> members = Mod_comMembers(mod, prog, com->num);
    const auto at = std::find(members.begin(), members.end(), local);
    if (at == members.end()) return com->num;
    const std::string name = "_" + std::string(Str_s(&block->name)) + "@" + std::to_string(at - members.begin() + 1);
    const Gname* member = Prog_findGname(prog, name.c_str());
    return member && member->parent == com->num ? member->num : com->num;
}

}  // namespace

WorkerValues Gen_workerValues(Prog* prog, Ins* ins) {
    auto& cache = caches(prog).workerValues;
    if (auto found = cache.find(ins); found != cache.end()) return found->second;
    WorkerValues& values = cache[ins];
    HeldStat stat(prog, ins);
    if (!stat) return values;
    Mod* mod = stat->mod;
    const std::uint32_t nvg = nvgOf(prog);
    const std::uint32_t nvl = static_cast<std::uint32_t>(mod->nvl);
    auto addTo = [](std::vector<Lname*>& list, Lname* ln) {
        if (std::find(list.begin(), list.end(), ln) == list.end()) list.push_back(ln);
    };
    // The arrays the instruction touches: those its items name, those its
    // statements use and those the statement functions it calls read.
    Vec touched;
    std::set<std::int32_t> itemGlobals;
    if (const Des* des = Gen_insDes(stat.get(), ins))
        Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
            if (d->name >= nvg && d->name < nvg + nvl) Vec_set(&touched, d->name - nvg);
            if (d->type != DitemType_in) return;
            if (d->name < nvg) {
                itemGlobals.insert(static_cast<std::int32_t>(d->name));
                return;
            }
            // A member of the module's own declaration of a block travels by
            // its local name.
            Com* com = nullptr;
            const auto k = static_cast<std::int32_t>(d->name - nvg);
            if (d->name < nvg + nvl && Mod_comOf(mod, k, &com) && com && com != mod->com)
                if (const std::int32_t g = memberGlobal(mod, prog, com, k); g != com->num) itemGlobals.insert(g);
        });
    if (const Gst* gst = Stat_gst(stat.get()); gst && gst->usedNames) {
        const Vec* used = gst->usedNames.get();
        for (std::uint32_t e = nvg; e < nvg + nvl && e < Vec_bits(used); ++e)
            if (Vec_bit(used, e)) Vec_set(&touched, e - nvg);
        for (std::uint32_t e = 2 * nvg + nvl; e < Vec_bits(used); ++e)
            if (Vec_bit(used, e)) Vec_set(&touched, e - (2 * nvg + nvl));
    }
    {
        Vec functions;
        statementFunctionNames(mod, prog, stat.get(), &functions, false);
        forEachBit(functions, [&](std::uint32_t bit) {
            if (bit >= nvg) Vec_set(&touched, bit - nvg);
        });
    }
    forEachBit(touched, [&](std::uint32_t k) {
        const Lname* array = Mod_lname(mod, static_cast<std::int32_t>(k));
        if (!array || !isArray(mod, static_cast<std::int32_t>(k))) return;
        forEachBoundName(mod, array, [&](Lname* ln) {
            const auto bit = static_cast<std::uint32_t>(ln->num);
            if (!Mod_isVariable(mod, ln->num) || isArray(mod, ln->num)) return;
            if (Vec_bit(&mod->isArg, bit)) return;  // worker_main passes it
            Com* com = nullptr;
            if (Mod_comOf(mod, ln->num, &com) && com && com != mod->com) addTo(values.entry, ln);
            else addTo(values.scalars, ln);
        });
    });
    // The routines the instruction calls, and theirs: each runs on the
    // worker whole, declarations and all.
    Vec calls;
    Node_calledMods(ins, &calls, prog);
    std::vector<std::int32_t> pending;
    std::set<std::int32_t> seen;
    auto queue = [&](const Vec& set) {
        for (std::uint32_t g = 2; g < nvg && g < Vec_bits(&set); ++g)
            if (Vec_bit(&set, g) && Vec_bit(&prog->isMod, g) && !Vec_bit(&prog->isUnknownMod, g) &&
                seen.insert(static_cast<std::int32_t>(g)).second)
                pending.push_back(static_cast<std::int32_t>(g));
    };
    queue(calls);
    while (!pending.empty()) {
        Mod* callee = Prog_mod(prog, pending.back());
        pending.pop_back();
        if (!callee) continue;
        forEachBit(callee->isArr, [&](std::uint32_t k) {
            const Lname* array = Mod_lname(callee, static_cast<std::int32_t>(k));
            if (!array) return;
            forEachBoundName(callee, array, [&](Lname* ln) {
                Com* com = nullptr;
                if (!Mod_comOf(callee, ln->num, &com) || !com || com == callee->com) return;
                // An input item of the member or of its block reaches the
                // worker before it calls anything.
                const std::int32_t g = memberGlobal(callee, prog, com, ln->num);
                if (itemGlobals.count(g) || itemGlobals.count(com->num)) return;
                if (std::find(values.commons.begin(), values.commons.end(), g) == values.commons.end())
                    values.commons.push_back(g);
            });
        });
        for (std::int32_t line = callee->firstLine; line <= callee->lastLine; ++line) {
            if (!Prog_hasStat(prog, line)) continue;
            HeldStat called(prog, line);
            if (called && called->calledMods) queue(*called->calledMods);
        }
    }
    return values;
}

std::vector<std::int32_t> Mod_comMembers(Mod* mod, Prog* prog, std::int32_t block) {
    if (mod->com && mod->com->num == block) {
        std::vector<std::int32_t> locals;
        forEachBit(mod->com->elems, [&](std::uint32_t k) { locals.push_back(static_cast<std::int32_t>(k)); });
        return locals;
    }
    const auto& members = membersOf(mod, prog);
    auto found = members.find(block);
    if (found != members.end()) return found->second;
    // A block the module's statements do not show (it should not happen):
    // its members by local number.
    std::vector<std::int32_t> locals;
    Com* com = ComLst_mem(mod->coms.get(), Com_key(block));
    if (com) forEachBit(com->elems, [&](std::uint32_t k) { locals.push_back(static_cast<std::int32_t>(k)); });
    return locals;
}

bool Mod_isVariable(const Mod* mod, std::int32_t k) {
    const Lname* ln = Mod_lname(mod, k);
    if (!ln || Str_len(&ln->name) == 0 || ln->type == noDtype) return false;
    std::uint32_t bit = static_cast<std::uint32_t>(k);
    for (const Vec* set : {&mod->isParam, &mod->isStatFun, &mod->isFun, &mod->isExtern, &mod->isIntr})
        if (Vec_bit(set, bit)) return false;
    return Str_s(&ln->name)[0] != '_' && Str_s(&ln->name)[0] != '*';
}

bool Mod_isProcedureDummy(const Mod* mod, std::int32_t local) {
    const auto bit = static_cast<std::uint32_t>(local);
    return Vec_bit(&mod->isArg, bit) && (Vec_bit(&mod->isExtern, bit) || Vec_bit(&mod->isFun, bit));
}

bool Mod_hasImplicit(Mod* mod, Prog* prog) {
    auto& implicitCache = caches(prog).implicit;
    auto found = implicitCache.find(mod);
    if (found != implicitCache.end()) return found->second;
    bool has = false;
    forEachSpec(mod, prog, [&](Stat*, const Gst* gst) { has = has || gst->code2 == Gst2_implicit; });
    implicitCache[mod] = has;
    return has;
}

void Mod_implicitNone(Mod* mod, Prog* prog) {
    if (Env_isSwt(EnvSwt_im) && !(mod && Mod_hasImplicit(mod, prog))) Out_code_puts("implicit none");
}

bool Mod_hasLocalCommon(const Mod* mod) { return mod && mod->com && Vec_hasSet(&mod->com->elems); }

void Mod_insNames(Mod* mod, Ins* ins, Prog* prog, Vec* names, Vec* called, Vec* pragmaNames, Vec* bounds,
                  int selection) {
    HeldStat stat(prog, ins);
    if (!stat) return;
    if (stat->mod != mod) {
        Flow_internal(unitDecls, "Mod_eq(mod, stat->mod)");
        return;
    }
    const std::uint32_t nvg = nvgOf(prog);
    const std::uint32_t nvl = static_cast<std::uint32_t>(mod->nvl);
    const bool dynamic = is1src() != 0;
    Vec scratch;
    if (!names) names = &scratch;
    auto workerValues = [&](bool all) {
        const WorkerValues values = Gen_workerValues(prog, ins);
        for (const std::vector<Lname*>* list : {&values.entry, &values.scalars}) {
            if (list == &values.scalars && !all) break;
            for (const Lname* ln : *list) {
                const std::uint32_t b = nvg + static_cast<std::uint32_t>(ln->num);
                Vec_set(names, b);
                replaceByBlock(mod, prog, names, b);
            }
        }
        for (std::int32_t g : values.commons) Vec_set(names, static_cast<std::uint32_t>(g));
    };
    if (selection == Select_entry) {
        if (Node_isWrk(ins)) workerValues(false);
        return;
    }
    auto counts = [&](const Ditem* d) {
        switch (d->type) {
        case DitemType_in: return (selection & Select_in) && !(dynamic && (selection == 1 || selection == 33));
        case DitemType_out:
        case DitemType_reduction: return (selection & Select_out) != 0;
        case DitemType_induction: return true;
        default: return false;
        }
    };
    const Des* descriptors[] = {Stat_des(stat.get()), Stat_dol(stat.get())->des.get()};
    for (const Des* des : descriptors) {
        if (!des) continue;
        Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
            // An item names a global or one of this module's locals; a name
            // past them comes from a damaged flow file, and setting its bit
            // would grow every name set to millions of bits that each
            // declaration walk then steps through one by one.
            if (d->name >= nvg + nvl) {
                Flow_internal(unitDecls, "ditem->name < prog->nvg + mod->nvl");
                return;
            }
            if (!counts(d)) return;
            Vec_set(names, d->name);
            // A routine that moves the item evaluates the bounds of its
            // section: a pragma's range may name a variable no statement of
            // the loop reads (REDUC={(A(1:N), ...)}).
            textNames(mod, Str_s(&d->str1) ? Str_s(&d->str1) : "", names, nvg);
            // The statements of a reduction or an induction that the
            // generated routines run (the start values of each part, the
            // combination of the partial results) name the loop's start and
            // step and the induction's increment, which may be variables the
            // item does not name (X = X + ONE, ONE set by DATA).
            if (d->type == DitemType_induction || d->type == DitemType_reduction)
                for (const Str* text : {&d->str2, &d->str3}) textNames(mod, Str_s(text) ? Str_s(text) : "", names, nvg);
            if ((selection & Select_bounds) && dynamic && d->type == DitemType_induction) {
                if (d->name < nvg) {
                    Flow_internal(unitDecls, "ditem->name >= prog->nvg");
                    return;
                }
                if (bounds) Vec_set(bounds, d->name);
            }
        });
    }
    // The variables of a split loop's bounds: the routine that evaluates the
    // bounds must receive them, in the DYNAMIC model too, where the loop's
    // input is not transferred.
    if ((selection & Select_in) && Ins_wtype(ins) == InsWType_loopWrk && Stat_dol(stat.get())) {
        const Dol* dol = Stat_dol(stat.get());
        for (const Str* text : {&dol->slow, &dol->sup, &dol->sstep, &dol->sparts})
            for (const Identifier& id : identifiersOf(Str_s(text) ? Str_s(text) : "")) {
                Lname* ln = Mod_findLname(mod, id.name.c_str());
                // A name applied to arguments that is no array is a function
                // (MIN(K+3, N) in a routine without an INTRINSIC statement):
                // the routine calls it; it is no argument.
                if (!ln || (id.applied && !isArray(mod, ln->num))) continue;
                if (Mod_isVariable(mod, ln->num)) Vec_set(names, nvg + static_cast<std::uint32_t>(ln->num));
            }
    }
    const Gst* gst = Stat_gst(stat.get());
    if ((selection & Select_used) && gst->usedNames) {
        const Vec* used = gst->usedNames.get();
        for (std::uint32_t e = 2; e < nvg + nvl && e < Vec_bits(used); ++e) {
            if (!Vec_bit(used, e)) continue;
            if (e >= nvg) {
                std::int32_t k = static_cast<std::int32_t>(e - nvg);
                if (Vec_bit(&mod->isFun, static_cast<std::uint32_t>(k))) {
                    const Lname* ln = Mod_lname(mod, k);
                    const Gname* g = ln ? Prog_findGname(prog, Str_s(&ln->name)) : nullptr;
                    if (g && g->dtype == noDtype) continue;
                }
                if (!called && !isArray(mod, k)) continue;
                Vec_set(names, e);
            } else if (Vec_bit(&prog->isMod, e)) {
                if (called) Vec_set(called, e);
            } else if (called) {
                Vec_set(names, e);
            }
        }
        for (std::uint32_t e = 2 * nvg + nvl; e < Vec_bits(used); ++e)
            if (Vec_bit(used, e)) Vec_set(names, nvg + (e - (2 * nvg + nvl)));
    }
    if (selection & Select_used) statementFunctionNames(mod, prog, stat.get(), names, called != nullptr);
    // Locals in COMMON travel with their block.
    for (std::uint32_t bit = nvg; bit < Vec_bits(names); ++bit)
        if (Vec_bit(names, bit)) replaceByBlock(mod, prog, names, bit);
    // The names of array bounds.
    for (std::uint32_t bit = nvg; bit < Vec_bits(names); ++bit) {
        if (!Vec_bit(names, bit)) continue;
        std::int32_t k = static_cast<std::int32_t>(bit - nvg);
        if (!isArray(mod, k)) continue;
        forEachBoundName(mod, Mod_lname(mod, k), [&](Lname* ln) {
            if (Vec_bit(&mod->isParam, static_cast<std::uint32_t>(ln->num))) return;
            std::uint32_t b = nvg + static_cast<std::uint32_t>(ln->num);
            Vec_set(names, b);
            replaceByBlock(mod, prog, names, b);
        });
    }
    if (is2src()) {
        forEachBit(mod->isArg, [&](std::uint32_t k) {
            const auto local = static_cast<std::int32_t>(k);
            if (!isArray(mod, local) && !Mod_isProcedureDummy(mod, local)) Vec_set(names, nvg + k);
        });
        // What the worker's copy of the module needs beside the items: the
        // routine that sends the instruction's input must hold it.
        if ((selection & Select_in) && Node_isWrk(ins)) workerValues(true);
    }
    if (pragmaNames) Stat_boundNames(stat.get(), pragmaNames, mod, prog);
    if ((selection & Select_bounds) && dynamic && Ins_wtype(ins) == InsWType_loopWrk && bounds) {
        Lname* index = Stat_loopIndex(stat.get());
        if (index) Vec_set(bounds, nvg + static_cast<std::uint32_t>(index->num));
    }
}

std::vector<std::string> Mod_argNames(Mod* mod, Prog* prog, Obj* node, int selection) {
    Vec names;
    nodeNames(mod, prog, node, selection, &names, nullptr, nullptr, nullptr);
    const std::uint32_t nvg = nvgOf(prog);
    std::vector<std::string> list;
    for (std::uint32_t bit = nvg; bit < Vec_bits(&names); ++bit) {
        if (!Vec_bit(&names, bit)) continue;
        std::int32_t k = static_cast<std::int32_t>(bit - nvg);
        if (!Mod_isVariable(mod, k) && !Vec_bit(&mod->isArg, static_cast<std::uint32_t>(k))) continue;
        if (const Lname* ln = Mod_lname(mod, k)) list.emplace_back(Str_s(&ln->name));
    }
    return list;
}

std::string Mod_argsText(Mod* mod, Prog* prog, Obj* node, int selection, bool first) {
    std::string text;
    for (const std::string& name : Mod_argNames(mod, prog, node, selection)) {
        if (!(first && text.empty())) text += ",";
        text += name;
    }
    return text;
}

bool Mod_outArgs(Mod* mod, Prog* prog, Obj* node, int selection, bool first, int parens) {
    std::string text = Mod_argsText(mod, prog, node, selection, first);
    std::string out = (parens & 1 ? "(" : "") + text + (parens & 2 ? ")" : "");
    if (!out.empty()) Out_code_printf("%s", out.c_str());
    return !text.empty();
}

std::string Gname_typeText(const Gname* g) {
    if (!(noDtype < g->dtype && g->dtype < __lastDtype)) {
        Flow_internal(unitDecls, "noDtype < gn->dtype && gn->dtype < __lastDtype");
        return "";
    }
    std::string text = Dtype_name(g->dtype);
    if (g->dtype == characterDtype && g->len > 0) text += "*" + std::to_string(g->len);
    return text;
}

bool Lname_hasAssumedLength(const Lname* ln) {
    return ln->type == characterDtype && (ln->len <= 0 || ln->len == kAssumedLengthCode);
}

std::string Lname_typeText(const Lname* ln, const Mod* mod) {
    Str out;
    if (!Lname_typeStr(ln, &out)) return "";
    std::string text = Str_s(&out);
    // A dummy CHARACTER argument of assumed length keeps it: the length the
    // database stores for it only says "any length".
    if (Lname_hasAssumedLength(ln) && mod && Vec_bit(&mod->isArg, static_cast<std::uint32_t>(ln->num)))
        text = "character*(*)";
    return text;
}

std::string Lname_declText(const Lname* ln, const Mod* mod) {
    Str out;
    if (!Lname_declStr(ln, &out)) return "";
    std::string text = Str_s(&out);
    Str type;
    Lname_typeStr(ln, &type);
    std::string typeText = Lname_typeText(ln, mod);
    if (typeText != Str_s(&type)) text = typeText + text.substr(static_cast<std::size_t>(Str_len(&type)));
    return text;
}

void Lname_outDecl(const Lname* ln, const Mod* mod) {
    std::string text = Lname_declText(ln, mod);
    if (!text.empty()) Out_code_puts(text.c_str());
}

void Prog_outCom(std::int32_t block, Mod* mod, Prog* prog) {
    Gname* g = Prog_gname(prog, block);
    if (!g || g->gtype != gt_com) return;
    Com* own = ComLst_mem(mod->coms.get(), Com_key(block));
    if (own) {
        if (!Vec_hasSet(&own->elems)) return;
        std::vector<std::string> members;
        for (std::int32_t k : Mod_comMembers(mod, prog, block))
            if (const Lname* ln = Mod_lname(mod, k)) members.push_back(Str_s(&ln->name));
        writeCommonStatement(blockName(g), members);
        return;
    }
    SnameArgs a;
    a.gname = g;
    if (!Vec_bit(&prog->isInvCom, static_cast<std::uint32_t>(block))) {
        // A block declared otherwise in every unit, as one array of its size.
        std::string element = "doubleprecision";
        std::int32_t unit = Dtype_length(doublePrecision);
        if (unit <= 0 || g->size % unit != 0) {
            element = g->size % 4 == 0 ? "integer*4" : "integer*1";
            unit = g->size % 4 == 0 ? 4 : 1;
        }
        std::string name = Sname_name(prog, Sname_comName, a);
        Out_code_printf("%s %s( %ld )\n", element.c_str(), name.c_str(), static_cast<long>(std::max(g->size / unit, 1)));
        writeCommonStatement(blockName(g), {name});
        return;
    }
    // Alike in every unit: the members of the largest declaration.
    Mod* largest = nullptr;
    std::int32_t largestSize = -1;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* m) {
        Com* com = ComLst_mem(m->coms.get(), Com_key(block));
        if (!com) return;
        std::int32_t size = Com_size(com, m);
        if (size > largestSize) {
            largestSize = size;
            largest = m;
        }
    });
    if (!largest) {
        Flow_internal(unitDecls, "mod != NULL");
        return;
    }
    std::vector<std::string> members;
    long k = 0;
    for (std::int32_t local : Mod_comMembers(largest, prog, block)) {
        const Lname* ln = Mod_lname(largest, local);
        if (!ln) continue;
        std::string name = blockName(g).empty() ? std::string(kBlankCommonName) : blockName(g);
        name += "_" + std::to_string(++k);
        std::string decl = Lname_typeText(ln, largest) + " " + name;
        if (isArray(largest, local)) {
            std::int32_t length = Lname_elemLen(ln);
            if (length <= 0 || ln->size % length != 0) Flow_internal(unitDecls, "fmod((double)lname->size, (double)len) == 0");
            else decl += "(" + std::to_string(ln->size / length) + ")";
        }
        Out_code_puts(decl.c_str());
        members.push_back(name);
    }
    writeCommonStatement(blockName(g), members);
}

void Mod_outLocCom(Mod* mod, Prog* prog) {
    if (!Mod_hasLocalCommon(mod)) return;
    if (!Prog_gname(prog, mod->com->num)) {
        Flow_internal(unitDecls, "gname != NULL");
        return;
    }
    Prog_outCom(mod->com->num, mod, prog);
}

// The one place that writes EXTERNAL statements into a generated routine:
// one line for each EXTERNAL name of the module, whether a routine of the
// program, a dummy procedure or a routine from outside. A name that is not
// referenced costs nothing; one left out would turn a procedure passed on
// into a variable. The user's own EXTERNAL statements are never copied.
void Mod_outExternals(Mod* mod, Prog*) {
    forEachBit(mod->isExtern, [&](std::uint32_t k) {
        if (const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k)))
            Out_code_printf("external %s\n", Str_s(&ln->name));
    });
}

void Mod_outResultDecl(Mod* mod, Prog* prog) {
    const Gname* g = Prog_gname(prog, mod->num);
    if (!g || g->dtype == noDtype) return;
    const Lname* result = Mod_findLname(mod, Str_s(&g->name));
    if (!result) return;
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat || Stat_gst(stat.get())->code != static_cast<std::int32_t>(ModLineKind::unitHeader)) continue;
        // "function f(...)" leaves the type to a type statement or to the
        // implicit rules, both copied; "<type> function f(...)" carries it.
        const std::string text = Gen_lower(In_textAt(line));
        const std::size_t at = text.find("function");
        if (at != std::string::npos && at > 0) Lname_outDecl(result, mod);
        return;
    }
}

void Mod_copySpecs(Mod* mod, int flags, Prog* prog) {
    if (flags & Specs_externals) Mod_outExternals(mod, prog);
    if (flags == 0 || flags == Specs_externals) return;
    bool raw = In_setRaw(true);
    std::int32_t back = In_line();
    forEachSpec(mod, prog, [&](Stat* stat, const Gst* gst) {
        if (gst->code2 == Gst2_external) {
            // Written by Mod_outExternals; the copy of the body leaves it out.
            In_markCopied(stat->start);
            return;
        }
        const int kind = gst->code;
        bool copy = false;
        if ((flags & Specs_statFuns) && kind == static_cast<int>(ModLineKind::statementFunction)) copy = true;
        if ((flags & Specs_equivalence) && gst->code2 == Gst2_equivalence) copy = true;
        if ((flags & Specs_save) && kind == static_cast<int>(ModLineKind::save)) copy = true;
        if ((flags & Specs_data) && kind == static_cast<int>(ModLineKind::data)) copy = true;
        if ((flags & Specs_implicit) && gst->code2 == Gst2_implicit) copy = true;
        // The declarations; EQUIVALENCE statements come with flag 2 alone.
        if (flags == Specs_declarations && gst->code2 != Gst2_equivalence &&
            (kind == static_cast<int>(ModLineKind::specification) || kind == static_cast<int>(ModLineKind::declaration)))
            copy = true;
        if (copy) In_copyLine(stat->start);
    });
    In_setRaw(raw);
    if (back > 0) In_seek(back);
}

void Mod_copyStatFuns(Mod* mod, Prog* prog, const Vec* statFuns) {
    if (!statFuns) return;
    bool raw = In_setRaw(true);
    std::int32_t back = In_line();
    forEachBit(*statFuns, [&](std::uint32_t bit) {
        if (bit < nvgOf(prog)) return;
        const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(bit - nvgOf(prog)));
        if (!ln || ln->declLine <= 0) {
            Flow_internal(unitDecls, "lname->declLine > 0");
            return;
        }
        In_copyLine(ln->declLine);
    });
    In_setRaw(raw);
    if (back > 0) In_seek(back);
}

namespace {

// The declarations of a name set (locals and globals), the functions of
// `called`, and with a level the bounds of its split loops (with the
// position of `ins` when given).
void writeDecls(Mod* mod, Prog* prog, Vec& names, const Vec& called, Lev* level, Ins* ins, Vec* statFuns) {
    const std::uint32_t nvg = nvgOf(prog);
    // A COMMON block the module declares brings its members.
    std::vector<std::int32_t> blocks;
    for (std::uint32_t g = 2; g < nvg && g < Vec_bits(&names); ++g) {
        if (!Vec_bit(&names, g)) continue;
        std::int32_t block = -1;
        if (Vec_bit(&prog->isMod, g)) {
            Mod* owner = Prog_mod(prog, static_cast<std::int32_t>(g));
            if (owner && !Vec_bit(&prog->isUnknownMod, g) && Mod_hasLocalCommon(owner)) block = owner->com->num;
        } else if (Gname* gname = Prog_gname(prog, static_cast<std::int32_t>(g))) {
            block = gname->parent ? gname->parent : gname->num;
        }
        if (block < 0 || std::find(blocks.begin(), blocks.end(), block) != blocks.end()) continue;
        blocks.push_back(block);
        if (ComLst_mem(mod->coms.get(), Com_key(block)))
            for (std::int32_t k : Mod_comMembers(mod, prog, block)) Vec_set(&names, nvg + static_cast<std::uint32_t>(k));
    }
    if (statFuns)
        forEachBit(names, [&](std::uint32_t bit) {
            if (bit >= nvg && Vec_bit(&mod->isStatFun, bit - nvg)) Vec_set(statFuns, bit);
        });
    std::set<std::string> declared;
    // PARAMETER constants, then their PARAMETER statements.
    forEachBit(mod->isParam, [&](std::uint32_t k) {
        const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k));
        if (!ln) return;
        Lname_outDecl(ln, mod);
        declared.insert(Gen_lower(Str_s(&ln->name)));
    });
    {
        bool raw = In_setRaw(true);
        std::int32_t back = In_line();
        forEachSpec(mod, prog, [&](Stat* stat, const Gst* gst) {
            if (gst->code2 == Gst2_parameter) In_copyLine(stat->start);
        });
        In_setRaw(raw);
        if (back > 0) In_seek(back);
    }
    if (level) Lev_outBounds(mod, prog, level, ins);
    // The locals: scalars first, so that array bounds find them declared.
    for (int arrays = 0; arrays < 2; ++arrays)
        for (std::uint32_t bit = nvg; bit < Vec_bits(&names); ++bit) {
            if (!Vec_bit(&names, bit)) continue;
            std::int32_t k = static_cast<std::int32_t>(bit - nvg);
            if (isArray(mod, k) != (arrays == 1)) continue;
            const Lname* ln = Mod_lname(mod, k);
            if (!ln || Vec_bit(&mod->isParam, static_cast<std::uint32_t>(k)) ||
                Vec_bit(&mod->isIntr, static_cast<std::uint32_t>(k)) || ln->type == noDtype)
                continue;
            if (Vec_bit(&mod->isStatFun, static_cast<std::uint32_t>(k))) {
                Lname_outType(ln, mod);
                declared.insert(Gen_lower(Str_s(&ln->name)));
                continue;
            }
            if (!declared.insert(Gen_lower(Str_s(&ln->name))).second) continue;
            Lname_outDecl(ln, mod);
        }
    for (std::int32_t block : blocks) Prog_outCom(block, mod, prog);
    forEachBit(called, [&](std::uint32_t g) {
        if (g >= nvg) return;
        const Gname* gname = Prog_gname(prog, static_cast<std::int32_t>(g));
        if (!gname || gname->dtype == noDtype) return;
        if (!declared.insert(Gen_lower(Str_s(&gname->name))).second) return;
        Out_code_printf("%s %s\n", Gname_typeText(gname).c_str(), Str_s(&gname->name));
    });
}

}  // namespace

void Mod_outDecls(Mod* mod, Prog* prog, Lev* level, Obj* node, int selection, Vec* statFuns) {
    Vec names, called, pragmaNames, bounds;
    nodeNames(mod, prog, node, selection, &names, &called, &pragmaNames, &bounds);
    Vec_as_or(&names, &pragmaNames);
    // Called functions; subroutines need no declaration.
    Vec calls;
    if (node->isA != ModClass) Node_calledMods(node, &calls, prog);
    Vec_as_or(&called, &calls);
    writeDecls(mod, prog, names, called, level, node->isA == InsClass ? static_cast<Ins*>(node) : nullptr, statFuns);
}

void Mod_outNameDecls(Mod* mod, Prog* prog, Vec* names) {
    Vec called;
    writeDecls(mod, prog, *names, called, nullptr, nullptr, nullptr);
}

void Lname_outType(const Lname* ln, const Mod* mod) {
    std::string text = Lname_typeText(ln, mod);
    if (!text.empty()) Out_code_printf("%s %s\n", text.c_str(), Str_s(&ln->name));
}

std::vector<Lname*> Lev_boundLocals(Mod* mod, Prog* prog, Lev* lev) {
    std::vector<Lname*> locals;
    auto add = [&](Lname* ln) {
        if (ln && std::find(locals.begin(), locals.end(), ln) == locals.end()) locals.push_back(ln);
    };
    for (Ins* ins : Gen_workerInstructions(lev)) {
        if (Ins_wtype(ins) == InsWType_loopWrk) add(Gen_loopIndex(prog, ins));
        if (!is1src()) continue;
        HeldStat stat(prog, ins);
        if (!stat) continue;
        Vec set;
        Stat_bcastNames(stat.get(), &set, prog);
        forEachBit(set, [&](std::uint32_t bit) { add(Gen_local(prog, mod, bit)); });
    }
    std::sort(locals.begin(), locals.end(), [](const Lname* a, const Lname* b) { return a->num < b->num; });
    return locals;
}

void Lev_outBounds(Mod* mod, Prog* prog, Lev* lev, Ins* ins) {
    std::vector<Lname*> locals = Lev_boundLocals(mod, prog, lev);
    long count = static_cast<long>(lev->inss ? lev->inss->len : 0);
    if (!locals.empty()) {
        for (Lname* ln : locals) {
            SnameArgs a;
            a.local = ln;
            a.num = count;
            Out_code_puts(Sname_decl(prog, Sname_bnd, a).c_str());
        }
        SnameArgs a;
        a.level = lev;
        a.locals = &locals;
        Out_code_puts(Sname_decl(prog, Sname_bndCom, a).c_str());
    }
    if (ins) {
        long position = 0, p = 0;
        Lst_each<Ins>(lev->inss.get(), [&](Ins* i) {
            ++p;
            if (i == ins) position = p;
        });
        if (position > 0) Out_code_puts(Sname_decl(prog, Sname_bndN, SnameArgs{.num = position}).c_str());
    }
}

std::int32_t Prog_bcastBlock(Prog* prog, std::uint32_t name) {
    if (name < 2 || name >= static_cast<std::uint32_t>(prog->nvg)) return -1;
    if (Vec_bit(&prog->isMod, name)) {
        if (Vec_bit(&prog->isUnknownMod, name)) return -1;
        const Mod* owner = Prog_mod(prog, static_cast<std::int32_t>(name));
        if (!owner || !owner->com || !Vec_hasSet(&owner->com->elems)) return -1;
        return owner->com->num;
    }
    if (Vec_bit(&prog->isBlockData, name)) return -1;
    const Gname* g = Prog_gname(prog, static_cast<std::int32_t>(name));
    if (!g) return -1;
    if (Prog_isCom(prog, g->num)) return g->num;
    if (Prog_isFrog(prog, g->num)) return g->parent;
    return -1;
}

void Mod_outBcastComs(Mod* mod, Prog* prog) {
    std::set<std::int32_t> blocks;
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat) continue;
        for (std::uint32_t b = 2; b < Vec_bits(&stat->bcast) && b < static_cast<std::uint32_t>(prog->nvg); ++b) {
            if (!Vec_bit(&stat->bcast, b)) continue;
            const std::int32_t block = Prog_bcastBlock(prog, b);
            if (block < 0) continue;
            const Com* own = ComLst_mem(mod->coms.get(), Com_key(block));
            if (!own || !Vec_hasSet(&own->elems)) blocks.insert(block);
        }
    }
    for (std::int32_t block : blocks) Prog_outCom(block, mod, prog);
}

void Mod_writeBlockData(Mod* mod, Prog* prog) {
    if (!mod->hasData || !Mod_hasLocalCommon(mod)) return;
    In_setMod(prog, mod);
    Out_code_puts("");
    Out_code_printf("blockdata zarn_loc_com_block_data_%ld\n", static_cast<long>(mod->num));
    bool raw = In_setRaw(true);
    forEachSpec(mod, prog, [&](Stat* stat, const Gst* gst) {
        if (gst->code2 == Gst2_parameter) In_copyLine(stat->start);
    });
    // The members, and the other blocks of the module, so that every DATA
    // statement of the module finds what it names.
    forEachBit(mod->com->elems, [&](std::uint32_t k) {
        if (const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k))) Lname_outDecl(ln, mod);
    });
    Lst_each<Com>(mod->coms.get(), [&](Com* com) {
        if (com == mod->com) return;
        forEachBit(com->elems, [&](std::uint32_t k) {
            if (const Lname* ln = Mod_lname(mod, static_cast<std::int32_t>(k))) Lname_outDecl(ln, mod);
        });
    });
    Lst_each<Com>(mod->coms.get(), [&](Com* com) { Prog_outCom(com->num, mod, prog); });
    In_hideLocalCommon(true);
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (stat && Stat_gst(stat.get())->code == static_cast<std::int32_t>(ModLineKind::data)) In_copyLine(line);
    }
    In_hideLocalCommon(false);
    In_setRaw(raw);
    Out_code_puts("end");
    In_endMod();
}

void Stat_outBcast(Stat* stat, Prog* prog) {
    bool any = false;
    for (std::uint32_t b = 2; b < Vec_bits(&stat->bcast); ++b) any = any || Vec_bit(&stat->bcast, b);
    if (!any) return;
    Out_code_puts("call zarn_init_broadcast_dym()");
    for (std::uint32_t b = 2; b < Vec_bits(&stat->bcast); ++b)
        if (Vec_bit(&stat->bcast, b)) Sup_genBroadcast(b, stat->mod, prog);
    Out_code_puts("call zarn_stop_broadcast()");
}

void Stat_bcastNames(Stat* stat, Vec* set, Prog* prog) {
    if (!Node_isWrk(stat->ins)) {
        Flow_internal(unitDecls, "Node_isWrk(stat->ins)");
        return;
    }
    const Des* des = Gen_insDes(stat, stat->ins);
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        if (d->type != DitemType_induction) return;
        if (d->name < nvgOf(prog)) {
            Flow_internal(unitDecls, "ditem->name >= prog->nvg");
            return;
        }
        Vec_set(set, d->name);
    });
}

void Stat_boundNames(Stat* stat, Vec* set, Mod* mod, Prog* prog) {
    if (!stat->ins || Ins_utype(stat->ins) == InsUType_undef) return;
    const Des* des = Gen_insDes(stat, stat->ins);
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        for (const Str* s : {&d->str1, &d->str2, &d->str3}) {
            std::string text = Gen_lower(Str_s(s));
            std::size_t i = 0;
            while (i < text.size()) {
                if (!Util_isIdChar(static_cast<unsigned char>(text[i]))) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < text.size() && Util_isIdChar(static_cast<unsigned char>(text[j]))) ++j;
                std::string id = text.substr(i, j - i);
                i = j;
                std::size_t at = id.find("_zarn");
                if (at == std::string::npos || at == 0) continue;
                std::string base = id.substr(0, at);
                if (Lname* ln = Mod_findLname(mod, base.c_str())) Vec_set(set, nvgOf(prog) + static_cast<std::uint32_t>(ln->num));
                else Err_prn(AppErr_undeclaredPragmaName, base.c_str());
            }
        }
    });
}

}  // namespace zarn
