// Array sections of DO loops: the per-dimension descriptors built from the
// data-usage analysis's section lists, the array subscript dependence test
// that compares what one iteration reads and writes, and the summary that
// hands a loop's sections on to its DO statement. A wrong "independent"
// here makes the generated program compute wrong answers, so every rule is
// stated for the iteration space the loop really has: a step that is not a
// known constant proves nothing by itself, and bounds are compared in 64
// bits.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "pan/loops/loops.h"
#include "stage/names.h"
#include "stage/profile.h"

namespace zarn {

namespace {

bool stepKnown(std::int32_t step) { return step != notConstant && step != 0; }

// The name of a section variable, checked against the module's names.
void checkVariable(PanState& s, std::int32_t var) {
    if (var > 3 && var >= s.T()) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".dar");
}

// The step of a loop's own induction variable from its increment text: the
// number in the last parentheses, or the text itself when it is a plain
// signed integer (the data-usage analysis writes "2" for IX = IX + 2); 0
// when the step is not a known number.
int inductionStride(const std::string* text) {
    int inside = Pan_lastParensValue(text);
    if (inside != 0 || text == nullptr) return inside;
    std::string t;
    for (char c : *text)
        if (c != ' ') t += c;
    std::size_t digits = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (digits >= t.size() || t.size() - digits > 9) return 0;
    for (std::size_t i = digits; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return 0;
    return static_cast<int>(std::strtol(t.c_str(), nullptr, 10));
}

// Returns true when a written subscript on an induction variable had to
// become the whole dimension.
bool toDescriptor(PanState& s, int loop, std::int32_t var, std::int32_t low, std::int32_t up, bool readList,
                  SubscriptDescriptor& d) {
    checkVariable(s, var);
    d.lowVar = d.upVar = var;
    d.lowOff = low;
    d.upOff = up;
    if (var == boundDeclaredLow) d.upVar = boundDeclaredUp;
    d.loopRef = boundConstant;
    d.stride = 1;
    if (var < 0) {
        long q = -static_cast<long>(var);
        if (q >= s.R()) Pan_databaseError(s, ": " + std::to_string(s.curModule) + ".dar");
        std::int32_t step = s.m.doLoops[static_cast<std::size_t>(q)].record.step();
        if (!stepKnown(step)) {
            Pan_setWholeDim(d);
        } else {
            d.stride = low == up ? step : (step > 0 ? 1 : -1);
        }
    }
    if (var >= 4) {
        int kind = Pan_recKind(s, loop, var);
        bool classed = readList ? kind != recUntouched : kind >= kRecurrenceFormKind;
        if (classed) {
            if (kind < kRecurrenceFormKind || low != up) {
                Pan_setWholeDim(d);
                return !readList;
            }
            auto& texts = s.m.recText[static_cast<std::size_t>(loop)];
            auto text = texts.find(var);
            int stride = inductionStride(text != texts.end() ? &text->second : nullptr);
            if (stride == 0) {
                Pan_setWholeDim(d);
                return !readList;
            }
            d.stride = stride;
        }
    }
    return false;
}

// Bounds of the loop variable over the whole loop, where they are known.
struct LoopHull {
    bool haveLow = false, haveHigh = false;
    std::int64_t low = 0, high = 0;
};

LoopHull loopHull(const DoLoopRecord& d) {
    LoopHull h;
    bool startKnown = d.start() != notConstant, endKnown = d.end() != notConstant;
    if (stepKnown(d.step())) {
        if (d.step() > 0) {
            h.haveLow = startKnown;
            h.low = d.start();
            h.haveHigh = endKnown;
            h.high = d.end();
        } else {
            h.haveLow = endKnown;
            h.low = d.end();
            h.haveHigh = startKnown;
            h.high = d.start();
        }
    } else if (startKnown && endKnown) {
        // Whatever the step, the variable stays between start and end.
        h.haveLow = h.haveHigh = true;
        h.low = d.start() < d.end() ? d.start() : d.end();
        h.high = d.start() < d.end() ? d.end() : d.start();
    }
    return h;
}

// A constant range [cLow, cUp] against the range [v + vLow, v + vUp] that
// moves with the loop variable v: apart when the constant range lies wholly
// outside the hull that the moving range covers over the loop.
bool constantApart(const LoopHull& h, std::int64_t cLow, std::int64_t cUp, std::int64_t vLow, std::int64_t vUp) {
    if (h.haveLow && cUp < h.low + vLow) return true;
    if (h.haveHigh && cLow > h.high + vUp) return true;
    return false;
}

// Another dimension of the section is the loop variable alone: parts of the
// loop write different elements whatever this dimension does.
bool partsApart(const SectionRecord& e, int v, int except) {
    for (std::size_t k = 0; k < e.dims.size(); ++k)
        if (static_cast<int>(k) != except && e.dims[k].desc == v && e.dims[k].low == e.dims[k].up) return true;
    return false;
}

const SectionRecord* findEntry(const std::vector<SectionRecord>& list, int array) {
    for (const SectionRecord& e : list)
        if (e.array == array) return &e;
    return nullptr;
}

// Whether one dimension keeps what `in` (read, or written when inSlot is
// 0) touches in every iteration apart from what `out` writes in the others.
// `in` may be another name of the same array (Pan_oneArray).
bool sectionsApart(PanState& s, LoopAnalysis& a, const SectionRecord& out, const SectionRecord& in, int inSlot) {
    ModuleTables& m = s.m;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(a.region)];
    int v = loop.variable;
    std::int32_t t = loop.record.step();
    bool known = t != notConstant;
    LoopHull hull = loopHull(loop.record);
    const Descriptors* outDesc = nullptr;
    const Descriptors* inDesc = nullptr;
    if (const auto& sets = m.regionSets[static_cast<std::size_t>(a.region)]) {
        auto o = sets->slot[0].find(out.array);
        auto i = sets->slot[inSlot].find(in.array);
        if (o != sets->slot[0].end()) outDesc = &o->second;
        if (i != sets->slot[inSlot].end()) inDesc = &i->second;
    }
    std::size_t d = out.dims.size();
    if (in.dims.size() != d) return false;
    for (std::size_t j = 0; j < d; ++j) {
        std::int32_t vi = in.dims[j].desc;
        std::int64_t li = in.dims[j].low;
        std::int64_t ui = in.dims[j].up;
        std::int32_t vo = out.dims[j].desc;
        std::int64_t lo = out.dims[j].low;
        std::int64_t uo = out.dims[j].up;
        bool apart = false;
        if (vi == v && vo == v) {
            if (!known) {
                (*a.row)[static_cast<std::size_t>(out.array)] = 1;
                // Both directions of iteration, with the closest steps.
                apart = uo <= li && ui <= lo;
            } else if (t > 0) {
                (*a.row)[static_cast<std::size_t>(out.array)] = 1;
                apart = uo <= li + t - 1;
            } else if (t < 0) {
                (*a.row)[static_cast<std::size_t>(out.array)] = 1;
                apart = ui + t + 1 <= lo;
            } else {
                a.kill();
                apart = (ui - li) + uo == lo;
            }
        } else if (vi == vo) {
            if (vi >= 0 && vi != 1) {
                if ((vi == 0 || !rowHas(a.loopOut, vi)) && (uo < li || ui < lo)) apart = true;
                if (!apart && vi > 3 && Pan_recKind(s, a.region, vi) >= kRecurrenceFormKind && li == lo && outDesc != nullptr &&
                    inDesc != nullptr && j < outDesc->size() && j < inDesc->size()) {
                    std::int64_t so = (*outDesc)[j].stride;
                    std::int64_t si = (*inDesc)[j].stride;
                    if (so != 0 && si != 0 && ui - li < std::llabs(so)) apart = true;
                }
            }
        } else if (vi == 0 && vo == v) {
            apart = constantApart(hull, li, ui, lo, uo);
        } else if (vi == v && vo == 0) {
            apart = constantApart(hull, lo, uo, li, ui);
        }
        if (apart) return true;
    }
    return false;
}

void recursion(PanState& s, LoopAnalysis& a, int array) {
    std::string at = Name_text(array);
    a.finding(panRecursiveArray, "NOTE:   Possible recursion in array '" + at + "'",
              [&] { Pan_diag(s, panRecursiveArray, at); });
    a.refuse();
}

}  // namespace

