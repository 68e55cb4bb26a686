// Whether a database that an earlier build left may be continued: the one
// rule by which the driver and the GUI decide between resuming after the
// last completed stage and building afresh.
#pragma once

#include <string>
#include <vector>

#include "core/database_record.h"

namespace zarn {

struct ResumeDecision {
    int completed = 0;  // the stages to resume after; 0 builds afresh
    // A source whose status cannot be read: nothing can be decided about it
    // (the GUI stops the build and names it; the driver builds afresh and
    // its own check of the inputs names it).
    std::string unreadableSource;
    // Why a database whose stages were completed is not trusted ("all.out
    // was not closed cleanly"); empty when that was not the reason.
    std::string unfinished;
    // The files that a completed stage wrote and that the database's record
    // does not vouch for as that stage left them (database_record.h), each
    // moving the resume back to the stage that writes it, in the order
    // found: `completed` is then the stage before the last one's, so that
    // it runs again (0, a build afresh, when that is the first stage).
    std::vector<DatabaseDamage> damaged;
};

// The decision for the database directory `databaseDir`, whose stage file
// says `completed` stages were done, built from `sources` (as its
// project.prj lists them). It is resumed only when `completed` is from 1 to
// `highest`, project.prj lists exactly `sources` in that order, 0.src is
// there and no source was changed after it, and every container of the
// database was closed cleanly: a stage killed while it wrote one leaves it
// marked, and what it holds cannot be trusted. A database file that a
// completed stage wrote and that the database's record does not vouch for
// (no record that can be read, no line for it, other bytes) moves the
// resume back to the stage that writes it.
ResumeDecision decideResume(const std::string& databaseDir, int completed, int highest,
                            const std::vector<std::string>& sources);

// Records in the stage file of `databaseDir` that `completed` stages were
// done: one decimal line, the file replaced whole, so that a writer killed
// on the way leaves the old file and never a cut one. Before it, for a
// completed stage (not 0), the database's record lists its files and they
// are made durable (recordDatabaseFiles): a stage file that names a stage
// complete never reaches the disk before that stage's files. The driver
// and the GUI both write it so. False with `failed` naming the file that
// could not be written (the record or the stage file; the database
// directory when it could not be listed or its files made durable) and
// errno its cause.
bool recordCompletedStages(const std::string& databaseDir, int completed, std::string& failed);

// The words of a database that is not resumed because a stage left it
// unfinished (`unfinished` of ResumeDecision), the same in the driver's
// warning and the GUI's: "Database <path> was left unfinished: all.out was
// not closed cleanly; processing starts afresh".
std::string databaseUnfinishedText(const std::string& databaseDir, const std::string& unfinished);

// The words of a damaged database file, the same in the driver's warning
// and the GUI's: "Database file <path> is empty: processing starts again
// from zarn.san".
std::string databaseDamageText(const std::string& databaseDir, const DatabaseDamage& damage);

}  // namespace zarn
