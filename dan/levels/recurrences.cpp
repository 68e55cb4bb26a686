// Recurrence and induction classification. A statement is classified from
// its tokens alone: the target, then the right-hand side, counting names,
// constants and parentheses and remembering the last operator, so that only
// x = x + c, x = x - c and x = x + y yield an increment text. The fold rules
// then decide, level by level, whether the name stays an induction variable
// (its total change is the increment times the iteration count), becomes a
// plain recurrence, or is not recurrent at all.
#include "dan/levels/recurrences.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dan/program/messages.h"
#include "dan/levels/sections.h"
#include "formats/data/recurrence_file.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "stage/source.h"
#include "stage/tokenizer.h"

namespace zarn::dan {

namespace {

constexpr const char* noOperator = "NOOPER";
constexpr std::size_t incrementLimit = 1600;  // a longer increment can never be a closed form

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

[[noreturn]] void allocationFault(const Dan& d) {
    danSystem(d, systemAllocationFault);
}

bool usedNotModified(const Dan& d, int level, std::int64_t n) {
    return d.lev.useRows[at(level)][at(n)] != 0 && d.lev.modRows[at(level)][at(n)] == 0;
}

void demote(RecCell& c) {
    c.kind = c.kind == recInduction ? recAdditive : recNone;
    Rec_dropForm(c);
}

// Skips a parenthesised subscript list; -1 when the next token is not "("
// or the text ends inside the list.
int skipSubscripts() {
    std::string token;
    if (Tok_next(token) != tokOperator || token != "(") return -1;
    for (int depth = 1; depth > 0;) {
        const int code = Tok_next(token);
        if (code == tokEnd) return -1;
        if (code != tokOperator) continue;
        if (token == "(") ++depth;
        if (token == ")") --depth;
    }
    return 0;
}

// The classification of one assignment text.
class Classifier {
public:
    Classifier(Dan& d, std::int32_t target) : d_(d), t_(target) {}

    // Returns false when the statement must be killed.
    bool run() {
        std::string token;
        for (int code; (code = Tok_next(token)) != tokEnd;) {
            if (depth_ == 0 && !last_.empty() && last_[0] != '*' && last_[0] != '/' && last_ != noOperator)
                product_ = false;
            if (code == tokInteger || code == tokReal) {
                if (last_.empty() || last_ == "+" || last_ == "-") {
                    appendOperator();
                    append(token);
                    ++signedConstants_;
                }
                ++constants_;
                last_ = noOperator;
            } else if (code == tokString || code == tokDotOperator) {
                ++constants_;
                last_ = noOperator;
            } else if (code == tokOperator) {
                takeOperator(token);
            } else if (code == t_) {
                switch (target()) {
                    case Step::kill: return false;
                    case Step::done: finished_ = true; return true;
                    case Step::go: break;
                }
            } else if (code >= 0 && code < d_.mod.N) {
                ++names_;
                appendOperator();
                append(token);
            } else {
                return false;
            }
        }
        return true;
    }

    bool finished() const { return finished_; }
    bool product() const { return product_; }
    bool closedFormShape() const {
        return parentheses_ == 0 &&
               ((constants_ == 1 && signedConstants_ == 1 && names_ == 1) || (constants_ == 0 && names_ == 2));
    }
    bool balanced() const { return depth_ == 0 && occurrences_ == 1; }
    const std::string& increment() const { return increment_; }

private:
    enum class Step { go, kill, done };

    RecCell& cell() { return Levels_stmtCell(d_, t_); }

    void takeOperator(const std::string& op) {
        last_ = op;
        if (op == "(") ++parentheses_, ++depth_;
        if (op == ")") ++parentheses_, --depth_;
    }

    void appendOperator() {
        if (last_.empty() || last_ == noOperator || (last_ == "+" && increment_.empty())) return;
        append(last_);
    }
    void append(const std::string& text) {
        if (increment_.size() + text.size() <= incrementLimit) increment_ += text;
        else overflow_ = true;
    }