bool Pan_oneArray(const PanState& s, int i, int j) {
    const ModuleTables& m = s.m;
    if (!m.sameActual.count({std::min(i, j), std::max(i, j)}) || !Pan_isArray(s, i) || !Pan_isArray(s, j)) return false;
    auto bi = m.arrayBounds.find(i), bj = m.arrayBounds.find(j);
    if (bi == m.arrayBounds.end() || bj == m.arrayBounds.end()) return false;
    auto same = [](std::size_t k, const std::vector<std::int32_t>& t) { return k < t.size() ? t[k] : 0; };
    return m.nameType[static_cast<std::size_t>(i)] == m.nameType[static_cast<std::size_t>(j)] &&
           same(static_cast<std::size_t>(i), m.nameLength) == same(static_cast<std::size_t>(j), m.nameLength) &&
           std::equal(bi->second.begin(), bi->second.end(), bj->second.begin(), bj->second.end(),
                      [](const ArrayDimension& x, const ArrayDimension& y) { return x.text == y.text; }) &&
           Pan_ndims(s, i) == Pan_ndims(s, j);
}

bool Pan_pastOwnStorage(const PanState& s, const LoopAnalysis& a, int i) {
    const ModuleTables& m = s.m;
    const int region = a.region;
    // The region of an enclosing loop whose control variable is `name` and
    // which this loop leaves alone, or 0.
    auto enclosing = [&](std::int32_t name) {
        if (name < 4 || rowHas(a.loopOut, name)) return 0;
        for (auto q = s.openRegions.rbegin(); q != s.openRegions.rend(); ++q)
            if (*q > 0 && *q < s.R() && m.doLoops[static_cast<std::size_t>(*q)].variable == name) return *q;
        return 0;
    };
    auto bounds = m.arrayBounds.find(i);
    if (bounds == m.arrayBounds.end() || region <= 0 || region >= s.R()) return false;
    const ArrayBounds& dims = bounds->second;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(region)];
    for (const std::vector<SectionRecord>* list : {&m.loopUse, &m.loopMod}) {
        const SectionRecord* e = findEntry(*list, i);
        if (e == nullptr || e->dims.size() != dims.size()) continue;
        for (std::size_t k = 0; k < dims.size(); ++k) {
            // Bounds given by names say nothing of where a run ends.
            if (dims[k].lower == notConstant || dims[k].upper == notConstant) continue;
            const SectionDimension& d = e->dims[k];
            std::int64_t low = d.low, high = d.up;
            const int outer = d.desc > 0 && d.desc != loop.variable ? enclosing(d.desc) : 0;
            const bool moves = d.desc == loop.variable || d.desc < 0 || outer > 0;
            const long q = d.desc < 0 ? -static_cast<long>(d.desc) : outer > 0 ? outer : region;
            if (moves) {
                if (q <= 0 || q >= s.R()) continue;
                // The section moves over a DO loop's range: its hull.
                LoopHull h = loopHull(m.doLoops[static_cast<std::size_t>(q)].record);
                if (!h.haveLow || !h.haveHigh) continue;
                low += h.low;
                high += h.high;
            } else if (d.desc != kSectionConstant) {
                // A name's value, or declared bounds standing for a
                // subscript that could not be described (an index array).
                continue;
            }
            if (low < dims[k].lower || high > dims[k].upper) return true;
        }
    }
    const bool constant = std::all_of(dims.begin(), dims.end(), [](const ArrayDimension& d) {
        return d.lower != notConstant && d.upper != notConstant;
    });
    if (m.isArg[static_cast<std::size_t>(i)] && constant) {
        // A dummy's bounds are its own: declared longer than what a call
        // binds to it, the dummy runs on into the storage after it.
        std::int64_t bytes = Type_size(m.nameType[static_cast<std::size_t>(i)]);
        for (const ArrayDimension& d : dims) bytes *= static_cast<std::int64_t>(d.upper) - d.lower + 1;
        const std::size_t at = static_cast<std::size_t>(i);
        if (bytes > 0 && at < m.passedBytes.size() && m.passedBytes[at] > 0 && bytes > m.passedBytes[at]) return true;
    }
    return false;
}

