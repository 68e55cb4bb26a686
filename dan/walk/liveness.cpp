// Backward liveness over the module's statements. The flow graph has a node
// per statement record, a latch per DO loop (where an iteration ends and the
// loop either runs again or is left) and the module's end, which leads back
// to the first statement: a routine called again may read what it left, so
// a value the program relies on keeping between calls stays live. Jumps
// whose targets the records do not give (arithmetic IF, computed and
// assigned GO TO, several alternate returns) read every name, and so does
// a module whose constructs do not nest: the answer is then "live".
// A DO statement assigns its control variable, even for a loop that runs no
// iteration, and its latch reads it; a scalar passed whole to a routine that
// never reads that argument is no read of the call, and one that the routine
// also assigns on every way through is assigned by the call. An array is
// assigned only by a call that writes every element of it (the caller's
// answer, with the values the call passes); a write of some elements
// neither reads nor assigns it.
#include "dan/walk/liveness.h"

#include <algorithm>
#include <map>

#include "formats/syntax/statement_names_record.h"

namespace zarn::dan {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

}  // namespace

Liveness::Liveness(const ModuleTables& mod, const Row& names, const CalleeArguments& arguments) {
    bit_.assign(at(mod.N), -1);
    int count = 0;
    for (int n = 0; n < mod.N && at(n) < names.size(); ++n)
        if (names[at(n)] != 0) bit_[at(n)] = count++;
    words_ = (at(count) + 63) / 64;
    if (count == 0) return;
    build(mod, arguments);
    if (!nodes_.empty()) solve();
}

void Liveness::mark(Bits& set, int b) { set[at(b) / 64] |= std::uint64_t{1} << (at(b) % 64); }

int Liveness::bitOf(const ModuleTables& mod, std::int32_t word) const {
    if (word < kLocalBase || word == kNoName) return -1;
    const std::int64_t n = static_cast<std::int64_t>(mod.G) + (word - kLocalBase);
    return n < mod.N ? bit_[at(n)] : -1;
}

// The call groups from words[p] on, into the statement's node. Arguments
// given with subscripts, and names inside subscripts, are read; a name passed
// whole goes by what the callee does with that argument. False when the
// groups are not of the expected shape (the caller then reads every name).
bool Liveness::callGroups(const ModuleTables& mod, const CalleeArguments& arguments, std::size_t statement,
                          const std::vector<std::int32_t>& words, std::size_t p, Node& node) const {
    struct Passed {
        int bit;
        bool whole;
    };
    Bits gen(words_, 0), kill(words_, 0);
    CallGroupWords group;
    while (p < words.size()) {
        if (readCallGroup(words, p, group) != CallGroupFault::none) return false;
        const std::int64_t callee = nameIndexOfId(group.callee, mod.G);
        std::vector<Passed> passed;
        std::vector<int> names;
        for (const CallArgumentWords& item : group.arguments) {
            if (item.subscripted) {
                // (name, offset) pairs
                if ((item.pairsEnd - item.pairsBegin) % 2 != 0) return false;
                for (std::size_t q = item.pairsBegin; q < item.pairsEnd; q += 2)
                    if (const int b = bitOf(mod, words[q]); b >= 0) mark(gen, b);
            }
            passed.push_back({bitOf(mod, item.word), !item.subscripted});
            const std::int64_t n = item.word == kNoName || item.subscripted ? 0 : nameIndexOfId(item.word, mod.G);
            names.push_back(n >= mod.G && n < mod.N ? static_cast<int>(n) : 0);
        }
        std::vector<ArgumentUse> uses;
        if (arguments && callee >= 0 && callee < mod.G) uses = arguments(static_cast<int>(callee), statement, names);
        for (std::size_t o = 0; o < passed.size(); ++o) {
            const Passed& a = passed[o];
            if (a.bit < 0) continue;
            const ArgumentUse use = a.whole && o < uses.size() ? uses[o] : ArgumentUse::Reads;
            if (use == ArgumentUse::Reads) mark(gen, a.bit);
            else if (use == ArgumentUse::Replaces) mark(kill, a.bit);
        }
    }
    // A name read by one argument and replaced through another is read: the
    // statement's own reads come before what it assigns.
    for (std::size_t w = 0; w < words_; ++w) {
        node.gen[w] |= gen[w];
        node.kill[w] |= kill[w];
    }
    return true;
}

bool Liveness::has(const Bits& b, int n) const {
    const int k = bit_[at(n)];
    return ((b[at(k) / 64] >> (at(k) % 64)) & 1U) != 0;
}

