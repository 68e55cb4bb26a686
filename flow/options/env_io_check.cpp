// The check whether I/O statements write arrays of unknown size, which the
// DYNAMIC model cannot run: such a statement forces the FLOW model.
#include <string>
#include <vector>

#include "flow/options/env.h"
#include "flow/prog/prog.h"
#include "flow/support/app_errors.h"
#include "formats/syntax/ins_record.h"
#include "zivid/endian.h"

namespace zarn {

namespace {

std::string moduleFile(const Env* env, std::int32_t num, const char* extension) {
    std::string path = Str_s(&env->tmpDir);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::to_string(num) + extension;
}

// Checks one module; true when one of its I/O statements writes such an array.
bool checkModule(Prog* prog, Mod* mod, const Env* env) {
    Vec unknown;
    Vec_as_or(&unknown, &mod->isAstDeclArr);
    Vec_as_or(&unknown, &mod->isArgDeclArr);
    Vec_as_or(&unknown, &mod->isComDeclArr);
    FS* ins = FS_open(moduleFile(env, mod->num, ".ins").c_str(), "r");
    FS* io = FS_open(moduleFile(env, mod->num, ".io").c_str(), "r");
    bool found = false;
    if (FS_isOpen(ins) && FS_isOpen(io)) {
        // One row per set: the module's names after the global names, with
        // the name the data-usage analysis appends to every module.
        std::size_t row = (static_cast<std::size_t>(mod->nvl) + static_cast<std::size_t>(prog->nvg) + 1 + 7) / 8;
        std::vector<std::uint8_t> used(row), modified(row);
        std::uint8_t bytes[kInsRecordSize];
        while (!FS_eof(ins)) {
            if (!FS_read(ins, bytes, sizeof bytes)) break;
            ByteReader in(bytes);
            InsRecord record;
            if (!decodeInsRecord(in, record)) break;
            if (!Ins_hasUsageRows(record.type)) continue;
            std::int32_t kind = baseStatementType(record.type);
            if (row > 0 && (!FS_read(io, used.data(), row) || !FS_read(io, modified.data(), row))) break;
            if (kind != typeIo) continue;
            Vec written;
            written.bits = static_cast<std::uint32_t>(row * 8);
            written.data = modified;
            Vec_shiftRight(&written, static_cast<std::uint32_t>(prog->nvg));
            Vec_as_and(&written, &unknown);
            if (!Vec_hasSet(&written)) continue;
            File* file = FileLst_mem(prog->prj->files.get(), File_key(record.file));
            Err_prn(AppErr_ioUnknownSizeUseFlow, file ? Str_s(&file->name) : "", static_cast<int>(record.oriStart));
            found = true;
        }
    }
    FS_close(&ins);
    FS_close(&io);
    return found;
}

}  // namespace

void Env_checkIoArrays(Prog* prog) {
    Env* env = Env_current();
    if (!Env_check(env) || !Prog_check(prog)) return;
    if (env->oriFgc == EnvModel_flow) return;
    bool found = false;
    Lst_each<Mod>(prog->mods.get(), [&](Mod* mod) {
        auto num = static_cast<std::uint32_t>(mod->num);
        if (!Vec_bit(&prog->isUnknownMod, num) && !Vec_bit(&prog->isBlockData, num))
            found = checkModule(prog, mod, env) || found;
    });
    if (found) env->oriFgc = EnvModel_flow;
}

}  // namespace zarn