int Pan_lastParensValue(const std::string* text) {
    if (text == nullptr || text->empty()) return 0;
    const std::string& t = *text;
    long i = static_cast<long>(t.size()) - 1;
    while (i > 0 && t[static_cast<std::size_t>(i)] == ')') --i;
    long j = i;
    while (j >= 0 && t[static_cast<std::size_t>(j)] != '(') --j;
    if (j < 0 || i - j > 14 || i == j) return 0;
    std::string inner = t.substr(static_cast<std::size_t>(j + 1), static_cast<std::size_t>(i - j));
    long v = std::strtol(inner.c_str(), nullptr, 10);
    if (v > 2147483647L || v < -2147483647L) return 0;
    return static_cast<int>(v);
}

void Pan_loadLoopSections(PanState& s, int region) {
    ModuleTables& m = s.m;
    if (m.regionSets[static_cast<std::size_t>(region)]) Pan_fatal(s, systemAllocationFault);
    auto sections = std::make_unique<RegionSections>();
    SectionLists lists = Pan_readSectionLists(s, true, true);
    m.loopUse = std::move(lists.use);
    m.loopMod = std::move(lists.mod);
    for (int slot : {1, 0}) {
        const std::vector<SectionRecord>& list = slot == 1 ? m.loopUse : m.loopMod;
        for (const SectionRecord& e : list) {
            int d = Pan_ndims(s, e.array);
            if (d <= 0) continue;
            Descriptors desc(static_cast<std::size_t>(d));
            for (int k = 0; k < d; ++k)
                if (toDescriptor(s, region, e.dims[static_cast<std::size_t>(k)].desc, e.dims[static_cast<std::size_t>(k)].low,
                                 e.dims[static_cast<std::size_t>(k)].up, slot == 1, desc[static_cast<std::size_t>(k)]))
                    sections->unnamedInductionWrites.insert(e.array);
            sections->slot[slot][e.array] = std::move(desc);
        }
    }
    m.regionSets[static_cast<std::size_t>(region)] = std::move(sections);
}

