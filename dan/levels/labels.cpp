// The label table of a module and the effect of jumps on its open loops.
// Every DO is paired with the statement that closes it while the table is
// built, on one stack for labelled and unlabeled loops alike, by the rule
// the generator uses too (Ins_loopsClosed).
#include "dan/levels/labels.h"

#include <algorithm>
#include <vector>

#include "dan/program/messages.h"
#include "formats/syntax/pragma_body.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn::dan {

namespace {

constexpr std::int32_t pseudoLabelBase = 100000;

std::size_t at(std::int64_t i) { return static_cast<std::size_t>(i); }

struct OpenDo {
    bool labelled = false;
    std::int32_t label = 0;    // terminal label of a labelled DO
    std::size_t entry = 0;     // table entry of an unlabeled DO
};

void downgradeInductions(Dan& d, int level, std::int32_t target) {
    if (d.lev.recCells[at(level)].empty()) return;
    for (RecCell& c : d.lev.recCells[at(level)]) {
        if (c.kind < recInductionRead || c.line < target) continue;
        c.kind = c.kind == recInduction ? recAdditive : recNone;
        Rec_dropForm(c);
    }
}

}  // namespace

void Label_buildTable(Dan& d, std::span<const InsRecord> records) {
    d.lev.labelTable.clear();
    std::vector<OpenDo> open;
    std::vector<std::int32_t> openLabels;  // open[k].label, for the closing rule
    for (const InsRecord& r : records) {
        const std::int32_t type = baseStatementType(r.type);
        if (r.lab1 != 0) d.lev.labelTable.push_back({r.lab1, r.start});
        if (type == typeEndDo && open.empty()) {
            d.pos.line = r.oriStart;
            danFatal(d, DanFatal::TooManyEndDos);
        }
        for (int n = Ins_loopsClosed(r.type, r.lab1, openLabels); n > 0; --n) {
            // Only an END DO closes a loop without a label: it ends there.
            if (!open.back().labelled) d.lev.labelTable[open.back().entry].line = r.start;
            open.pop_back();
            openLabels.pop_back();
        }
        if (type == typeDo) {
            OpenDo loop;
            if (r.lab2 == -1) {
                loop.entry = d.lev.labelTable.size();
                d.lev.labelTable.push_back({r.start + pseudoLabelBase, kNoName});
            } else {
                loop.labelled = true;
                loop.label = r.lab2;
            }
            open.push_back(loop);
            openLabels.push_back(loop.labelled ? loop.label : 0);
        }
    }
    if (!open.empty()) danFatal(d, DanFatal::UnfinishedDo);
    // Every jump and every DO looks its label up: an index, not a scan of
    // the table each time, keeps a module of many labels linear.
    d.lev.labelLines.clear();
    for (const LabelEntry& e : d.lev.labelTable) d.lev.labelLines.emplace(e.label, e.line);
}

void Label_readTable(Dan& d, NFILE* ins) {
    std::vector<InsRecord> records;
    std::uint8_t bytes[kInsRecordSize];
    if (nfseek(ins, 0, SEEK_SET) != 0) danSystem(d, systemCannotRead);
    for (;;) {
        const std::size_t got = Db_read(bytes, 1, kInsRecordSize, ins);
        if (got == 0) break;
        ByteReader in(std::span<const std::uint8_t>(bytes, got));
        InsRecord r;
        if (got != kInsRecordSize || !decodeInsRecord(in, r)) danSystem(d, systemCannotRead);
        records.push_back(r);
    }
    Label_buildTable(d, records);
    if (nfseek(ins, 0, SEEK_SET) != 0) danSystem(d, systemCannotRead);
}

std::int32_t Label_line(const Dan& d, std::int32_t label) {
    if (label == 0) return d.walk.ins.start;
    if (label < 0) return kNoName;
    const auto it = d.lev.labelLines.find(label);
    return it == d.lev.labelLines.end() ? kNoName : it->second;
}

void Label_jumpToLine(Dan& d, std::int32_t a) {
    const std::int32_t s = d.walk.ins.start;
    if (a > s) {
        d.lev.loopInfo[at(d.lev.curLevel)].jumpFlag = true;
    } else if (d.opt.optLevel >= 1) {
        // A backward jump repeats the statements from its target on: an
        // increment defined there no longer runs once per iteration.
        for (int k = d.lev.loopDepth; k >= 0; --k) {
            const int l = d.lev.stackLevel[at(k)];
            if (d.lev.swap != nullptr) d.lev.swap->inCells(l);
            downgradeInductions(d, l, a);
        }
    }
    for (int k = d.lev.loopDepth; k >= 0; --k) {
        LoopInfo& info = d.lev.loopInfo[at(d.lev.stackLevel[at(k)])];
        if (info.endLine < a) info.exitFlag = info.jumpFlag = true;
        if (info.reachLine < a) {
            info.reachLine = a;
            info.jumpFlag = true;
        }
        if (info.startLine >= a) {
            info.exitFlag = info.jumpFlag = true;
            info.reachLine = std::max(info.endLine, info.reachLine);
        }
    }
}

void Label_goto(Dan& d, std::int32_t label) { Label_jumpToLine(d, Label_line(d, label)); }

void Label_statementJumps(Dan& d) {
    const InsRecord& ins = d.walk.ins;
    const std::int32_t type = baseStatementType(ins.type);
    if (type == typeDo) return;
    if (type == typeExit) {
        // EXIT leaves the innermost loop: a jump just beyond its end.
        if (d.lev.curLevel > 0) {
            std::int64_t end = d.lev.loopInfo[at(d.lev.curLevel)].endLine;
            Label_jumpToLine(d, static_cast<std::int32_t>(std::min<std::int64_t>(end + 1, kNoName)));
        }
        return;
    }
    if (ins.lab2 != 0) Label_goto(d, ins.lab2);
    if (type == typeReturn) Label_goto(d, -1);
}

int Label_loopsClosedHere(const Dan& d) {
    const InsRecord& ins = d.walk.ins;
    if (d.lev.loopDepth <= 0) return 0;
    // stackLabel[1 .. loopDepth]: the open loops' terminal labels.
    const std::span<const std::int32_t> open(d.lev.stackLabel.data() + 1, at(d.lev.loopDepth));
    return Ins_loopsClosed(ins.type, ins.lab1, open);
}

void Loop_pragmaDo(Dan& d, int level, std::int32_t type, std::span<const unsigned char> body) {
    if (type != pragmaPardo && type != pragmaSeqdo && type != pragmaDo) return;
    if (level <= 0) {
        danMessage(d, DanMessage::PragmaDoNotInLoop);
        return;
    }
    Times& times = d.lev.levelTimes[at(level)];
    if (times.numIters != -1) {
        danMessage(d, DanMessage::DoublePragmaDo);
        return;
    }
    std::optional<std::int32_t> count = decodePragmaHead(type, body).count;
    if (!count) danDatabaseError(d);
    times.numIters = *count;
}

}  // namespace zarn::dan
