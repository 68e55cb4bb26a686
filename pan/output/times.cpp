// The time files of a module: <n>.tm0 and <n>.dt0 of the data-usage
// analysis become <n>.tm and <n>.dtm at the module's start; at its end the
// statement times rewritten during the walk and the final region times are
// written, every file of the module is closed and its tables are freed.
#include "pan/pan.h"
#include "formats/file_bytes.h"
#include "stage/db.h"
#include "stage/names.h"
#include "stage/progress.h"
#include "stage/source.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

std::string moduleFile(const PanState& s, const char* extension) {
    return std::to_string(s.curModule) + "." + extension;
}

// Reads every whole record of a time file and writes the same records as the
// stage's own copy.
std::vector<TimesRecord> copyTimeFile(PanState& s, const char* from, const char* to) {
    std::string name = moduleFile(s, from);
    auto bytes = readFileBytes(Db_path(name));
    if (!bytes) Pan_fatal(s, systemCannotOpen);
    // Only whole records are copied.
    std::size_t whole = bytes->size() - bytes->size() % kTimesRecordSize;
    bytes->resize(whole);
    auto records = decodeTimesRecords(*bytes);
    if (!records) Pan_fatal(s, systemCannotRead);
    NFILE* out = Db_open(moduleFile(s, to), "w");
    if (whole > 0) Db_write(bytes->data(), 1, whole, out);
    Db_close(out);
    return std::move(records).value();
}

void writeTimeFile(PanState& s, const char* name, const std::vector<TimesRecord>& records) {
    NFILE* out = Db_open(moduleFile(s, name), "w");
    ByteWriter w;
    for (const TimesRecord& t : records) encodeTimesRecord(w, t);
    if (w.size() > 0) Db_write(w.data().data(), 1, w.size(), out);
    Db_close(out);
}

void closeOutput(DbOutput& out) {
    if (out.file == nullptr) return;
    out.flush();
    Db_close(out.file);
    out.file = nullptr;
}

}  // namespace

void DbOutput::flushIfLarge() {
    if (buffer.size() >= 65536) flush();
}

void DbOutput::flush() {
    if (buffer.size() > 0 && file != nullptr) Db_write(buffer.data().data(), 1, buffer.size(), file);
    buffer = ByteWriter();
}

void Pan_copyTimes(PanState& s) {
    s.m.statTimes = copyTimeFile(s, "TM0", "TM");
    s.m.nextStatTime = 0;
    s.m.regions = copyTimeFile(s, "DT0", "DTM");
}

void Pan_writeModule(PanState& s) {
    Progress_put(progressAction, "Writing database");
    s.ni.close();
    s.ins.close();
    s.io.close();
    s.dio.close();
    closeOutput(s.lpf);
    closeOutput(s.des);
    closeOutput(s.cal);
    closeOutput(s.txt);
    writeTimeFile(s, "TM", s.m.statTimes);

    Pan_progressPosition(s);
    Pan_clearPragma(s);

    std::vector<TimesRecord> regions = std::move(s.m.regions);
    s.m = ModuleTables{};
    for (TimesRecord& t : regions) {
        if (t.balance - 1e-6 > t.time) Pan_fatal(s, systemInternal);
        if (t.balance > t.time) t.balance = t.time;
        if (!(t.numReps > 0)) t.numReps = 0.0;  // negative (or negative zero) is stored as 0
        if (t.numIters < 0) t.numIters = 0;
    }
    writeTimeFile(s, "DTM", regions);
    Stage_names().locals.clear();
}

void Pan_freeGlobals(PanState& s) {
    s.globalLength.clear();
    s.isCommon.clear();
    s.isModule.clear();
    s.countKnown.clear();
    s.execCount.clear();
    s.moduleGlobal.clear();
    s.callees.clear();
    long line = 0;
    Src_locate(s.source, -1, line);
    s.pragText.clear();
    s.pragNote.clear();
}

}  // namespace zarn