void Pan_arrayTest(PanState& s, LoopAnalysis& a) {
    ModuleTables& m = s.m;
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(a.region)];
    int v = loop.variable;
    std::int32_t t = loop.record.step();
    bool known = t != notConstant;
    std::int64_t magnitude = known ? std::llabs(static_cast<std::int64_t>(t)) : 1;

    // 1. Outputs whose sections cannot be known or overlap between iterations.
    for (const SectionRecord& out : m.loopMod) {
        if (!rowHas(a.loopOut, out.array)) continue;
        int d = static_cast<int>(out.dims.size());
        for (int j = 0; j < d; ++j) {
            std::int32_t var = out.dims[static_cast<std::size_t>(j)].desc;
            std::int64_t low = out.dims[static_cast<std::size_t>(j)].low;
            std::int64_t up = out.dims[static_cast<std::size_t>(j)].up;
            if (!s.opt.subrange && var == 1) {
                a.finding(panUndefinedOutput, "NOTE:   Undefined output of array '" + std::string(Name_text(out.array)) +
                                                  "': index no.:" + std::to_string(j + 1),
                          [&] { Pan_diag(s, panUndefinedOutput, Name_text(out.array), j + 1); });
                a.refuse();
                a.kill();
            } else if (var == v) {
                if (rowHas(a.loopOut, v)) {
                    std::string vt = Name_text(v), at = Name_text(out.array);
                    a.finding(panIndexChanged, "NOTE:   Index: '" + vt + "' of array " + at + " is changed within loop",
                              [&] { Pan_diag(s, panIndexChanged, vt, at); });
                    a.refuse();
                    a.kill();
                }
                // Iterations that write overlapping pieces cannot be merged
                // unless they follow each other (a step of magnitude 1).
                bool tooMuch = known ? (magnitude < up - low && magnitude != 1) : up - low >= 3;
                // The overlap a part leaves to the next one lies past its
                // last iteration upwards; a loop running downwards (or
                // perhaps downwards) would share the elements below it,
                // unless another subscript keeps the parts apart.
                if (!(known && t > 0) && up - low >= magnitude && !partsApart(out, v, j)) tooMuch = true;
                if (tooMuch) {
                    std::string at = Name_text(out.array);
                    a.finding(panOutputDependence, "NOTE:   Too much output for array '" + at + "'",
                              [&] { Pan_diag(s, panOutputDependence, at); });
                    a.refuse();
                    a.kill();
                }
            }
        }
    }

    // An array written through an induction variable whose elements the
    // loop cannot name: a part's piece would be the whole array, and only
    // one part could bring it back. The loop runs as it stands.
    if (const auto& sets = m.regionSets[static_cast<std::size_t>(a.region)]) {
        for (int array : sets->unnamedInductionWrites) {
            if (!rowHas(a.loopOut, array)) continue;
            std::string at = Name_text(array);
            a.finding(panOutputDependence, "NOTE:   Output dependence in array '" + at + "'",
                      [&] { Pan_diag(s, panOutputDependence, at); });
            a.refuse();
        }
    }

    // 2. Arrays read and written: recursive unless one dimension keeps the
    //    reads of every iteration apart from the writes of the others.
    for (const SectionRecord& out : m.loopMod) {
        if (!rowHas(a.loopOut, out.array) || !rowHas(a.common, out.array)) continue;
        const SectionRecord* in = findEntry(m.loopUse, out.array);
        if (in == nullptr) {
            std::string at = Name_text(out.array);
            a.finding(panNotEnoughInformation, "NOTE:   Not enough information on usage of array '" + at + "'",
                      [&] { Pan_diag(s, panNotEnoughInformation, at); });
            a.refuse();
            a.kill();
            continue;
        }
        if (!sectionsApart(s, a, out, *in, 1)) recursion(s, a, out.array);
    }

    // Two names of one array: what one writes against what the other
    // reads, and the writes of both against each other in either order.
    for (const auto& [i, j] : a.oneArray) {
        const SectionRecord* outI = findEntry(m.loopMod, i);
        const SectionRecord* outJ = findEntry(m.loopMod, j);
        const SectionRecord* inI = findEntry(m.loopUse, i);
        const SectionRecord* inJ = findEntry(m.loopUse, j);
        bool writesJ = rowHas(a.loopOut, j), readsJ = rowHas(a.loopIn, j), readsI = rowHas(a.loopIn, i);
        bool apart = outI != nullptr && (!writesJ || outJ != nullptr) && (!readsJ || inJ != nullptr) &&
                     (!readsI || inI != nullptr);
        if (apart && readsJ) apart = sectionsApart(s, a, *outI, *inJ, 1);
        if (apart && writesJ && readsI) apart = sectionsApart(s, a, *outJ, *inI, 1);
        if (apart && writesJ) apart = sectionsApart(s, a, *outI, *outJ, 0) && sectionsApart(s, a, *outJ, *outI, 0);
        if (!apart) recursion(s, a, i);
    }

    // 3. Array recurrences that the sections keep apart are no recurrences.
    int G = s.G(), T = s.T();
    if (const auto& sets = m.regionSets[static_cast<std::size_t>(a.region)]) {
        for (int k = G; k <= T - 2; ++k) {
            if (!Pan_isArray(s, k) || Pan_recKind(s, a.region, k) == recUntouched) continue;
            auto o = sets->slot[0].find(k);
            auto i = sets->slot[1].find(k);
            if (o == sets->slot[0].end() || i == sets->slot[1].end()) continue;
            const Descriptors& od = o->second;
            const Descriptors& id = i->second;
            bool drop = false;
            for (std::size_t j = 0; j < od.size() && j < id.size() && !drop; ++j) {
                std::int64_t span = static_cast<std::int64_t>(od[j].upOff) - od[j].lowOff;
                if (id[j].lowVar == v && id[j].upVar == v && od[j].lowVar == v && od[j].upVar == v && magnitude > span)
                    drop = true;
                std::int32_t iv = id[j].lowVar;
                if (boundIsName(iv) && Pan_recKind(s, a.region, iv) >= kRecurrenceFormKind && iv == id[j].upVar &&
                    iv == od[j].lowVar && iv == od[j].upVar && od[j].loopRef == 0 &&
                    span < std::llabs(static_cast<std::int64_t>(od[j].stride)))
                    drop = true;
            }
            if (drop) {
                Pan_setRecKind(s, a.region, k, 0);
                m.recText[static_cast<std::size_t>(a.region)].erase(k);
                m.recSet[static_cast<std::size_t>(a.region)].erase(k);
            }
        }
    }
}