    // The target met again on the right-hand side.
    Step target() {
        ++names_;
        ++occurrences_;
        if (depth_ > 0) return Step::kill;
        unsigned char& kind = cell().kind;
        if (last_ == "+") {
            product_ = false;
            if (kind != recUntouched && kind != recAdditive) return Step::kill;
            kind = recAdditive;
        } else if (last_ == "*") {
            if (!product_ || (kind != recUntouched && kind != recProduct)) return Step::kill;
            kind = recProduct;
        } else if (!last_.empty()) {
            return Step::kill;
        }
        if (Levels_isArray(d_, t_) && skipSubscripts() == -1) return Step::kill;
        std::string token;
        const int code = Tok_next(token);
        // The target ending the text settles the kind, unless it stood twice:
        // x = x + x doubles x, it adds nothing to it.
        if (code == tokEnd) return kind != recUntouched && occurrences_ == 1 ? Step::done : Step::kill;
        if (code != tokOperator) return Step::kill;
        if (token == "+" || token == "-") {
            if (depth_ == 0) product_ = false;
            if (kind != recUntouched && kind != recAdditive) return Step::kill;
            kind = recAdditive;
        } else if (token == "*" || token == "/") {
            if (!product_ || (kind != recUntouched && kind != recProduct)) return Step::kill;
            kind = recProduct;
        }
        // The operator after the target is the one the next operand follows:
        // x = x - 1 has the increment -1.
        takeOperator(token);
        return Step::go;
    }

    Dan& d_;
    const std::int32_t t_;
    std::string increment_;
    std::string last_;
    bool product_ = true;
    bool finished_ = false;
    bool overflow_ = false;
    int names_ = 0, constants_ = 0, signedConstants_ = 0, occurrences_ = 0, parentheses_ = 0, depth_ = 0;

public:
    bool overflowed() const { return overflow_; }
};

// The names a logical IF's condition reads, the tokenizer moved past its
// closing parenthesis; false when the next token is not "(" or the text ends
// inside it.
bool conditionNames(std::vector<int>& names) {
    std::string token;
    if (Tok_next(token) != tokOperator || token != "(") return false;
    for (int depth = 1; depth > 0;) {
        const int code = Tok_next(token);
        if (code == tokEnd) return false;
        if (code >= 0) names.push_back(code);
        if (code != tokOperator) continue;
        if (token == "(") ++depth;
        if (token == ")") --depth;
    }
    return true;
}

void classify(Dan& d, bool guarded, const std::vector<int>& condition) {
    std::string token;
    const int t = Tok_next(token);
    if (!d.mod.isLocal(t)) return Rec_killModified(d);
    // IF (S .GT. C) S = S - D compares the running value itself: a part
    // that starts its sum from nothing would take other branches than the
    // sequential run, so the update is no sum the parts could combine.
    if (std::find(condition.begin(), condition.end(), t) != condition.end()) return Rec_killModified(d);
    if (Levels_isArray(d, t) && (Sec_useEqualsMod(d, t, d.lev.S()) != 1 || skipSubscripts() == -1))
        return Rec_killModified(d);
    if (d.opt.roundoff && d.mod.nameTypes[at(t)] != typeCodeOf(typeNumberInteger)) return;
    if (Tok_next(token) != tokOperator || token != "=") return Rec_killModified(d);

    Classifier c(d, t);
    if (!c.run()) return Rec_killModified(d);
    if (c.finished()) return;
    RecCell& cell = Levels_stmtCell(d, t);
    cell.line = d.walk.ins.start;
    if (!c.product() && cell.kind == recProduct) cell.kind = recNone;
    const int level = d.lev.curLevel;
    if (!guarded && c.closedFormShape() && !c.overflowed() && cell.kind == recAdditive && !Levels_isArray(d, t) &&
        d.walk.levelBlock[at(level)] == d.walk.blockDepth && !d.lev.loopInfo[at(level)].jumpFlag)
        Rec_setClosedForm(d, t, c.increment());
    for (int n = d.mod.G; n < d.mod.N; ++n)
        if (n != t && d.lev.modRows[at(d.lev.S())][at(n)] != 0) {
            Levels_stmtCell(d, n).kind = recNone;
            Rec_dropForm(Levels_stmtCell(d, n));
        }
    if (!c.balanced()) Rec_killModified(d);
}

// Step 4 of folding one name: s is the target level's cell, c the source's.
class NameFold {
public:
    NameFold(Dan& d, int r, int target, std::int64_t n, RecCell& s, RecCell& c)
        : d_(d), r_(r), t_(target), n_(n), s_(s), c_(c) {}

