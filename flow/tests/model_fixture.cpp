// The sample model of the statement-table and model-file tests.
#include "model_fixture.h"

#include <gtest/gtest.h>

#include "flow_test_support.h"
#include "formats/syntax/joined_source.h"
#include "zivid/endian.h"

namespace zarn {

// Builds a complete program model by hand so that tests can print it, store it and compare it.
// buildSampleModel works in the order the pieces depend on each other: source lines on disk, files
// and global names, then modules with their instruction trees, and last the statements, which
// point to instructions already in those trees. The helpers each make one record; gname also
// enters it in the program's table, while plain and item leave that to the caller. dumpOf and
// withoutStorage turn a finished model into text fit for comparison.
void writeSourceLines(const std::string& dir, std::int32_t lines, std::int32_t split) {
    ByteWriter ds;
    for (std::int32_t n = 1; n <= lines; ++n)
        encodeSourceLineRecord(ds, {n <= split ? 0 : 1, n <= split ? n : n - split});
    std::FILE* out = std::fopen((dir + "/0.ds").c_str(), "wb");
    std::fwrite(ds.data().data(), 1, ds.size(), out);
    std::fclose(out);
}

void addSampleFiles(Prog* prog) {
    const char* names[] = {"main.f", "sub.f"};
    for (std::int32_t i = 0; i < 2; ++i) {
        // The loop index is the file number, the same 0 and 1 that the records in 0.ds carry, so
        // the order of the names matters.
        File* f = File_new(i);
        Str_as_s(&f->name, names[i]);
        f->numLines = 10;
        FileLst_app(prog->prj->files.get(), f);
    }
}

namespace {

// The number is both the record's own and its index in gnames, which keeps look-ups by number
// valid. The returned pointer lets a caller fill in further fields.
Gname* gname(Prog* prog, std::int32_t num, const char* name, std::int32_t gtype) {
    Gname* g = Gname_new(num, name);
    g->gtype = gtype;
    GnameArr_addAt(prog->gnames.get(), g, num);
    return g;
}

Ins* plain(std::uint32_t start) {
    Ins* ins = Ins_new(start);
    LB_unsetFlag(ins->lb.get(), LBFlag_empty);
    ins->lb->seqTime = start * 10.0;
    return ins;
}

Ditem* item(std::uint32_t name, std::int32_t type, std::int32_t ne, std::int32_t size, std::int32_t esize,
            const char* str1) {
    Ditem* d = Ditem_new(name, type);
    d->ne = ne;
    d->size = size;
    d->esize = esize;
    Str_as_s(&d->str1, str1);
    return d;
}

}  // namespace

Prog* buildSampleModel(const std::string& dir) {
    writeSourceLines(dir, 20, 10);
    Prog* prog = Prog_new();
    Str_as_s(&prog->prj->name, "demo");
    addSampleFiles(prog);
    // Names 0 to 5 lie below nvg; the generated block 6 lies between nvg and nvg2.
    prog->nvg = 6;
    prog->nvg2 = 7;
    gname(prog, 0, "_file", gt_other);
    gname(prog, 1, "_stop", gt_other);
    gname(prog, 2, "*main", gt_mod);
    gname(prog, 3, "sub", gt_mod);
    Gname* blk = gname(prog, 4, "/blk/", gt_com);
    // The block is its own parent, and its member below names the same 4.
    blk->parent = 4;
    blk->size = 8;
    Vec_set(&blk->frogs, 5);
    Gname* member = gname(prog, 5, "_blk@1", gt_frog);
    member->parent = 4;
    member->dtype = doublePrecision;
    member->size = 8;
    gname(prog, 6, "zarn_loc_com_3", gt_com)->parent = 6;
    // The bits in these sets are global name numbers, except in isUsedType, whose bit is a data
    // type.
    for (std::uint32_t n : {2u, 3u}) Vec_set(&prog->isMod, n);
    Vec_set(&prog->isCom, 4);
    Vec_set(&prog->isFrog, 5);
    Vec_set(&prog->isUsedType, realDtype);

    Mod* main = Mod_new_a(2, 1, 10);
    Mod* sub = Mod_new_a(3, 11, 20);
    ModLst_app(prog->mods.get(), main);
    ModLst_app(prog->mods.get(), sub);
    Lst_app(main->calls.get(), sub);
    prog->mainMod = prog->lpf = main;
    LnameArr_addAt(main->lnames.get(), Lname_new(0, "i", integerDtype), 0);
    Lname* a = Lname_new(1, "a", realDtype);
    // 100 elements of 4 bytes, in agreement with the bounds 1 to 100 set below.
    a->size = 400;
    Dim* d = Dim_new(1);
    Str_as_s(&d->slow, "1");
    Str_as_s(&d->sup, "100");
    d->low = 1;
    d->up = 100;
    DimArr_addAt(a->dims.get(), d, 1);
    LnameArr_addAt(main->lnames.get(), a, 1);
    main->nvl = 2;
    Vec_set(&main->isArr, 1);
    Vec_set(&main->isLoc, 0);
    Vec_set(&main->isLoc, 1);
    main->lb->seqTime = 1000;
    LB_unsetFlag(main->lb.get(), LBFlag_empty);

    // The tree is put together from instructions and levels whose line ranges nest: level 4 to 5
    // at depth 2 sits inside the loop, which sits in level 2 to 8 at depth 1.
    Lev* top = Lev_new(2, 8, 1);
    Ins* loop = plain(3);
    Ins_setType(loop, InsType_parDo);
    Ins_setSavedType(loop, InsType_parDo);
    loop->levs.reset(LevLst_new());
    Lev* body = Lev_new(4, 5, 2);
    InsLst_app(body->inss.get(), plain(4));
    InsLst_app(body->inss.get(), plain(5));
    LevLst_app(loop->levs.get(), body);
    Ins* call = plain(8);
    call->calls.reset(Lst_newShallow());
    Lst_app(call->calls.get(), sub);
    InsLst_app(top->inss.get(), plain(2));
    InsLst_app(top->inss.get(), loop);
    InsLst_app(top->inss.get(), call);
    LevLst_app(main->levs.get(), top);
    Lev* subLev = Lev_new(12, 13, 1);
    InsLst_app(subLev->inss.get(), plain(12));
    InsLst_app(subLev->inss.get(), plain(13));
    LevLst_app(sub->levs.get(), subLev);

    prog->firstLine = 1;
    prog->lastLine = 20;
    // The table must exist before the first Prog_newStat, and the trees must be complete because
    // the walk below makes one statement for each instruction it meets in main.
    Prog_newStatTable(prog);
    Lpf_eachNode(main, [&](Obj* node) {
        if (Node_isIns(node)) {
            auto* ins = static_cast<Ins*>(node);
            Stat* s = Prog_newStat(prog, static_cast<std::int32_t>(ins->start), ins, main);
            s->oriStart = s->start;
            s->type = 1;
            Prog_releaseStat(prog, s);
        }
    });
    for (std::int32_t line : {12, 13}) {
        Stat* s = Prog_newStat(prog, line, static_cast<Ins*>(Node_find(Ins_key(line), sub)), sub);
        s->oriStart = line - 10;
        Prog_releaseStat(prog, s);
    }

    // From here on each edit follows one pattern: get the statement, change it, report it with
    // Prog_chgStat while it is still held, then release it.
    Stat* s2 = Prog_getStat(prog, 2);
    s2->des.reset(Des_new());
    DitemLst_app(s2->des->items.get(), item(7, DitemType_in, 0, 4, 0, "i"));
    // The literal is cut after \x11 because a hex escape takes in every hex digit that follows;
    // joined, the 1 would become part of the escape. Name 8 is nvg2 plus the local number of a, 7
    // + 1.
    DitemLst_app(s2->des->items.get(), item(8, DitemType_out, 100, 0, 4, "a(\x11" "1\t100\t1\x10)"));
    s2->times.reset(Times_new());
    s2->times->numReps = 1;
    s2->times->time = 20;
    s2->gst.reset(Gst_new());
    s2->gst->code = 1;
    s2->gst->usedNames.reset(Vec_new());
    Vec_set(s2->gst->usedNames.get(), 7);
    Str_as_s(&s2->gst->prag->text, "c$zarn parbegin");
    Prog_chgStat(prog, s2);
    Prog_releaseStat(prog, s2);

    Stat* s3 = Prog_getStat(prog, 3);
    s3->type = typeDo;
    s3->lab2 = -1;
    s3->dol.reset(Dol_new());
    s3->dol->end = 7;
    s3->dol->cycle = 1;
    Str_as_s(&s3->dol->slow, "1");
    Str_as_s(&s3->dol->sup, "100");
    Str_as_s(&s3->dol->sstep, "1");
    s3->dol->times->numIters = 100;
    s3->dol->times->time = 3;
    DitemLst_app(s3->dol->des->items.get(), item(8, DitemType_in, -1, 0, 4, "a($)"));
    DitemLst_app(s3->dol->des->items.get(), item(9, DitemType_reduction, 0, 8, 8, "s"));
    Prog_chgStat(prog, s3);
    Prog_releaseStat(prog, s3);

    Stat* s8 = Prog_getStat(prog, 8);
    s8->calledMods.reset(Vec_new());
    // Bit 3 is the number of module sub, the one the CALL refers to.
    Vec_set(s8->calledMods.get(), 3);
    Prog_chgStat(prog, s8);
    Prog_releaseStat(prog, s8);

    Stat* s9 = Prog_newStat(prog, 9, nullptr, main);
    s9->type = typeIo;
    Vec_set(&s9->bcast, 8);
    s9->bcastSize = 400;
    s9->bcastGain = -12.5;
    Prog_releaseStat(prog, s9);

    prog->hasPrag = 1;
    prog->seqTime = 1000;
    prog->gain = 250;
    return prog;
}

std::string dumpOf(const Prog* prog) { return withoutCapacities(printed([&] { return Prog_prn(prog); })); }

std::string withoutStorage(const std::string& dump) {
    // The label stays in place, so a dump that lacks the field altogether still differs.
    return std::regex_replace(dump, std::regex("storage=[0-9]+"), "storage=");
}

}  // namespace zarn