void Pan_asteriskChecks(PanState& s, LoopAnalysis& a) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T();
    const auto& sets = m.regionSets[static_cast<std::size_t>(a.region)];
    auto starred = [&](int k, std::size_t dim) {
        auto b = m.arrayBounds.find(k);
        if (b == m.arrayBounds.end() || dim >= b->second.size()) return false;
        return lowerBoundText(b->second[dim]).starts_with('*') || upperBoundText(b->second[dim]).starts_with('*');
    };
    auto atEnd = [](std::int32_t kind) { return kind == boundDeclaredUp || kind == boundDeclaredStep; };
    for (int k = G; k <= T - 2; ++k) {
        std::string name = Name_text(k);
        if (Pan_isArray(s, k)) {
            for (int slot : {0, 1}) {
                const Row& row = slot == 0 ? a.loopOut : a.loopIn;
                if (!rowHas(row, k) || !sets) continue;
                auto it = sets->slot[slot].find(k);
                if (it == sets->slot[slot].end()) continue;
                const char* side = slot == 0 ? "OUT" : "IN";
                for (std::size_t j = 0; j < it->second.size(); ++j) {
                    const SubscriptDescriptor& d = it->second[j];
                    if (!starred(k, j) || !(atEnd(d.lowVar) || atEnd(d.upVar))) continue;
                    std::string note = "NOTE:   Usage of asterisk ('*') in description of '" + name +
                                       "' prevents parallelization (" + side + ")";
                    a.finding(panAsterisk, note, [&] { Pan_diag(s, panAsterisk, name, side); });
                    a.refuse();
                    if (slot == 1) break;  // one report for the inputs
                }
            }
        } else if (Type_size(m.nameType[static_cast<std::size_t>(k)]) == 0) {
            for (int slot : {0, 1}) {
                const Row& row = slot == 0 ? a.loopOut : a.loopIn;
                if (!rowHas(row, k)) continue;
                const char* side = slot == 0 ? "OUT" : "IN";
                std::string note = "NOTE:   Usage of asterisk ('*') in description of '" + name +
                                   "' prevents parallelization (" + side + ")";
                if (a.pardo) Pan_diag(s, panAsterisk, name, side);
                else if (s.opt.infoLoops) Pan_listf(s, "\n%s", note.c_str());
            }
        }
    }
}

