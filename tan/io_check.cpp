// The scheduler's check of I/O statements against the DYNAMIC model.
#include "tan/io_check.h"

#include <string>
#include <vector>

#include "base/berror.h"
#include "flow/load/db_files.h"
#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "formats/syntax/ins_record.h"

namespace zarn::tan {

namespace {

// Reports the module's I/O statements that write an array of unknown size;
// whether it found one.
bool checkModule(Prog* prog, Mod* mod, int message) {
    // The union of the module's three sets of arrays, numbered by local name; a statement matters
    // when it modifies one of these.
    Vec unknown;
    Vec_as_or(&unknown, &mod->isAstDeclArr);
    Vec_as_or(&unknown, &mod->isArgDeclArr);
    Vec_as_or(&unknown, &mod->isComDeclArr);
    std::string ioPath = Flow_modPath(mod->num, ".io");
    // The rows in .io carry no statement numbers, so the .ins records, walked in the same order,
    // tell whose rows come next.
    auto ins = Flow_decodeDbFile<std::vector<InsRecord>>(Flow_modPath(mod->num, ".ins"), decodeInsRecords);
    if (!ins) return false;
    auto io = Flow_readDbFile(ioPath);
    if (!io) return false;
    // A row covers the globals, the module's locals and the control name.
    std::size_t row = (static_cast<std::size_t>(mod->nvl) + static_cast<std::size_t>(prog->nvg) + 1 + 7) / 8;
    std::size_t at = 0;
    bool found = false;
    for (const InsRecord& r : *ins) {
        // Such a record takes no bytes in .io, so the position must not move.
        if (!Ins_hasUsageRows(r.type)) continue;
        // With 5 globals and 10 locals a row is 16 bits, or 2 bytes, and each record needs 4. The
        // position never passes the size, so the subtraction cannot wrap.
        if (io->size() - at < 2 * row) {
            Flow_damaged(ioPath);
            return found;
        }
        std::size_t modified = at + row;
        // The position moves on before the kind is tested, since statements other than I/O have
        // rows too.
        at += 2 * row;
        std::int32_t kind = baseStatementType(r.type);
        if (kind != typeIo) continue;
        Vec written;
        Vec_fromBytes(&written, std::span<const std::uint8_t>(*io).subspan(modified, row));
        // Global number nvg is local number 0; the shift lines the row up with the module's own
        // sets.
        Vec_shiftRight(&written, static_cast<std::uint32_t>(prog->nvg));
        Vec_as_and(&written, &unknown);
        if (!Vec_hasSet(&written)) continue;
        File* file = FileLst_mem(prog->prj->files.get(), File_key(r.file));
        Err_prn(message, file ? Str_s(&file->name) : "", static_cast<int>(r.oriStart));
        found = true;
    }
    return found;
}

}  // namespace

void Env_checkIoArrays(Prog* prog) {
    Env* env = Env_current();
    if (!Env_check(env) || !Prog_check(prog) || env->oriFgc == EnvModel_flow) return;
    int message = env->oriFgc == EnvModel_dynamic ? AppErr_ioUnknownSizeUseFlow : AppErr_ioUnknownSizeDynamic;
    bool found = false;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        auto num = static_cast<std::uint32_t>(mod->num);
        if (Vec_bit(&prog->isUnknownMod, num) || Vec_bit(&prog->isBlockData, num)) return;
        // The call stands left of the "or" so that later modules are still checked and reported
        // after a first find.
        found = checkModule(prog, mod, message) || found;
    });
    if (found) env->oriFgc = EnvModel_flow;
}

}  // namespace zarn::tan
