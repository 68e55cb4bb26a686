// The LPF tree of a module: the walker that builds it from the depths of
// the %d.lpf records, the iterator, parents, the tree check and the small
// queries over the subtree of a node.
#include "flow/lpf/tree.h"

#include <cstdio>
#include <unordered_set>

#include "flow/load/db_files.h"
#include "flow/prog/prog.h"
#include "flow/stat/stat.h"
#include "flow/support/progress.h"
#include "formats/parallel/lpf_record.h"

namespace zarn {

namespace {

// Appends when the element goes last, which is how the parallelism analysis
// writes levels and members; else the ordered insert of the list. The result
// is the same, without a scan of a long list for every element.
void addInOrder(Lst* lst, Obj* element, ObjLessFunc less) {
    // The last element is read only when the list has one. With 40 at the end, 50 is appended,
    // while 30 or a second 40 goes through Lst_add.
    if (!lst->len || less(lst->last->data, element)) Lst_app(lst, element);
    else Lst_add(lst, element, less);
}

// Both adapters follow the comparison mode in use, so a tree is built in line order only while the
// modes are by start line.
int insLess(const Obj* a, const Obj* b) { return Ins_less(static_cast<const Ins*>(a), static_cast<const Ins*>(b)); }
int levLess(const Obj* a, const Obj* b) { return Lev_less(static_cast<const Lev*>(a), static_cast<const Lev*>(b)); }

// Modules and instructions own levels; for a level the answer is null. Without create, null also
// tells that the node has no level list yet.
Lst* levelListOf(Obj* node, bool create) {
    if (node->isA == ModClass) {
        auto* mod = static_cast<Mod*>(node);
        if (!mod->levs && create) mod->levs.reset(LevLst_new());
        return mod->levs.get();
    }
    if (node->isA == InsClass) {
        auto* ins = static_cast<Ins*>(node);
        if (!ins->levs && create) ins->levs.reset(LevLst_new());
        return ins->levs.get();
    }
    return nullptr;
}

}  // namespace

// --- The walker -------------------------------------------------------------

int Stree_check(const Obj* record) { return Flow_checkStamp(record, StreeClass, unitLpf); }

Stree* Stree_new(Prog* prog, Mod* mod) {
    if (!Mod_check(mod)) return nullptr;
    Stree* st = newRecord<Stree>();
    if (!st) return nullptr;
    st->prog = prog;
    st->mod = mod;
    Lnode root;
    root.node = mod;
    // Depth 0 makes the module the owner of the linear areas at depth 1, as Stree_up asks for
    // depth 0 there.
    root.depth = 0;
    st->stack.push_back(root);
    return st;
}

void Stree_del(Stree* st) {
    if (st && Stree_check(st)) delete st;
}

// The pointer goes into the stack vector, so do not keep it across a push or a pop.
Lnode* Stree_cur(Stree* st) { return st->stack.empty() ? nullptr : &st->stack.back(); }

// Leaves on top the node that owns the record at this depth. The stack holds the module and DO
// loops, which sit at even depths; linear areas at odd depths are not pushed. With 0, 2, 4
// stacked, depth 3 drops 4 and wants 2, while depth 2 drops 4 and 2 and wants 0.
int Stree_up(Stree* st, std::int32_t depth) {
    if (!Stree_check(st)) return 0;
    while (!st->stack.empty() && st->stack.back().depth >= depth) st->stack.pop_back();
    // In 64 bits: a depth from a damaged .lpf may be the least int32.
    const std::int64_t wanted = std::int64_t{depth} - (depth % 2 == 0 ? 2 : 1);
    // A mismatch means that the depths skipped a loop, or that even the module was dropped, as
    // happens for depth 0.
    if (st->stack.empty() || st->stack.back().depth != wanted) {
        Flow_internal(unitLpf, "st->curLnode->depth == ((depth%2 == 0) ? depth-2 : depth-1)");
        return 0;
    }
    return 1;
}

// Enters a loop that readLinearArea has already placed. The linear area that holds the loop must
// therefore be read before the loop's own record.
int Stree_downIns(Stree* st, const Ins* key, std::int32_t depth) {
    if (!Stree_check(st) || !Ins_check(key)) return 0;
    Lnode* cur = Stree_cur(st);
    if (!cur || !levelListOf(cur->node, false)) {
        Flow_internal(unitLpf, "levs != NULL");
        return 0;
    }
    auto found = st->placed.find(key->start);
    // The map is keyed by line and remembers the owner too. A loop placed under another node is
    // refused, so the stack always describes one path down the tree.
    if (found == st->placed.end() || found->second.second != cur->node) {
        Flow_internal(unitLpf, "Fals");
        return 0;
    }
    Lnode entry;
    entry.node = found->second.first;
    entry.depth = depth;
    st->stack.push_back(entry);
    return 1;
}

Lev* Stree_addLev(Stree* st, std::uint32_t start, std::uint32_t end) {
    if (!Stree_check(st)) return nullptr;
    Lnode* cur = Stree_cur(st);
    Lst* levs = cur ? levelListOf(cur->node, true) : nullptr;
    if (!levs) {
        Flow_internal(unitLpf, "Fals");
        return nullptr;
    }
    Lev* lev = Lev_new(start, end, 0);
    // The level's place is decided by the start it has now; changing start later does not move it.
    // The list of the current node owns the level, and the caller only borrows it.
    if (lev) addInOrder(levs, lev, levLess);
    return lev;
}

int Stree_setInsType(Stree* st, int type) {
    if (!Stree_check(st)) return 0;
    Lnode* cur = Stree_cur(st);
    // With only the module on the stack there is no instruction to set, and Ins_check turns that
    // case away.
    if (!cur || !Ins_check(cur->node)) return 0;
    // Narrower than Ins_setType: the placed types and undef are not accepted from the walker.
    if (type < InsType_seqDo || type > InsType_notDo) {
        Flow_internal(unitLpf, "InsType_seqDo <= (char)insType && (char)insType <= InsType_notDo");
        return 0;
    }
    auto* ins = static_cast<Ins*>(cur->node);
    Ins_setType(ins, type);
    Ins_setSavedType(ins, type);
    return 1;
}

const InsRecord* Lpf_nextDoRec(const std::vector<InsRecord>& records, std::size_t* cursor) {
    while (*cursor < records.size()) {
        // The cursor moves past the record before it is tested, so each DO record is handed out
        // once and the next call goes on behind it. The pointer stays valid only while the vector
        // is unchanged.
        const InsRecord& r = records[(*cursor)++];
        if (r.type == typeDo) return &r;
    }
    return nullptr;
}

namespace {

// The records of one module's files and where the reading stands.
struct LpfReading {
    // Borrowed: Lpf_rd owns the walker and outlives this record's use of it.
    Stree* st = nullptr;
    std::vector<InsRecord> ins;
    std::size_t insCursor = 0;
    std::string insPath;
};

// The loop of the next DO record; false after error 18 when there is none.
const InsRecord* nextLoop(LpfReading& r) {
    const InsRecord* rec = Lpf_nextDoRec(r.ins, &r.insCursor);
    if (!rec) Flow_damaged(r.insPath);
    return rec;
}

// The line in the user's file is looked up only when progress is written.
void announceLine(Prog* prog, std::int32_t line) {
    if (Progress_enabled()) Mes_progress(prog, MesProgress_line, static_cast<long>(Prog_oriLine(prog, line)), 0);
}

// A linear area: one level per group, its members in start order.
bool readLinearArea(LpfReading& r, const std::vector<LpfGroup>& groups, std::int32_t linArea) {
    Prog* prog = r.st->prog;
    Mod* mod = r.st->mod;
    // Taken once for the whole area, since nothing is pushed on the walker while the area is read.
    Obj* owner = Stree_cur(r.st)->node;
    for (const LpfGroup& group : groups) {
        // The largest int32 as start puts the new level behind those already filled, and the first
        // pair lowers it. With an end of 0, the pairs 10-10 and 14-20 leave the level at start 10
        // and end 20.
        Lev* lev = Stree_addLev(r.st, 2147483647u, 0);
        if (!lev) return false;
        for (const LpfPair& pair : group) {
            // The lines are cast to unsigned below, where a negative one would become a huge line
            // number.
            if (pair.first < 0 || pair.last < 0) {
                Flow_internal(unitLpf, "s >= 0 && e >= 0");
                return false;
            }
            announceLine(prog, pair.first);
            HeldStat stat = HeldStat::made(prog, pair.first, nullptr, mod);
            if (!stat) return false;
            // A line met a second time keeps the instruction it has: one
            // instruction is never a member of two levels.
            bool fresh = stat->ins == nullptr;
            if (fresh) stat->ins = Ins_new(static_cast<std::uint32_t>(pair.first));
            // Different first and last lines mark a DO loop, whose end is kept in the statement's
            // dol. A one-line pair makes no dol.
            if (pair.first != pair.last) {
                if (!stat->dol) stat->dol.reset(Dol_new());
                stat->dol->end = pair.last;
            }
            if (fresh) {
                addInOrder(lev->inss.get(), stat->ins, insLess);
                // This entry is what lets Stree_downIns find the loop later without a scan of the
                // levels. A repeated line keeps its first owner.
                r.st->placed[stat->ins->start] = {stat->ins, owner};
            }
            if (static_cast<std::uint32_t>(pair.first) < lev->start) lev->start = static_cast<std::uint32_t>(pair.first);
            if (static_cast<std::uint32_t>(pair.last) > lev->end) lev->end = static_cast<std::uint32_t>(pair.last);
            lev->linArea = linArea;
            stat.changed();
        }
    }
    return true;
}

// The pairs of a DO record only feed progress; every group holds one.
bool loopPairs(Prog* prog, const std::vector<LpfGroup>& groups, bool progress) {
    for (const LpfGroup& group : groups) {
        if (group.size() != 1) {
            Flow_internal(unitLpf, "Fals");
            return false;
        }
        if (progress) announceLine(prog, group.front().first);
    }
    return true;
}

}  // namespace

void Lpf_rd(Mod* mainMod, Mod* mod, Prog* prog) {
    if (!Mod_check(mainMod) || !Mod_check(mod) || !Prog_check(prog)) return;
    std::string lpfPath = Flow_modPath(mod->num, ".lpf");
    LpfReading r;
    r.insPath = Flow_modPath(mod->num, ".ins");
    auto records = Flow_decodeDbFile<std::vector<LpfRecord>>(lpfPath, decodeLpfRecords);
    if (!records) return;
    auto ins = Flow_decodeDbFile<std::vector<InsRecord>>(r.insPath, decodeInsRecords);
    if (!ins) return;
    r.ins = std::move(*ins);
    Own<Stree, Stree_del> st(Stree_new(prog, mod));
    if (!st) return;
    r.st = st.get();
    // Both files are decoded by now, so a file that cannot be read leaves the module untouched.
    // Later failures return from inside the loop and leave the levels built so far.
    if (!mod->levs) mod->levs.reset(LevLst_new());

    // The value -1 means that nothing is being skipped.
    std::int32_t skipDepth = -1;
    std::int32_t prevDepth = -1;
    std::int32_t linArea = 0;
    std::vector<LpfGroup> groups;
    for (const LpfRecord& rec : *records) {
        // A change of depth opens a new number, counted for skipped records too. Depths 1, 1, 2, 1
        // get the numbers 1, 1, 2, 3, so neighbouring records of one depth share theirs.
        if (rec.depth != prevDepth) {
            ++linArea;
            prevDepth = rec.depth;
        }
        if (!lpfGroups(rec.values, groups)) {
            Flow_damaged(lpfPath);
            return;
        }
        // Even depths are DO loops and odd depths are linear areas, the same rule as in Stree_up.
        bool even = rec.depth % 2 == 0;
        if (skipDepth != -1 && rec.depth > skipDepth) {
            // A part of the tree below an empty linear area: not built, but
            // its DO loops still take their records of %d.ins.
            if (even) {
                if (rec.values.empty()) {
                    if (!nextLoop(r)) return;
                } else {
                    // Progress is off here because the loop below announces the lines of every
                    // skipped record.
                    if (!loopPairs(prog, groups, false)) return;
                    for (std::size_t i = 0; i < groups.size(); ++i)
                        if (!nextLoop(r)) return;
                }
            }
            for (const LpfGroup& group : groups)
                for (const LpfPair& pair : group) announceLine(prog, pair.first);
            continue;
        }
        // Reached by the first record that is not deeper than the empty area. After an empty area
        // at depth 3, depths 4 and 5 are skipped and the next 3 or 2 is built again.
        skipDepth = -1;
        if (!Stree_up(r.st, rec.depth)) return;
        if (!even) {
            // An empty area places no instructions, so Stree_downIns could not find the loops
            // below it; they are skipped instead.
            if (rec.values.empty()) skipDepth = rec.depth;
            else if (!readLinearArea(r, groups, linArea)) return;
            continue;
        }
        // A DO record with values is a parallel loop, and one without values is sequential.
        bool parallel = !rec.values.empty();
        if (parallel && !loopPairs(prog, groups, true)) return;
        // The start line comes from the next DO record of %d.ins and not from the pairs, so the
        // two files must be read in step.
        const InsRecord* loop = nextLoop(r);
        if (!loop) return;
        if (!Stree_downIns(r.st, Ins_key(static_cast<std::uint32_t>(loop->start)), rec.depth)) return;
        if (!Stree_setInsType(r.st, parallel ? InsType_parDo : InsType_seqDo)) return;
    }
    // Levels whose lines had all been placed before were left without members, and they are
    // dropped once the whole tree is read.
    Lpf_delEmptyLevs(mod);
}

void Lpf_delEmptyLevs(Obj* node) {
    if (!Node_check(node)) return;
    if (node->isA == LevClass) {
        // A level given as the starting node is kept even when it is empty; only lists of levels
        // are thinned out.
        Node_forEachChild(node, false, [](Obj* ins) { Lpf_delEmptyLevs(ins); });
        return;
    }
    Lst* levs = levelListOf(node, false);
    if (!levs) return;
    // Rebuilt without the empty levels, the others in their order.
    Lst kept;
    kept.delData = levs->delData;
    while (levs->len) {
        auto* lev = static_cast<Lev*>(Lst_getFrom(levs, 1));
        // Goes by the number of instructions, not by the LB flag that Lev_isEmpty reads, so a
        // level of flagged instructions stays.
        if (!lev->inss || !lev->inss->len) Lev_del(lev);
        else Lst_app(&kept, lev);
    }
    while (kept.len) Lst_app(levs, Lst_getFrom(&kept, 1));
    // The walk goes down only after the list is whole again, so it does not meet a level that was
    // just deleted.
    Node_forEachChild(node, false, [](Obj* lev) { Lpf_delEmptyLevs(lev); });
}

// --- The iterator -----------------------------------------------------------

namespace {

LpfI::Cursor cursorOver(const Lst* lst) {
    LpfI::Cursor c;
    c.lst = lst;
    // The list is circular, so the element after the last is the first. A null or empty list gives
    // a cursor that is already at its end.
    c.elem = lst && lst->len ? lst->last->next : nullptr;
    return c;
}

// The end has to be found by comparison with last; following next alone would go round the ring
// again.
void advance(LpfI::Cursor& c) { c.elem = c.elem == c.lst->last ? nullptr : c.elem->next; }

// The list a node's children are in when the walk descends (modes 1 and 2).
const Lst* descentList(const Obj* node) {
    switch (node->isA) {
    case ModClass: return static_cast<const Mod*>(node)->levs.get();
    case LevClass: return static_cast<const Lev*>(node)->inss.get();
    case InsClass: return static_cast<const Ins*>(node)->levs.get();
    default: return nullptr;
    }
}

// Serves both a new iterator and a restart, so it first drops what an earlier walk left behind.
// Each branch then sets cur anew, which matters because the old one may point into the temp list
// just freed.
void startWalk(LpfI* li) {
    li->suspended.clear();
    li->temp.reset();
    if (li->mode == LpfI_allModules) {
        li->cur = cursorOver(li->prog->mods.get());
        return;
    }
    Obj* node = li->root;
    if (li->mode == LpfI_subtree) {
        // A list of one element lets the walk return the root itself first and keeps it from going
        // on to the root's siblings.
        li->temp.reset(Lst_newShallow());
        Lst_app(li->temp.get(), node);
        li->cur = cursorOver(li->temp.get());
        return;
    }
    // Levels and called modules lie in two lists, so they are gathered into one shallow list for a
    // single cursor. Without calls, the instruction's own level list is walked directly.
    if (node->isA == InsClass && li->mode == LpfI_childrenCalls) {
        auto* ins = static_cast<Ins*>(node);
        if (ins->calls && ins->calls->len) {
            li->temp.reset(Lst_newShallow());
            Node_forEachChild(node, true, [&](Obj* c) { Lst_app(li->temp.get(), c); });
            li->cur = cursorOver(li->temp.get());
            return;
        }
    }
    li->cur = cursorOver(descentList(node));
}

}  // namespace

int LpfI_check(const Obj* record) { return Flow_checkStamp(record, LpfIClass, unitLpf); }

LpfI* LpfI_new(Prog* prog, int mode, Obj* node) {
    // Walking all modules needs the program and ignores the node. The other modes need a module,
    // level or instruction and do not test the program.
    if (mode == LpfI_allModules) {
        if (!Prog_check(prog)) return nullptr;
    } else if (!node || (node->isA != ModClass && node->isA != LevClass && node->isA != InsClass) ||
               mode < LpfI_subtree || mode > LpfI_childrenCalls) {
        Flow_internal(unitLpf, "Fals");
        return nullptr;
    }
    LpfI* li = newRecord<LpfI>();
    if (!li) return nullptr;
    li->prog = prog;
    li->mode = mode;
    li->root = node;
    startWalk(li);
    return li;
}

void LpfI_del(LpfI* li) {
    if (li && LpfI_check(li)) delete li;
}

// LpfI_tnext leaves cur at an element as long as any node remains, so an empty cursor with nothing
// suspended is the end.
int LpfI_cont(const LpfI* li) { return LpfI_check(li) && (li->cur.elem || !li->suspended.empty()) ? 1 : 0; }

Obj* LpfI_tnext(LpfI* li) {
    if (!li->cur.elem) {
        Flow_internal(unitLpf, "LpfI_cont(li)");
        return nullptr;
    }
    Obj* x = li->cur.elem->data;
    if (li->mode == LpfI_allModules || li->mode == LpfI_subtree) {
        const Lst* children = descentList(x);
        if (children && children->len) {
            // The saved cursor still stands on x; it is moved on when the walk comes back from the
            // children.
            li->suspended.push_back(li->cur);
            li->cur = cursorOver(children);
            return x;
        }
    }
    advance(li->cur);
    // A loop, since the end of an inner list may also be the end of the outer ones. For module M
    // with level L of a and b, the calls give M, L, a, b; after b the cursors of L and M are taken
    // back in turn and moved on.
    while (!li->cur.elem && !li->suspended.empty()) {
        li->cur = li->suspended.back();
        li->suspended.pop_back();
        advance(li->cur);
    }
    return x;
}

Obj* LpfI_next(LpfI* li) { return LpfI_check(li) ? LpfI_tnext(li) : nullptr; }

// Shows the node that the next call of LpfI_next will return, without moving on.
Obj* LpfI_cur(const LpfI* li) { return LpfI_check(li) && li->cur.elem ? li->cur.elem->data : nullptr; }

void LpfI_restart(LpfI* li) {
    if (LpfI_check(li)) startWalk(li);
}

// --- Parents, the tree check, subtree queries -------------------------------------

void Lpf_linkParents(Prog* prog, Obj* node) {
    if (!Node_check(node)) return;
    Node_forEachChild(node, true, [&](Obj* child) {
        LB* lb = Node_lb(child);
        if (!lb) return;
        // A child that already has this parent was handled before, so its subtree is not walked
        // again. This ends the walk when modules call each other in a circle.
        if (Lst_any(lb->parents.get(), [&](Obj* parent) { return Node_eq(parent, node) != 0; })) return;
        // The link is made before going down, so that a circle of calls meets it and stops.
        Lst_app(lb->parents.get(), node);
        Lpf_linkParents(prog, child);
    });
}

namespace {

bool isTreeBelow(Obj* node, std::unordered_set<std::int32_t>& met) {
    LB* lb = Node_lb(node);
    // A node marked as not scheduled is passed over with its whole subtree, and modules called
    // there do not count as met.
    if (lb && LB_isFlag(lb, LBFlag_notSched)) return true;
    // Meeting a module number twice breaks the tree: with module 4 called from two statements the
    // second insert fails. A recursive call ends here in the same way.
    if (node->isA == ModClass && !met.insert(static_cast<Mod*>(node)->num).second) return false;
    bool tree = true;
    Node_forEachChild(node, true, [&](Obj* child) {
        // The child walk has no early stop, so after the first failure the remaining children are
        // simply passed over.
        if (tree) tree = isTreeBelow(child, met);
    });
    return tree;
}

}  // namespace

int Lpf_isTree(Mod* mod, Prog* prog) {
    (void)prog;
    if (!Mod_check(mod)) return 0;
    std::unordered_set<std::int32_t> met;
    return isTreeBelow(mod, met) ? 1 : 0;
}

// Adds to the given set without clearing it, so results of several nodes can be gathered by
// repeated calls. The same pointer is returned, also when it fails the check.
Vec* Node_calledMods(Obj* node, Vec* set, Prog* prog) {
    if (!Vec_check(set)) return set;
    Lpf_eachNode(node, [&](Obj* n) {
        if (n->isA != InsClass) return;
        auto line = static_cast<std::int32_t>(static_cast<Ins*>(n)->start);
        // Asked first so that an instruction without a stored statement is left out and no attempt
        // is made to hold it.
        if (!Prog_hasStat(prog, line)) return;
        HeldStat stat(prog, line);
        if (stat && stat->calledMods && Vec_hasSet(stat->calledMods.get())) Vec_as_or(set, stat->calledMods.get());
    });
    return set;
}

int Ins_hasUserParts(const Obj* node, Prog* prog) {
    // A plain stamp test, so a level or module gets 0 without the report that Ins_check would
    // make.
    if (!node || node->isA != InsClass) return 0;
    const auto* ins = static_cast<const Ins*>(node);
    if (Ins_utype(ins) != InsUType_userParDo) return 0;
    auto line = static_cast<std::int32_t>(ins->start);
    if (!Prog_hasStat(prog, line)) return 0;
    HeldStat stat(prog, line);
    // The statement must have loop data with a non-empty sparts text; a user parallel loop alone
    // is not enough.
    return stat && stat->dol && Str_len(&stat->dol->sparts) > 0 ? 1 : 0;
}

// Instructions are printed with their level and give no output when the walk reaches them. A level
// from 10 to 20 holding 10 and 14 ends in "inss=[ 10 ][ 14 ]", and the levels of a nested loop
// follow on lines of their own.
int Lpf_prn(Prog* prog) {
    if (!Prog_check(prog)) return 0;
    std::printf("Lpf : ");
    Own<LpfI, LpfI_del> li(LpfI_new(prog, LpfI_allModules, nullptr));
    while (li && LpfI_cont(li.get())) {
        Obj* node = LpfI_tnext(li.get());
        if (node->isA == ModClass) {
            auto* mod = static_cast<Mod*>(node);
            std::printf("\nMod %s number %ld : ", Mod_name(mod, prog), static_cast<long>(mod->num));
        } else if (node->isA == LevClass) {
            auto* lev = static_cast<Lev*>(node);
            std::printf("\nLev : start=%ld, end=%ld, inss=", static_cast<long>(lev->start), static_cast<long>(lev->end));
            Node_forEachChild(lev, false,
                              [](Obj* ins) { std::printf("[ %ld ]", static_cast<long>(static_cast<Ins*>(ins)->start)); });
        }
    }
    std::printf("\n");
    return 1;
}

}  // namespace zarn
