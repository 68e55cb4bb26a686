// Source positions of statements for messages and progress tokens.
#include "dan/program/position.h"

#include "stage/progress.h"

namespace zarn::dan {

void Position_set(Dan& d, const InsRecord& r) {
    d.pos.line = r.oriStart;
    d.pos.srcLine = r.start;
    // A file number the table does not hold names no file rather than
    // reading past the table.
    bool known = r.file >= 0 && static_cast<std::size_t>(r.file) < d.prog.sourceFiles.size();
    d.pos.file = known ? d.prog.sourceFiles[static_cast<std::size_t>(r.file)] : std::string();
}

void Position_report(Dan& d) {
    Progress_put(progressLine, d.pos.line);
    if (d.pos.file != d.lastProgressFile) {
        d.lastProgressFile = d.pos.file;
        Progress_put(progressFile, d.pos.file.c_str());
    }
}

}  // namespace zarn::dan
