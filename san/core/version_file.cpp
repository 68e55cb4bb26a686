// The version file 0.ver and the orderly end of a zarn.san run.
#include "san/core/version_file.h"

#include "san/core/messages.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "zivid/nfile.h"

namespace zarn {

void Ver_write(SanState& s, const std::string& databaseDirectory, int flags) {
    std::string path = databaseDirectory + "/0.ver";
    std::int32_t errors = s.diag.errorCount();
    NFILE* file = nfopen(path, "wb");
    if (!file) s.diag.fatal(SanMessage::CannotOpenInput, path.c_str());
    std::vector<std::uint8_t> record = sanVersionRecord(errors, s.diag.warningCount());
    bool written = nfwrite(record.data(), 1, record.size(), file) == record.size();
    if (!written) Db_printFailureReason(path);
    if (nfclose(file) != 0 && written) {
        written = false;
        Db_printFailureReason(path);
    }
    // A version file that did not reach the disk must not pass for a run
    // that ended well.
    if (!written) Msg_common(0, path.c_str(), commonCannotWrite);
    if ((flags & kVerKeepFilesOpen) == 0) CloseNfile(errors);
    if (s.store) closeStore(s.store, databaseDirectory);
}

int finishRun(SanState& s, const std::string& databaseDirectory, int flags) {
    Ver_write(s, databaseDirectory, flags);
    return s.diag.errorCount() != 0 ? -6 : 0;
}

}  // namespace zarn