    void run() {
        if (d_.lev.useRows[at(r_)][at(n_)] != 0 && s_.kind != recUntouched) {
            if (s_.kind == recInductionCarried) {
                s_.kind = recNone;
            } else if (s_.kind == recInduction) {
                s_.kind = c_.kind == recAdditive ? recAdditive : recInductionRead;
            } else if (((c_.kind != recUntouched && c_.kind != s_.kind) || c_.kind == recInductionRead) &&
                       c_.kind != recReadFirst && (s_.kind != recReadFirst || c_.kind <= recInductionRead)) {
                s_.kind = recNone;
            }
        }
        if (c_.kind == recInduction && (s_.kind == recInduction || s_.kind == recAdditive)) {
            s_.kind = c_.kind = recAdditive;
            s_.line = c_.line;
        }
        const unsigned char c = c_.kind, s = s_.kind;
        if (c == recUntouched || c == recReadFirst || s == recUntouched || c == s ||
            (s == recReadFirst && c > recInductionRead))
            byKind();
        else
            s_.kind = recNone;
    }

private:
    bool targetUses() const { return d_.lev.useRows[at(t_)][at(n_)] != 0; }

    // A USE section of the target level subscripted by n.
    bool subscriptsTargetUse() const {
        if (!d_.lev.useSections[at(t_)].present) return false;
        for (const ArraySection& sec : d_.lev.useSections[at(t_)].sections)
            if (std::find(sec.desc.begin(), sec.desc.end(), n_) != sec.desc.end()) return true;
        return false;
    }

    void byKind() {
        switch (c_.kind) {
            case recUntouched: return;
            case recReadFirst:
                if (s_.kind == recUntouched || s_.kind == recReadFirst) s_.kind = recReadFirst;
                else if (s_.kind == recInduction) s_.kind = recInductionRead;
                else if (s_.kind != recInductionRead) s_.kind = recNone;
                return;
            case recAdditive:
            case recProduct: recurrence(); return;
            case recInduction:
                if (usedNotModified(d_, r_, n_)) {
                    c_.kind = recInductionRead;
                    return inductionRead();
                }
                if (usedNotModified(d_, t_, n_)) {
                    c_.kind = recInductionCarried;
                    return carried();
                }
                return inductionRead();
            case recInductionRead: return inductionRead();
            case recInductionCarried: return carried();
            default: s_.kind = recNone; return;
        }
    }

    void recurrence() {
        if (s_.kind == recReadFirst) {
            s_.kind = recNone;
            return;
        }
        if (usedNotModified(d_, r_, n_) || usedNotModified(d_, t_, n_)) c_.kind = recNone;
        if (s_.kind == recInduction) s_.kind = recAdditive;
        if (s_.kind == recUntouched || s_.kind == c_.kind) {
            s_.kind = c_.kind;
            s_.line = c_.line;
        }
    }

    void inductionRead() {
        if (s_.kind == recReadFirst || targetUses()) {
            s_.kind = recNone;
            return;
        }
        if (s_.kind != recUntouched && subscriptsTargetUse()) {
            s_.kind = recNone;
            return;
        }
        carried();
    }

    void carried() {
        if (d_.mod.nameTypes[at(n_)] != typeCodeOf(typeNumberInteger) && subscriptsTargetUse()) {
            s_.kind = recNone;
            return;
        }
        if (!c_.deps.empty() && Flags_meet(d_.lev.levelModSave[at(t_)], c_.deps) != 0) {
            // The increment changes with the target's own loop.
            if (c_.kind != recInduction) {
                s_.kind = recNone;
                return;
            }
            if (s_.kind == recReadFirst) {
                s_.kind = recNone;
                return;
            }
            if (usedNotModified(d_, r_, n_) || usedNotModified(d_, t_, n_)) s_.kind = recNone;
            if (s_.kind == recUntouched || s_.kind == recAdditive || s_.kind == recInduction) {
                s_.kind = recAdditive;
                s_.line = c_.line;
            }
            return;
        }
        if ((s_.kind != recUntouched && s_.kind != recReadFirst) || s_.text) {
            s_.kind = recNone;
            return;
        }
        if (!c_.text || c_.deps.empty()) danSystem(d_, systemAllocationFault);
        s_.kind = c_.kind;
        s_.line = c_.line;
        if (r_ == d_.lev.S()) {
            s_.text = c_.text;
            s_.deps = c_.deps;
            return;
        }
        // Over the loop: the increment times the number of iterations.
        const auto& texts = d_.mod.loops[at(r_)].record.texts;
        s_.text = "max(0, (" + texts[1] + " - (" + texts[0] + ") + (" + texts[2] + ")) / (" + texts[2] + ")) * (" +
                  *c_.text + ")";
        s_.deps = d_.lev.levelUseSave[at(r_)];
        s_.deps.resize(at(d_.mod.N), 0);
        for (std::size_t i = 0; i < s_.deps.size() && i < c_.deps.size(); ++i) s_.deps[i] |= c_.deps[i];
    }

