// The access layer over the loaded model: each accessor checks the class of
// the record it is handed and reads one field or a value made of a few. A
// record of another class (a damaged model) gives a neutral value instead of
// ending xzarn.
#include <climits>
#include <cmath>

#include "flow/load/db_files.h"
#include "flow/lpf/tree.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "formats/parallel/des_record.h"
#include "formats/parallel/prag_text_record.h"
#include "xgui/browse/model.h"

namespace zarn::xgui {
namespace {

// The static_cast is sound only because the stamp is compared first, so T and stamp must name the
// same class at each call. Null and a foreign stamp both come back as null, which lets callers
// test a single condition.
template <class T>
const T* as(const Obj* record, std::int32_t stamp) {
    return record != nullptr && record->isA == stamp ? static_cast<const T*>(record) : nullptr;
}
// The parameter already has the static type, but a damaged model can put another record behind the
// pointer. These three therefore check the stamp stored in the record before a field is read.
const Mod* mod(const Mod* m) { return as<Mod>(m, ModClass); }
const Lev* lev(const Lev* l) { return as<Lev>(l, LevClass); }
const Ins* ins(const Ins* i) { return as<Ins>(i, InsClass); }

// The schedule attributes of any node, or none.
const LB* lbOf(const Obj* node) {
    // Modules, levels and instructions are the three classes read through Node here, so the class
    // test has to come before the cast. The attributes carry a stamp of their own, which is
    // checked as well.
    if (node == nullptr || (node->isA != ModClass && node->isA != LevClass && node->isA != InsClass)) return nullptr;
    const LB* lb = static_cast<const Node*>(node)->lb.get();
    return lb != nullptr && lb->isA == LBClass ? lb : nullptr;
}
double seqOf(const Obj* node) {
    const LB* lb = lbOf(node);
    return lb ? lb->seqTime : 0.0;
}
// True when at least one bit of the mask is set, so a mask of several bits asks for any of them,
// not for all.
bool flagOf(const Obj* node, std::uint32_t flag) {
    const LB* lb = lbOf(node);
    return lb != nullptr && (lb->flags & flag) != 0;
}
// The rule the schedule report follows (Node_isEstimated): an instruction
// that is never placed gains nothing, not the cost of a placement that never
// happens (that cost over a statement of a tick read as a gain of -656360%).
bool estimated(const Obj* node) { return Node_isEstimated(node); }
double gainOf(const Obj* node) { return estimated(node) ? Node_gain(node) : 0.0; }

// Null entries and records of another class are dropped, not kept as gaps. An index into the
// result can therefore differ from the position in the list: with a foreign record second of
// three, the third item ends up at index 1.
template <class T>
std::vector<T*> itemsOf(const Lst* list, std::int32_t stamp) {
    std::vector<T*> out;
    Lst_each<Obj>(list, [&](Obj* o) {
        if (o != nullptr && o->isA == stamp) out.push_back(static_cast<T*>(o));
    });
    return out;
}

// Both bounds are inclusive, and a program without any stups has no lines at all. The accessors
// ask this before they hold a statement or look up a line's origin.
bool lineInProgram(const Model& model, int line) {
    return model.prog != nullptr && !model.prog->stups.empty() && model.prog->firstLine <= line &&
           line <= model.prog->lastLine;
}

}  // namespace

std::string DynMod_name(const Model& model, const Mod* m) {
    if (!mod(m) || model.prog == nullptr) return {};
    const Gname* g = GnameArr_e(model.prog->gnames.get(), m->num);
    return g ? Str_s(&g->name) : std::string();
}
int DynMod_firstLine(const Mod* m) { return mod(m) ? m->firstLine : 0; }
int DynMod_lastLine(const Mod* m) { return mod(m) ? m->lastLine : 0; }
// A rejected module reaches seqOf as null, and lbOf turns that into "no attributes", so the result
// is 0.0. The level and instruction accessors chain the same way.
double DynMod_seqTime(const Mod* m) { return seqOf(mod(m)); }
double DynMod_gain(const Mod* m) { return gainOf(mod(m)); }
bool DynMod_hasWrk(const Model& model, Mod* m) { return mod(m) && Mod_hasWrk(m, model.prog) != 0; }
bool DynMod_hasUser(const Mod* m) { return mod(m) && m->hasUser != 0; }
bool DynMod_inPragPath(const Mod* m) { return flagOf(mod(m), LBFlag_inPragPath); }
bool DynMod_inInhibPath(const Mod* m) { return flagOf(mod(m), LBFlag_inInhibPath); }
std::vector<Mod*> DynMod_calls(const Mod* m) { return mod(m) ? itemsOf<Mod>(m->calls.get(), ModClass) : std::vector<Mod*>{}; }
std::vector<Lev*> DynMod_levs(const Mod* m) { return mod(m) ? itemsOf<Lev>(m->levs.get(), LevClass) : std::vector<Lev*>{}; }

int DynLev_start(const Lev* l) { return lev(l) ? static_cast<int>(l->start) : 0; }
int DynLev_end(const Lev* l) { return lev(l) ? static_cast<int>(l->end) : 0; }
std::vector<Ins*> DynLev_inss(const Lev* l) { return lev(l) ? itemsOf<Ins>(l->inss.get(), InsClass) : std::vector<Ins*>{}; }
double DynLev_seqTime(const Lev* l) { return seqOf(lev(l)); }
double DynLev_gain(const Lev* l) { return gainOf(lev(l)); }
// The attributes are checked here before Lev_isUserPar is asked, so a level of the right class but
// without valid attributes answers false. DynLev_hasWrk follows the same order.
bool DynLev_isUserPar(const Lev* l) { return lev(l) && lbOf(l) && Lev_isUserPar(l) != 0; }
bool DynLev_hasWrk(const Lev* l) { return lev(l) && lbOf(l) && Lev_hasWrk(l) != 0; }
bool DynLev_inPragPath(const Lev* l) { return flagOf(lev(l), LBFlag_inPragPath); }
bool DynLev_inInhibPath(const Lev* l) { return flagOf(lev(l), LBFlag_inInhibPath); }

int DynIns_start(const Ins* i) { return ins(i) ? static_cast<int>(i->start) : 0; }

// The statement stays held in model.pinned after the return, and each call starts by dropping the
// previous hold, even when it then returns null. A pointer from one call must not be used after
// the next; callers that need only a value go through withHeldStat.
Stat* DynIns_stat(Model& model, const Ins* i) {
    model.pinned.reset();
    if (!ins(i)) return nullptr;
    const int line = static_cast<int>(i->start);
    if (!lineInProgram(model, line)) return nullptr;
    return model.pinned.emplace(model.prog, line).get();
}

namespace {
// The statement that starts the instruction, held while f reads it; none
// for a line outside the program or without a statement.
template <class R, class F>
R withHeldStat(Model& model, const Ins* i, R none, F&& f) {
    // Each failure returns the caller's neutral value. The hold ends when this function returns,
    // so f must hand back values or copies, never a pointer into the statement itself.
    if (!ins(i)) return none;
    const int line = static_cast<int>(i->start);
    if (!lineInProgram(model, line)) return none;
    HeldStat stat(model.prog, line);
    if (!stat || stat->isA != StatClass) return none;
    return f(stat.get());
}
}  // namespace

int DynIns_end(Model& model, const Ins* i) {
    return withHeldStat(model, i, DynIns_start(i), [](const Stat* s) { return s->dol ? s->dol->end : s->end; });
}

namespace {
// Only a statement with a dol record carries notes. They are returned as a string of their own, so
// they outlive the hold on the statement.
std::string storedNotes(Model& model, const Ins* i) {
    return withHeldStat(model, i, std::string(),
                        [](const Stat* s) { return s->dol ? std::string(Str_s(&s->dol->inhibs)) : std::string(); });
}
}  // namespace

std::string DynIns_inhibitors(Model& model, const Ins* i) {
    const std::string stored = storedNotes(model, i);
    std::string text;
    // A line break is added after every note, so notes "a" and "b" build "a\nb\n". If the stored
    // text did not end in a break, the last one is taken off again, giving "a\nb"; the test for
    // empty text keeps pop_back from running when no note was decoded.
    for (const PragNote& note : decodePragNotes(stored)) {
        text += note.text;
        text += '\n';
    }
    // Back to the stored lines, whose last one may have no line break.
    if (!stored.empty() && stored.back() != '\n' && !text.empty()) text.pop_back();
    return Strip_Notes(text);
}

// Works on the same stored notes as DynIns_inhibitors but keeps them apart, each with its code,
// and strips the markers note by note instead of from the joined text.
std::vector<InsFinding> DynIns_findings(Model& model, const Ins* i) {
    std::vector<InsFinding> findings;
    for (PragNote& note : decodePragNotes(storedNotes(model, i)))
        findings.push_back({Strip_Notes(note.text), std::move(note.code)});
    return findings;
}

// Removes each marker together with the white space after it, line breaks included, and keeps what
// stands before it. For "loop NOTE:  call x" the marker is found at 5, "loop " is copied, at moves
// to 10 and then past two spaces to 12, and the rest gives "loop call x".
std::string Strip_Notes(const std::string& text) {
    static constexpr std::string_view marker = "NOTE:";
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(marker, at)) != std::string::npos;) {
        out.append(text, at, found - at);
        at = found + marker.size();
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::vector<Lev*> DynIns_levs(const Ins* i) { return ins(i) ? itemsOf<Lev>(i->levs.get(), LevClass) : std::vector<Lev*>{}; }
std::vector<Mod*> DynIns_calls(const Ins* i) { return ins(i) ? itemsOf<Mod>(i->calls.get(), ModClass) : std::vector<Mod*>{}; }
int DynIns_savedType(const Ins* i) { return ins(i) ? static_cast<int>(i->savedType) : InsType_undef; }
int DynIns_utype(const Ins* i) { return ins(i) ? static_cast<int>(i->utype) : InsUType_undef; }
// An instruction without valid attributes reports LBPlace_noBelong, the same answer as a rejected
// record.
int DynIns_place(const Ins* i) {
    const LB* lb = lbOf(ins(i));
    return lb ? static_cast<int>(lb->place) : static_cast<int>(LBPlace_noBelong);
}
double DynIns_seqTime(const Ins* i) { return seqOf(ins(i)); }
double DynIns_gain(const Ins* i) { return gainOf(ins(i)); }
double DynIns_gainIfPar(const Ins* i) { return estimated(ins(i)) ? Node_gainIfPar(i) : 0.0; }
bool DynIns_isPar(const Ins* i) { return flagOf(ins(i), LBFlag_par); }
bool DynIns_inPragPath(const Ins* i) { return flagOf(ins(i), LBFlag_inPragPath); }
bool DynIns_inInhibPath(const Ins* i) { return flagOf(ins(i), LBFlag_inInhibPath); }

int DynIns_wtype(const Ins* i) { return ins(i) ? Ins_wtype(i) : -1; }
int DynIns_split(const Ins* i) { return ins(i) ? Ins_split(i) : -1; }

namespace {
// The copies of a descriptor's items. The saved model keeps the items
// without their transfer texts; those stay in the module's descriptor file,
// where the generator reads them too. The statement's constructs of the
// same kind (loop body or not) gave the items in this order, so the k-th
// item of those constructs is the k-th item here.
std::vector<IoItem> copiesOf(const Stat* s, const Des* des, bool loopBody) {
    std::vector<IoItem> out;
    if (des == nullptr || des->isA != DesClass) return out;
    // These pointers lead into the decoded file below, so file has to stay alive and unchanged
    // until the last item has been copied.
    std::vector<const DesItem*> stored;
    std::optional<DesFile> file;
    // The file is found by the module's number, so a missing or foreign module skips it. stored
    // then stays empty and the items keep the texts the model has.
    if (s->mod != nullptr && s->mod->isA == ModClass)
        file = Flow_decodeDbFile<DesFile>(Flow_modPath(s->mod->num, ".des"), decodeDesFile);
    if (file)
        for (const DesConstruct& c : file->constructs)
            if (c.statement == s->start && desIsLoopConstruct(c.type) == loopBody)
                for (const DesSection& section : c.sections)
                    for (const DesItem& item : section.items) stored.push_back(&item);
    Lst_each<Obj>(des->items.get(), [&](Obj* o) {
        if (o == nullptr || o->isA != DitemClass) return;
        const auto* d = static_cast<const Ditem*>(o);
        IoItem item{d->name, d->type, d->size, d->esize, d->forLastOnly != 0, Str_s(&d->str1), Str_s(&d->str2),
                    Str_s(&d->str3)};
        // k counts the items copied so far, not list positions, so a skipped record does not shift
        // the pairing with stored.
        const std::size_t k = out.size();
        // The file's texts are used only when the model has no first text and the names at
        // position k agree. If item 0 is named 12 and stored[0] is named 15, the two are out of
        // step and the item keeps its own texts.
        if (item.str1.empty() && k < stored.size() && stored[k]->name == static_cast<std::int32_t>(d->name)) {
            const std::vector<std::string>& texts = stored[k]->texts;
            // A stored item may have fewer than three texts, so each is taken only if present.
            if (!texts.empty()) item.str1 = texts[0];
            if (texts.size() > 1) item.str2 = texts[1];
            if (texts.size() > 2) item.str3 = texts[2];
        }
        out.push_back(std::move(item));
    });
    return out;
}
}  // namespace

// An empty optional means that no valid times record was found, which a caller can tell apart from
// a stored count of zero.
std::optional<double> DynStat_numReps(Model& model, const Ins* i) {
    return withHeldStat(model, i, std::optional<double>(), [](const Stat* s) -> std::optional<double> {
        if (!s->times || s->times->isA != TimesClass) return std::nullopt;
        return s->times->numReps;
    });
}

// Reads the times record of the loop, not the statement's own one that DynStat_numReps uses.
std::optional<long> DynStat_iterations(Model& model, const Ins* i) {
    return withHeldStat(model, i, std::optional<long>(), [](const Stat* s) -> std::optional<long> {
        if (!s->dol || !s->dol->times || s->dol->times->isA != TimesClass) return std::nullopt;
        return static_cast<long>(s->dol->times->numIters);
    });
}

// The cast gives withHeldStat its result type, since a bare nullptr would deduce nullptr_t.
Mod* DynStat_mod(Model& model, const Ins* i) {
    return withHeldStat(model, i, static_cast<Mod*>(nullptr),
                        [](const Stat* s) { return s->mod != nullptr && s->mod->isA == ModClass ? s->mod : nullptr; });
}

std::vector<IoItem> DynStat_desItems(Model& model, const Ins* i) {
    return withHeldStat(model, i, std::vector<IoItem>(),
                        [](const Stat* s) { return copiesOf(s, s->des.get(), false); });
}

std::vector<IoItem> DynStat_transfer(Model& model, const Ins* i) {
    return withHeldStat(model, i, std::vector<IoItem>(), [](const Stat* s) {
        const Ins* node = s->ins;
        // A missing or foreign instruction counts as no loop and gets the statement's own items. A
        // loop whose dol record is missing or foreign gives an empty list instead of falling back
        // to those.
        const bool loop = node != nullptr && node->isA == InsClass && node->type != InsType_notDo;
        if (!loop) return copiesOf(s, s->des.get(), false);
        return s->dol && s->dol->isA == DolClass ? copiesOf(s, s->dol->des.get(), true) : std::vector<IoItem>();
    });
}

// Negative counts become 0 before the conversion, because -1 as an unsigned 32-bit value would be
// 4294967295.
std::uint32_t DynProg_nvg(const Model& model) {
    return model.prog != nullptr && model.prog->nvg > 0 ? static_cast<std::uint32_t>(model.prog->nvg) : 0;
}
std::string DynGname_name(const Model& model, std::uint32_t num) {
    // The lookup takes a signed index. Without this bound 3000000000 would turn into -1294967296;
    // DynLname_name has the same guard.
    if (model.prog == nullptr || num > static_cast<std::uint32_t>(INT32_MAX)) return {};
    const Gname* g = GnameArr_e(model.prog->gnames.get(), static_cast<std::int32_t>(num));
    return g != nullptr && g->isA == GnameClass ? Str_s(&g->name) : std::string();
}
std::string DynLname_name(const Mod* m, std::uint32_t k) {
    if (!mod(m) || k > static_cast<std::uint32_t>(INT32_MAX)) return {};
    const Lname* l = Mod_lname(m, static_cast<std::int32_t>(k));
    return l != nullptr && l->isA == LnameClass ? Str_s(&l->name) : std::string();
}

// Without valid attributes a node counts as one part, not zero.
unsigned Node_Parts(const Obj* node) { return lbOf(node) ? Node_numParts(node) : 1; }
double Node_Relative_Gain(const Obj* node) { return estimated(node) ? Node_relGain(node) : 0.0; }
double Node_Relative_Gain_If_Par(const Obj* node) { return estimated(node) ? Node_relGainIfPar(node) : 0.0; }
double Node_Gain_If_Par(const Obj* node) { return estimated(node) ? Node_gainIfPar(node) : 0.0; }
unsigned Node_Parts_If_Par(const Obj* node) { return lbOf(node) ? Node_numPartsIfPar(node) : 1; }
bool Node_Is_Flag(const Obj* node, unsigned flag) { return flagOf(node, flag); }

// A line outside the program is returned unchanged, whereas DynPrj_fileName gives an empty name
// for it.
int DynPrj_oriLine(Model& model, int line) { return lineInProgram(model, line) ? Prog_oriLine(model.prog, line) : line; }
std::string DynPrj_fileName(Model& model, int line) {
    if (!lineInProgram(model, line)) return {};
    const File* file = Prog_fileOfLine(model.prog, line);
    return file != nullptr && file->isA == FileClass ? Str_s(&file->name) : std::string();
}

int DynProg_numProcs(const Model& model) { return model.env ? model.env->numProcs : 0; }
double DynProg_seqTime(const Model& model) { return model.prog ? model.prog->seqTime : 0.0; }
double DynProg_gain(const Model& model) { return model.prog ? model.prog->gain : 0.0; }
// Speedup takes the sequential time first and the gain second, while Percent below takes them the
// other way round. Without a program the speedup is 1.0 and the percentage 0.0.
double DynProg_maxSpeedup(const Model& model) {
    return model.prog ? Speedup(model.prog->seqTime, model.prog->maxGain) : 1.0;
}
double DynProg_maxGainPercent(const Model& model) {
    return model.prog ? Percent(model.prog->maxGain, model.prog->seqTime) : 0.0;
}
// The result is fgc itself unless oriFgc is 0, which adds 2: an fgc of 1 gives 3 with oriFgc 0 and
// 1 otherwise.
int DynProg_model(const Model& model) {
    if (!model.env) return 0;
    return model.env->oriFgc == 0 ? model.env->fgc + 2 : model.env->fgc;
}
// Env_isSwt is not given the model's environment, so the null test serves only to answer false
// while the model has none.
bool DynProg_isDraft(const Model& model) { return model.env != nullptr && Env_isSwt(EnvSwt_draft) != 0; }
double Dyn_ticksPerSecond(const Model& model) { return model.env ? model.env->TICKS_PER_SECOND : 0.0; }

}  // namespace zarn::xgui
