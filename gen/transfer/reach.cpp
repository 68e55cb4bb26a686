// What the section of a dummy array reaches against its declared bounds.
// The descriptor gives each dimension as a subscript or a range whose
// bounds are the loop variable ("$"), the part's bounds (<var>_zarn_low,
// <var>_zarn_up), names and constants; with the DO loop's own bounds put
// in for the loop variable, each end of the reach is compared with the
// declared bound: the same expression plus a constant, or two constants,
// tell how far it passes. The reaches the analysis cannot bound are a
// section whose declared bounds stand for subscripts the parallelism
// analysis could not describe (marked in its descriptor), and the last
// dimension of an array the part reads and writes, declared to a name and
// run to an end that names something else. Another end that does not compare
// lies in the caller's array, which a DYNAMIC worker holds whole
// and a FLOW worker's slot holds where a declared bound is not constant;
// a dummy of constant bounds has a slot of its declared extent, and such
// an end leaves its section unplaced. A start that does not compare may lie
// before the dummy's first element, as far as its callers' arrays reach
// before the element they pass (%d.AST); unknown there, it leaves its
// section unplaced too.
#include "gen/transfer/reach.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/str.h"
#include "flow/load/db_files.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/stat/des.h"
#include "flow/stat/stat.h"
#include "formats/data/length_file.h"
#include "formats/file_bytes.h"
#include "formats/parallel/des_record.h"
#include "gen/names/model.h"