void Liveness::build(const ModuleTables& mod, const CalleeArguments& arguments) {
    const auto& st = mod.statements;
    const std::size_t S = st.size();

    // The constructs: which loops each statement closes (innermost first),
    // the branches of each block IF, and the loop around each statement.
    std::vector<std::vector<std::size_t>> closers(S);
    std::vector<std::size_t> nextBranch(S, kNone), endIfOf(S, kNone), innermost(S, kNone), loopAt(S, kNone);
    std::map<std::int32_t, std::size_t> labels;
    struct OpenIf {
        std::size_t last;
        std::vector<std::size_t> branches;
    };
    std::vector<std::size_t> dos;          // the open loops, outermost first
    std::vector<std::int32_t> openLabels;  // their terminal labels, for the closing rule
    std::vector<OpenIf> ifs;
    bool nested = true;
    for (std::size_t i = 0; i < S && nested; ++i) {
        const InsRecord& r = st[i];
        if (isPragmaRange(r.type)) continue;
        const std::int32_t type = baseStatementType(r.type);
        if (r.lab1 != 0) labels.emplace(r.lab1, i);
        if (!dos.empty()) innermost[i] = dos.back();
        if (type == typeEndDo && dos.empty()) {
            nested = false;
            break;
        }
        for (int n = Ins_loopsClosed(r.type, r.lab1, openLabels); n > 0; --n) {
            closers[i].push_back(dos.back());
            closeIndex_[dos.back()] = i;
            dos.pop_back();
            openLabels.pop_back();
        }
        if (r.type == typeDo) {
            loopAt[i] = doIndex_.size();
            dos.push_back(doIndex_.size());
            openLabels.push_back(std::max(r.lab2, 0));
            doIndex_.push_back(i);
            closeIndex_.push_back(kNone);
        } else if (r.type == typeIfThen) {
            ifs.push_back({i, {i}});
        } else if (r.type == typeElseIf || r.type == typeElse) {
            if (ifs.empty()) {
                nested = false;
                break;
            }
            nextBranch[ifs.back().last] = i;
            ifs.back().last = i;
            ifs.back().branches.push_back(i);
        } else if (r.type == typeEndIf) {
            if (ifs.empty()) {
                nested = false;
                break;
            }
            nextBranch[ifs.back().last] = i;
            for (std::size_t b : ifs.back().branches) endIfOf[b] = i;
            ifs.pop_back();
        }
    }
    if (!nested || !dos.empty() || !ifs.empty()) {
        // Left empty: every question is answered "live".
        doIndex_.clear();
        closeIndex_.clear();
        return;
    }

    const std::size_t D = doIndex_.size();
    const std::size_t end = S + D;
    nodes_.assign(end + 1, Node{{}, Bits(words_, 0), Bits(words_, 0)});
    auto latch = [&](std::size_t loop) { return S + loop; };
    // Where control goes when statement i is done and falls through: the
    // next statement, or past the ENDIF when the next one begins another
    // branch of the IF that holds i.
    auto after = [&](std::size_t i) {
        const std::size_t j = i + 1;
        if (j >= S) return end;
        if (st[j].type == typeElseIf || st[j].type == typeElse) return endIfOf[j];
        return j;
    };
    auto fallThrough = [&](std::size_t i) { return closers[i].empty() ? after(i) : latch(closers[i].front()); };
    // Where a loop goes when it is left normally: the latch of a loop that
    // ends on the same statement, else past that statement.
    auto exitOf = [&](std::size_t loop) {
        const std::size_t c = closeIndex_[loop];
        const auto& list = closers[c];
        auto it = std::find(list.begin(), list.end(), loop);
        if (it != list.end() && it + 1 != list.end()) return latch(*(it + 1));
        return after(c);
    };
    auto readsAll = [&](Node& node) { std::fill(node.gen.begin(), node.gen.end(), ~std::uint64_t{0}); };
    auto jumpTo = [&](Node& node, std::int32_t label) {
        auto it = label > 0 ? labels.find(label) : labels.end();
        if (it == labels.end()) readsAll(node);
        else node.next.push_back(it->second);
    };

    for (std::size_t loop = 0; loop < D; ++loop) {
        Node& node = nodes_[latch(loop)];
        node.next = {doIndex_[loop] + 1, exitOf(loop)};
        // The step of the control variable reads it.
        const std::size_t i = doIndex_[loop];
        if (i < mod.statementBodies.size()) {
            const auto words = statementWords(StatementNamesRecord{mod.statementBodies[i]});
            if (!words.empty())
                if (const int b = bitOf(mod, words.front()); b >= 0) mark(node.gen, b);
        }
    }
    nodes_[end].next = {0};

    for (std::size_t i = 0; i < S; ++i) {
        const InsRecord& r = st[i];
        Node& node = nodes_[i];
        if (isPragmaRange(r.type) || !Ins_hasUsageRows(r.type)) {
            node.next = {fallThrough(i)};
            continue;
        }
        const std::int32_t type = baseStatementType(r.type);
        const bool conditional = r.type > kLogicalIfType;
        if (i < mod.statementBodies.size()) {
            // A DO statement assigns its control variable whole, as a plain
            // assignment does its target.
            const bool assignment = r.type == typeAssignment || r.type == typeDo;
            const auto words = statementWords(StatementNamesRecord{mod.statementBodies[i]});
            StatementNames names;
            const StatementNamesFault fault = decodeStatementNames(words, names);
            // A name inside a subscript is read: the v of each (v, c) pair,
            // never its constant c.
            const auto readSubscripts = [&](const NameItemWords& item) {
                if (!item.subscripted) return;
                for (std::size_t q = item.pairsBegin; q < item.pairsEnd; q += 2)
                    if (const int b = bitOf(mod, words[q]); b >= 0) mark(node.gen, b);
            };
            for (const NameItemWords& item : names.defined) {
                readSubscripts(item);
                // Assigned whole by a plain assignment; a substring or an
                // input item is only part of it, or maybe none.
                if (const int b = bitOf(mod, item.word); b >= 0 && assignment && !item.subscripted) mark(node.kill, b);
            }
            for (const NameItemWords& item : names.used) {
                readSubscripts(item);
                if (const int b = bitOf(mod, item.word); b >= 0) mark(node.gen, b);
            }
            if (fault == StatementNamesFault::none || fault == StatementNamesFault::badCall) {
                const std::size_t calls = names.usedMarker + 1;
                if (!callGroups(mod, arguments, i, words, calls, node))
                    for (std::size_t j = calls; j < words.size(); ++j)
                        if (const int b = bitOf(mod, words[j]); b >= 0) mark(node.gen, b);
            }
        }
        switch (type) {
        case typeDo:
            node.next = {i + 1, exitOf(loopAt[i])};
            break;
        case typeIfThen:
        case typeElseIf:
            node.next = {i + 1, nextBranch[i]};
            break;
        case typeElse:
            node.next = {i + 1};
            break;
        case typeGoto:
            if (conditional) node.next.push_back(fallThrough(i));
            jumpTo(node, r.lab2);
            break;
        case typeArithmeticIf:
        case typeComputedGoto:
            readsAll(node);
            node.next = {fallThrough(i)};
            break;
        case typeReturn:
        case typeStop:
            if (conditional) node.next.push_back(fallThrough(i));
            node.next.push_back(end);
            break;
        case typeExit:
            if (conditional) node.next.push_back(fallThrough(i));
            node.next.push_back(innermost[i] == kNone ? end : exitOf(innermost[i]));
            break;
        default:
            // ERR=, END= and alternate returns jump besides falling through.
            node.next = {fallThrough(i)};
            if (r.lab2 != 0) jumpTo(node, r.lab2);
            break;
        }
    }
}