void Pan_summariseLoopSections(PanState& s, int region, const Row& loopIn, const Row& loopOut, Row& stmtIn,
                               Row& stmtOut) {
    ModuleTables& m = s.m;
    int G = s.G(), T = s.T(), R = s.R();
    const DoLoop& loop = m.doLoops[static_cast<std::size_t>(region)];
    int v = loop.variable;
    std::int32_t step = loop.record.step();
    auto& loopSets = m.regionSets[static_cast<std::size_t>(region)];
    if (!loopSets) loopSets = std::make_unique<RegionSections>();
    auto& stmtSets = m.regionSets[static_cast<std::size_t>(R)];
    if (!stmtSets) stmtSets = std::make_unique<RegionSections>();

    auto makesWhole = [&](std::int32_t var) {
        if (var < 0) {
            long q = -static_cast<long>(var);
            return q != region && q < R && rowsMeet(m.regionUseRows[static_cast<std::size_t>(q)], stmtOut);
        }
        if (var > 3) return Pan_recKind(s, region, var) != recUntouched || (var < T && rowHas(stmtOut, var));
        return var == 1 || var == 2;
    };

    for (int slot : {0, 1}) {
        const Row& row = slot == 0 ? loopOut : loopIn;
        for (int k = G; k < T; ++k) {
            if (!Pan_isArray(s, k) || !rowHas(row, k) || Pan_ndims(s, k) <= 0) continue;
            auto& loopTable = loopSets->slot[slot];
            if (loopTable.find(k) == loopTable.end()) Pan_allocSections(s, k, loopTable);
            const Descriptors& loopDesc = loopTable[k];
            auto& stmtTable = stmtSets->slot[slot];
            auto it = stmtTable.find(k);
            if (it == stmtTable.end()) {
                Descriptors copy = loopDesc;
                for (SubscriptDescriptor& d : copy) {
                    if (d.lowVar != v) continue;
                    if (!stepKnown(step)) {
                        Pan_setWholeDim(d);
                        continue;
                    }
                    d.lowVar = d.upVar = -region;
                    if (step < 0) std::swap(d.lowOff, d.upOff);
                    long g = Int_gcd(step, d.stride);
                    if (g == 0) {
                        d.lowVar = boundDeclaredLow;
                        d.upVar = boundDeclaredUp;
                    } else {
                        d.stride = static_cast<std::int32_t>(g);
                    }
                }
                it = stmtTable.emplace(k, std::move(copy)).first;
            } else {
                Descriptors& desc = it->second;
                for (std::size_t j = 0; j < desc.size() && j < loopDesc.size(); ++j) {
                    SubscriptDescriptor& d = desc[j];
                    const SubscriptDescriptor& l = loopDesc[j];
                    if (d.lowVar == l.lowVar && d.upVar == l.upVar && d.loopRef == l.loopRef && d.stride == l.stride &&
                        d.lowVar != v && d.upVar != v) {
                        if (l.lowOff < d.lowOff) d.lowOff = l.lowOff;
                        if (l.upOff > d.upOff) d.upOff = l.upOff;
                    } else {
                        Pan_setWholeDim(d);
                    }
                }
            }
            bool widened = false;
            for (SubscriptDescriptor& d : it->second) {
                if (makesWhole(d.lowVar) || makesWhole(d.upVar)) {
                    Pan_setWholeDim(d);
                    widened = true;
                }
            }
            if (widened && slot == 0) {
                // A written section that is not exactly known leaves old
                // values that the statement must receive.
                rowSet(stmtIn, k);
                Descriptors whole(static_cast<std::size_t>(Pan_ndims(s, k)));
                for (SubscriptDescriptor& d : whole) Pan_setWholeDim(d);
                stmtSets->slot[1][k] = std::move(whole);
            }
        }
    }
    if (!rowHas(m.localRow, v)) rowClear(stmtOut, v);
}

}  // namespace zarn