    Dan& d_;
    const int r_, t_;
    const std::int64_t n_;
    RecCell& s_;
    RecCell& c_;
};

}  // namespace

void Rec_killModified(Dan& d) {
    const Row& mod = d.lev.modRows[at(d.lev.S())];
    for (int n = d.mod.G; n < d.mod.N; ++n) {
        if (mod[at(n)] == 0) continue;
        RecCell& c = Levels_stmtCell(d, n);
        c.kind = recNone;
        Rec_dropForm(c);
    }
}

void Rec_setClosedForm(Dan& d, std::int32_t x, const std::string& increment) {
    RecCell& c = Levels_stmtCell(d, x);
    if (c.text) allocationFault(d);
    c.kind = recInduction;
    c.text = increment;
    c.deps = d.lev.useRows[at(d.lev.S())];
    c.deps[at(x)] = 0;
    for (int n = d.mod.G; n < d.mod.N; ++n)
        if (n != x && d.lev.modRows[at(d.lev.S())][at(n)] != 0) {
            Levels_stmtCell(d, n).kind = recNone;
            Rec_dropForm(Levels_stmtCell(d, n));
        }
}

void Rec_statement(Dan& d, std::int32_t line) {
    const bool guarded = d.walk.ins.type == kLogicalIfType + typeAssignment;
    if (d.walk.ins.type != typeAssignment && !guarded) return Rec_killModified(d);
    for (RecCell& c : d.lev.stmtCells) c = RecCell();
    Levels_reportPosition(d);
    std::string text;
    int n = line;
    // A statement that 0.src does not hold cannot be classified.
    if (Src_getline(d.source, d.opt.sourceArg.c_str(), text, n) == 0) return Rec_killModified(d);
    Text_lower(text);
    std::size_t start = 6;
    const std::size_t tab = text.substr(0, 6).find('\t');
    if (tab != std::string::npos) start = tab + 1;
    std::replace(text.begin(), text.end(), '\t', ' ');
    Tok_setText(text, std::min(start, text.size()));
    // IF (c) S = S + T adds T in some iterations only: still a sum, never
    // an induction with a closed form. The condition is read for the names
    // it compares (classify).
    std::vector<int> condition;
    if (guarded) {
        std::string token;
        if (Tok_scan(token) != tokName || token != "if" || !conditionNames(condition)) return Rec_killModified(d);
    }
    classify(d, guarded, condition);
}

void Rec_exitLevel(Dan& d, int r) {
    const int S = d.lev.S();
    if (r > S || r < 1) allocationFault(d);
    const int t = r == S ? d.lev.stackLevel[at(d.lev.loopDepth)] : d.lev.stackLevel[at(d.lev.loopDepth - 1)];
    std::vector<RecCell>& source = r == S ? d.lev.stmtCells : d.lev.recCells[at(r)];
    std::vector<RecCell>& target = d.lev.recCells[at(t)];
    const int G = d.mod.G, N = d.mod.N;
    if (source.size() != at(N - G) || target.size() != at(N - G)) allocationFault(d);
    auto src = [&](int n) -> RecCell& { return source[at(n - G)]; };

    // Names sharing storage with a recurrence are updated behind its back.
    for (const Row& group : d.mod.equivGroups) {
        bool hit = false;
        for (int n = G; n < N && !hit; ++n) hit = group[at(n)] != 0 && src(n).kind > recNone;
        if (!hit) continue;
        for (int n = G; n < N; ++n)
            if (group[at(n)] != 0) src(n).kind = recNone, Rec_dropForm(src(n));
    }
    // Through an alias every other member of the group changes with it: with
    // one such member the others lose their kinds, with two or more all do.
    for (const Row& group : d.mod.aliasGroups) {
        int hits = 0, first = -1;
        for (int n = G; n < N; ++n) {
            if (group[at(n)] == 0 || src(n).kind <= recNone) continue;
            if (hits++ == 0) first = n;
        }
        if (hits == 0) continue;
        for (int m = G; m < N; ++m)
            if (group[at(m)] != 0 && (hits > 1 || m != first)) src(m).kind = recNone, Rec_dropForm(src(m));
    }
    if (r == S)
        for (RecCell& c : d.lev.recCells[at(S)]) c.kind = recUntouched;

    for (int n = G; n < N; ++n) {
        RecCell& c = src(n);
        if (c.kind != recUntouched) continue;
        const bool modified = d.lev.modRows[at(r)][at(n)] != 0;
        if (modified) c.kind = recNone;
        if (d.lev.useRows[at(r)][at(n)] == 0) continue;
        RecCell& s = target[at(n - G)];
        if (s.kind != recUntouched && s.kind != recReadFirst) {
            if (s.kind == recInduction) s.kind = recInductionRead;
            if (s.kind != recInductionRead) c.kind = recNone;
        } else if (!modified) {
            // Read first only when the level does not also assign it: an
            // assignment left unclassified (REAL under -round) is not recurrent.
            s.kind = c.kind = recReadFirst;
        }
    }

    for (int n = G; n < N; ++n) {
        RecCell& s = target[at(n - G)];
        RecCell& c = src(n);
        NameFold(d, r, t, n, s, c).run();
        if (s.kind < recInductionRead) Rec_dropForm(s);
        if (c.kind < recInductionRead) Rec_dropForm(c);
        if (!d.lev.stmtCells.empty()) Levels_stmtCell(d, n) = RecCell();
    }
}

void Rec_downgradeInductions(Dan& d, int level) {
    for (RecCell& c : d.lev.recCells[at(level)])
        if (c.kind >= recInductionRead) demote(c);
}

void Rec_finishLevel(Dan& d, int r) {
    auto& cells = d.lev.recCells[at(r)];
    if (cells.empty()) return;
    const int G = d.mod.G, N = d.mod.N;
    const bool loop = r >= 1 && r <= d.lev.nloops;
    if (r != d.lev.S() && d.lev.loopInfo[at(r)].exitFlag) Rec_downgradeInductions(d, r);
    for (int n = G; n < N; ++n) {
        RecCell& c = cells[at(n - G)];
        if (c.kind < recInductionRead) continue;
        for (int j = 0; j < N && at(j) < c.deps.size(); ++j) {
            if (c.deps[at(j)] == 0) continue;
            const bool changes = d.lev.modRows[at(r)][at(j)] != 0 || (loop && j == d.mod.loops[at(r)].var) ||
                                 (j >= G && j < N - 1 && cells[at(j - G)].kind > recReadFirst);
            if (changes) {
                demote(c);
                break;
            }
        }
        if (c.kind >= recInductionRead && d.walk.defRows[at(d.walk.blockDepth)][at(n)] == 0) demote(c);
    }
}

void Rec_writeFile(Dan& d) {
    const int G = d.mod.G, L = d.mod.L, N = d.mod.N;
    ByteWriter bytes;
    for (int level = 0; level <= d.lev.nloops; ++level) {
        RecurrenceLevel out;
        out.globals.assign(at(G), 0);
        out.locals.assign(at(L), RecurrenceEntry());
        // A level swapped out comes back first, so that its cells are written.
        if ((d.opt.optLevel >= 1) && d.lev.swap != nullptr) d.lev.swap->inCells(level);
        const bool cells = (d.opt.optLevel >= 1) && !d.lev.recCells[at(level)].empty();
        if (cells) {
            auto& own = d.lev.recCells[at(level)];
            for (RecCell& c : own)
                if (c.kind == recReadFirst) c.kind = recUntouched;
            if (level == 0) {
                for (int g = 0; g < G && at(g) < d.mod.memberLocal.size(); ++g) {
                    const std::int32_t m = d.mod.memberLocal[at(g)];
                    if (m == 0 || !d.mod.isLocal(m)) continue;
                    const unsigned char kind = own[at(m - G)].kind;
                    unsigned char mapped = kind;
                    if (kind == recInduction) mapped = recAdditive;
                    else if (kind >= recInductionRead) mapped = recNone;
                    out.globals[at(g)] = mapped;
                }
            }
            for (int k = 0; k < L; ++k) {
                RecCell& c = own[at(k)];
                RecurrenceEntry& e = out.locals[at(k)];
                e.kind = c.kind;
                if (c.kind < kRecurrenceFormKind) continue;
                if (!c.text || c.deps.size() != at(N)) allocationFault(d);
                e.text = *c.text;
                e.deps = c.deps;
            }
            own.clear();
            own.shrink_to_fit();
        }
        encodeRecurrenceLevel(bytes, out);
    }
    NFILE* file = Db_open(std::to_string(d.mod.number) + ".REC", "w");
    const auto& data = bytes.data();
    if (!data.empty() && Db_write(data.data(), 1, data.size(), file) != data.size())
        danSystem(d, systemCannotWrite);
    Db_close(file);
}

}  // namespace zarn::dan