namespace zarn {

namespace {

std::string S(const Str& s) { return Str_s(&s) ? Str_s(&s) : ""; }

std::string lowered(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != ' ') r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// An expression "name + constant" (name empty for a constant).
struct Linear {
    std::string base;
    std::int64_t offset = 0;
};

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The form of a text made of at most one name (added, not subtracted) and
// integer constants joined by + and -; nothing else reads as one.
std::optional<Linear> linearOf(const std::string& raw) {
    const std::string text = lowered(raw);
    if (text.empty()) return std::nullopt;
    Linear form;
    std::size_t i = 0;
    while (i < text.size()) {
        int sign = 1;
        if (text[i] == '+' || text[i] == '-') {
            sign = text[i] == '-' ? -1 : 1;
            ++i;
        } else if (i != 0) {
            return std::nullopt;
        }
        std::size_t j = i;
        while (j < text.size() && isNameChar(text[j])) ++j;
        if (j == i) return std::nullopt;
        const std::string term = text.substr(i, j - i);
        if (std::all_of(term.begin(), term.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
            if (term.size() > 12) return std::nullopt;
            form.offset += sign * std::stoll(term);
        } else {
            if (std::isdigit(static_cast<unsigned char>(term.front())) || sign < 0 || !form.base.empty())
                return std::nullopt;
            form.base = term;
        }
        i = j;
    }
    return form;
}

// A text read as a form, or, when it reads as none, as one opaque term
// (the same text compares equal to itself: a whole dimension's bounds are
// the declared ones, whatever their expressions).
Linear formOf(const std::string& text) {
    if (std::optional<Linear> f = linearOf(text)) return *f;
    return Linear{"(" + lowered(text) + ")", 0};
}

// How far `reach` lies past `bound` (reach - bound), when the two compare.
std::optional<std::int64_t> distance(const Linear& reach, const Linear& bound) {
    if (reach.base != bound.base) return std::nullopt;
    return reach.offset - bound.offset;
}

// The values the loop variable runs over in the instruction's loop.
struct LoopRange {
    std::string var;  // lower case; empty for a block
    std::optional<Linear> first, last;
};

std::optional<std::int64_t> constantOf(const std::string& text) {
    std::optional<Linear> f = linearOf(text);
    if (!f || !f->base.empty()) return std::nullopt;
    return f->offset;
}

LoopRange loopRange(Prog* prog, Ins* ins, const Stat* stat) {
    LoopRange r;
    if (!stat || !stat->dol || Ins_wtype(ins) == InsWType_block) return r;
    if (const Lname* index = Gen_loopIndex(prog, ins)) r.var = lowered(S(index->name));
    const std::string stepText = S(stat->dol->sstep);
    const std::optional<std::int64_t> step = stepText.empty() ? std::optional<std::int64_t>(1) : constantOf(stepText);
    if (!step || *step == 0) return r;
    std::optional<Linear> start = formOf(S(stat->dol->slow)), end = formOf(S(stat->dol->sup));
    // The last value never passes the end.
    if (*step > 0) r.first = start, r.last = end;
    else r.first = end, r.last = start;
    return r;
}

// Whether a subscript names the loop variable or the part's bounds.
bool movesWithLoop(const std::string& text, const LoopRange& loop) {
    const std::string t = lowered(text);
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        while (j < t.size() && isNameChar(t[j])) ++j;
        if (j == i) {
            ++i;
            continue;
        }
        const std::string name = t.substr(i, j - i);
        if (desHasLoopVariable(name) ||
            (!loop.var.empty() && (name == loop.var || name == loop.var + "_zarn_low" || name == loop.var + "_zarn_up")))
            return true;
        i = j;
    }
    return false;
}

// A bound text with the loop's variable and part bounds replaced by the
// loop's first (lowest) or last (highest) value.
std::optional<Linear> endOf(const std::string& text, const LoopRange& loop, bool high) {
    std::optional<Linear> f = linearOf(text);
    if (!f) {
        // An expression that moves with the loop in some other way has no
        // end the loop's bounds give.
        if (movesWithLoop(text, loop)) return std::nullopt;
        return formOf(text);
    }
    const bool isLoop = f->base == "$" ||
                        (!loop.var.empty() && (f->base == loop.var || f->base == loop.var + "_zarn_low" ||
                                               f->base == loop.var + "_zarn_up"));
    if (!isLoop) return f;
    const std::optional<Linear>& value = high ? loop.last : loop.first;
    if (!value) return std::nullopt;
    return Linear{value->base, value->offset + f->offset};
}


// The lowest and highest subscript of one dimension.
struct Span {
    std::optional<Linear> low, high;
};

Span spanOf(const std::string& subscript, const LoopRange& loop) {
    const std::size_t open = subscript.find(kDesRangeOpen);
    if (open == std::string::npos) return {endOf(subscript, loop, false), endOf(subscript, loop, true)};
    // A range: lower TAB upper TAB step, an overlap (which only shortens a
    // part) left out.
    std::string body = subscript.substr(open + 1);
    body = body.substr(0, body.find_first_of(std::string{kDesRangeClose, kDesOverlapOpen}));
    const std::size_t t1 = body.find(kDesSeparator);
    const std::size_t t2 = t1 == std::string::npos ? std::string::npos : body.find(kDesSeparator, t1 + 1);
    if (t2 == std::string::npos || open != 0 || subscript.back() != kDesRangeClose) return {};
    const std::string lowText = body.substr(0, t1), upText = body.substr(t1 + 1, t2 - t1 - 1);
    const std::optional<std::int64_t> step = constantOf(body.substr(t2 + 1));
    if (!step || *step == 0) return {};
    if (*step > 0) return {endOf(lowText, loop, false), endOf(upText, loop, true)};
    return {endOf(upText, loop, false), endOf(lowText, loop, true)};
}

bool travels(const Ditem* d) {
    if (d->type == DitemType_out || d->type == DitemType_reduction) return true;
    return d->type == DitemType_in && !is1src();
}

const Dim* dimension(const Lname* ln, std::int32_t num) {
    if (!ln->dims) return nullptr;
    for (Obj* o : ln->dims->array)
        if (o && static_cast<const Dim*>(o)->num == num) return static_cast<const Dim*>(o);
    return nullptr;
}

// The elements of dummy `local` that its callers' arrays hold before its
// first element, as the data analysis found where every call's actual
// argument starts in its array (%d.AST): none where every call passes a
// whole array of its own or its first element, K-1 where the latest passes
// X(K); unknown where a call passes an expression, an element picked at
// run time, its own dummy (whose first element may itself lie past its
// caller's) or where the routine is called through a dummy procedure.
std::optional<std::int64_t> callersBefore(const Prog* prog, const Mod* mod, const Lname* ln, std::int32_t local) {
    const auto bytes = readFileBytes(Flow_modPath(mod->num, ".ast"), "rb");
    if (!bytes) return std::nullopt;
    const auto starts = decodeLengths(*bytes);
    const std::size_t at = static_cast<std::size_t>(prog->nvg) + static_cast<std::size_t>(local);
    if (!starts || at >= starts.value().size() || starts.value()[at] <= 0) return std::nullopt;
    const std::int64_t elem = std::max<std::int64_t>(Lname_elemLen(ln), 1);
    return (static_cast<std::int64_t>(starts.value()[at]) - 1 + elem - 1) / elem;
}

DummyReach reachOf(const Prog* prog, const Mod* mod, const Lname* ln, std::int32_t local, const std::string& str1,
                   const LoopRange& loop, bool readAndWritten, bool undescribed) {
    DummyReach r;
    r.local = local;
    r.name = S(ln->name);
    const std::vector<std::string> subs = Gen_topSubscripts(str1);
    // Declared bounds that stand for subscripts the analysis could not
    // describe in the last dimension (X(IDX(J))) say nothing of what the
    // loop reaches: the caller's array may go on past them.
    if (undescribed) {
        r.bounded = false;
        return r;
    }
    if (subs.empty()) return r;  // the whole array: its declared extent
    // Whether every declared bound is a constant: then the FLOW worker's
    // slot holds the declared extent and no more.
    bool constantExtent = true;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        const Dim* dim = dimension(ln, static_cast<std::int32_t>(k) + 1);
        const std::string lowText = dim ? S(dim->slow) : "", upText = dim ? S(dim->sup) : "";
        if (!dim || (!lowered(lowText).empty() && !constantOf(lowText)) || !constantOf(upText))
            constantExtent = false;
    }
    std::int64_t stride = 1;     // elements between neighbours of this dimension
    bool strideKnown = true;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        const Dim* dim = dimension(ln, static_cast<std::int32_t>(k) + 1);
        if (!dim) {
            r.bounded = false;
            return r;
        }
        std::string lowText = S(dim->slow), upText = S(dim->sup);
        if (lowered(lowText).empty()) lowText = "1";
        const Span span = spanOf(subs[k], loop);
        const std::optional<Linear> declLow = formOf(lowText);
        const std::optional<Linear> declUp = formOf(upText);
        std::optional<std::int64_t> before, past;
        if (span.low && declLow) before = distance(*declLow, *span.low);
        // An assumed-size dimension has no end to pass.
        if (lowered(upText) == "*") past = 0;
        else if (span.high && declUp) past = distance(*span.high, *declUp);
        // One element the statements name (X(K)) is one they touch; a run
        // over the loop or a range is what the parts cut out of the array.
        // The last dimension of an array the part both reads and writes
        // (a write under a condition keeps the old values, which come in
        // and go back), declared to a name and run (over the loop, or as
        // a range) to an end that names something else: Y(LY) run to M,
        // whether M is an argument, a COMMON member, a local, an
        // expression or a named constant. Which of the two is the length
        // of the caller's array nothing tells, and the elements the
        // sequential program never touches past its end would go back
        // over whatever lies there. An end the part's own bounds give
        // (an induction's last value) is an element the loop writes.
        const bool run = subs[k].find(kDesRangeOpen) != std::string::npos || movesWithLoop(subs[k], loop);
        if (!past && readAndWritten && run && k + 1 == subs.size() && !constantOf(upText) && span.high &&
            !span.high->base.empty() && span.high->base.find("_zarn_") == std::string::npos) {
            r.bounded = false;
            return r;
        }
        // An end that does not compare says nothing of where it lies. The
        // parts move what the loop touches, and a worker of the DYNAMIC
        // model holds the caller's whole array, so there it lands where the
        // sequential program puts it. A FLOW worker holds the dummy in a
        // slot of its own. Where a declared bound is not constant, the slot
        // is the largest actual array any call passes, from the dummy's
        // first element on: an element the sequential program touches in
        // its caller's array past a bound (a start from a variable, one
        // element the statements name, a COMMON value beside the declared
        // bound, an indirect end A(IA(J)) to A(IA(J+1)-1), rows 1 to M of
        // A(LDA, *)) lies in it. Where all are constant, the slot is the
        // declared extent and no more: X(10) run to X(M), M = 150 from a
        // COMMON block or an argument, reaches past it while the caller's
        // array goes on. There an end that does not compare leaves the
        // section unplaced, and the level stays on the master in the FLOW
        // model.
        if (constantExtent && (!before || !past)) r.placed = false;
        // A start that does not compare (a loop from ILO reading X(J-1))
        // may lie before the dummy's first element, which the slot begins
        // with: the sequential program reaches there what its callers'
        // arrays hold before the element they pass, and no more. Where the
        // callers pass whole arrays of their own that is nothing; where one
        // passes X(K), the slot holds K-1 elements before it; where nothing
        // tells, the section is not placed.
        if (!before) {
            if (const std::optional<std::int64_t> held = callersBefore(prog, mod, ln, local))
                r.below = std::max(r.below, *held);
            else
                r.placed = false;
        }
        const std::int64_t b = before.value_or(0), a = past.value_or(0);
        if (b > 0 || a > 0) {
            if (!strideKnown) r.placed = false;
            r.below += std::max<std::int64_t>(b, 0) * stride;
            r.above += std::max<std::int64_t>(a, 0) * stride;
        }
        const std::optional<std::int64_t> lo = constantOf(lowText), up = constantOf(upText);
        if (lo && up && *up >= *lo) stride *= *up - *lo + 1;
        else strideKnown = false;
    }
    return r;
}

}  // namespace