void Liveness::solve() {
    liveIn_.assign(nodes_.size(), Bits(words_, 0));
    Bits out(words_, 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t u = nodes_.size(); u-- > 0;) {
            const Node& node = nodes_[u];
            std::fill(out.begin(), out.end(), 0);
            for (std::size_t v : node.next)
                for (std::size_t w = 0; w < words_; ++w) out[w] |= liveIn_[v][w];
            for (std::size_t w = 0; w < words_; ++w) {
                const std::uint64_t in = node.gen[w] | (out[w] & ~node.kill[w]);
                if (in != liveIn_[u][w]) {
                    liveIn_[u][w] = in;
                    changed = true;
                }
            }
        }
    }
}

bool Liveness::liveAfterStatement(std::size_t i, int n) const {
    if (n < 0 || at(n) >= bit_.size() || bit_[at(n)] < 0 || i >= nodes_.size() || liveIn_.empty()) return true;
    for (std::size_t v : nodes_[i].next)
        if (has(liveIn_[v], n)) return true;
    return false;
}

bool Liveness::liveAfterLoop(int level, int n) {
    if (n < 0 || at(n) >= bit_.size() || bit_[at(n)] < 0 || liveIn_.empty()) return true;
    if (level < 1 || at(level) > doIndex_.size()) return true;
    const std::size_t k = at(level) - 1;
    if (afterLoop_.empty()) {
        afterLoop_.assign(doIndex_.size(), Bits());
        afterLoopMade_.assign(doIndex_.size(), false);
    }
    if (!afterLoopMade_[k]) {
        const std::size_t first = doIndex_[k], last = closeIndex_[k];
        const std::size_t S = nodes_.size() - doIndex_.size() - 1;
        // The loops inside this one follow it in statement order, so their
        // latches are the next ones.
        std::size_t inner = k;
        while (inner < doIndex_.size() && doIndex_[inner] <= last) ++inner;
        auto inside = [&](std::size_t v) {
            if (v < S) return v >= first && v <= last;
            return v - S >= k && v - S < inner;
        };
        Bits live(words_, 0);
        auto leave = [&](std::size_t u) {
            for (std::size_t v : nodes_[u].next)
                if (!inside(v))
                    for (std::size_t w = 0; w < words_; ++w) live[w] |= liveIn_[v][w];
        };
        for (std::size_t u = first; u <= last; ++u) leave(u);
        for (std::size_t j = k; j < inner; ++j) leave(S + j);
        afterLoop_[k] = std::move(live);
        afterLoopMade_[k] = true;
    }
    return has(afterLoop_[k], n);
}

}  // namespace zarn::dan