std::vector<std::string> Gen_topSubscripts(const std::string& s) {
    std::vector<std::string> list;
    const std::size_t open = s.find('(');
    if (open == std::string::npos) return list;
    std::string current;
    bool inSection = false;
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == kDesRangeOpen) inSection = true;
        if (c == kDesRangeClose) inSection = false;
        if (!inSection && c == kDesSeparator) {
            list.push_back(current);
            current.clear();
            continue;
        }
        if (!inSection && c == ')' && i + 1 == s.size()) break;
        current += c;
    }
    list.push_back(current);
    return list;
}

std::vector<DummyReach> Gen_dummyReaches(Prog* prog, Mod* mod, Ins* ins) {
    std::vector<DummyReach> found;
    HeldStat stat(prog, ins);
    const Des* des = stat ? Gen_insDes(stat.get(), ins) : nullptr;
    if (!des || !des->items) return found;
    const LoopRange loop = loopRange(prog, ins, stat.get());
    // The locals the part reads and those it writes, whatever travels.
    std::vector<std::uint32_t> read, written;
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        (d->type == DitemType_in ? read : written).push_back(d->name);
    });
    auto holds = [](const std::vector<std::uint32_t>& list, std::uint32_t name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    Lst_each<Ditem>(des->items.get(), [&](Ditem* d) {
        if (Gen_isGlobal(prog, d->name) || !travels(d)) return;
        const auto local = static_cast<std::int32_t>(d->name - static_cast<std::uint32_t>(prog->nvg));
        const auto bit = static_cast<std::uint32_t>(local);
        if (!Vec_bit(&mod->isArg, bit) || !Vec_bit(&mod->isArr, bit)) return;
        const Lname* ln = Mod_lname(mod, local);
        if (!ln) return;
        DummyReach r = reachOf(prog, mod, ln, local, S(d->str1), loop, holds(read, d->name) && holds(written, d->name),
                               (d->flags & desItemUndescribed) != 0);
        auto same = std::find_if(found.begin(), found.end(), [&](const DummyReach& e) { return e.local == local; });
        if (same == found.end()) {
            found.push_back(r);
            return;
        }
        same->bounded = same->bounded && r.bounded;
        same->placed = same->placed && r.placed;
        same->below = std::max(same->below, r.below);
        same->above = std::max(same->above, r.above);
    });
    return found;
}

DummyMargin Gen_dummyMargin(Prog* prog, Mod* mod, std::int32_t local) {
    DummyMargin m;
    for (Ins* ins : Gen_workerInstructionsUnder(mod))
        for (const DummyReach& r : Gen_dummyReaches(prog, mod, ins))
            if (r.local == local && r.bounded && r.placed) {
                m.below = std::max(m.below, r.below);
                m.above = std::max(m.above, r.above);
            }
    return m;
}

}  // namespace zarn
