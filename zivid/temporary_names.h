// The names of the temporary files that the pipeline writes into a database
// or target directory, in one place. Every writer makes its name here, and
// the driver, which removes what a killed stage left, recognises them here:
// a name made anywhere else would be taken for a file of the user's, and
// every later run on that database refused.
//
// A temporary is named "<final name>.zarn-tmp-<unique>": the name of the
// file it replaces or stands beside, a mark no user gives a file of theirs,
// and what keeps two writers apart: mkstemp's six letters and digits, a
// process id, or a process id, "x" and a lower-case hexadecimal number.
// Earlier versions wrote "<final name>.<unique>", which a user's own copy
// (LOAD.1, LOAD.2024, libZARN.a.orig12) matches too: that form is known
// only in a database directory, which holds nothing of the user's.
#pragma once

#include <string>
#include <string_view>

namespace zarn {

// The files that are written through a temporary or have one beside them:
// the extension table, the saved program models, the program model's
// statement swap file, the marks, the stages' status file, and the files
// the driver and the GUI replace whole: a database's stage file and project
// list, the runtime files they copy into a target and the target's project
// lists, to which the GUI adds extra files, and the include files the
// generator copies from the installation. (The Makefile, whose name the
// user may choose, is judged by its name in the target.)
inline constexpr std::string_view kTemporaryFinalNames[] = {
    "0.ext",       "$$cflow$$.fls", "$$draft_cflow$$.fls", "$$maxGain_cflow$$.fls", "$$cflow$$.swap",
    ".zarn",       "stage",         "project.prj",         "LOAD",                  "libZARN.a",
    "status.zarn", "master.prj",    "worker.prj",          "error.inc",             "packet.inc",
    "split.inc",   "warning.inc"};

// The mkstemp pattern of a temporary for `finalPath` (a path or a name).
std::string Tmp_pattern(std::string_view finalPath);

// The temporary for `finalPath` kept apart by `unique` (of the forms above).
std::string Tmp_name(std::string_view finalPath, std::string_view unique);

inline constexpr std::string_view kTemporaryMark = ".zarn-tmp-";

// Is `name` (a file name, no directory) a temporary of `finalName`, as this
// version names them?
bool Tmp_isTemporaryOf(std::string_view name, std::string_view finalName);
// ... or as earlier versions named them ("<final name>.<unique>"); only a
// database directory's leftovers are judged by this form.
bool Tmp_isEarlierTemporaryOf(std::string_view name, std::string_view finalName);

// Is `name` a temporary of any of the final names above, in either form, or
// a swap file name of earlier versions, "$$cflow$$.<pid>[.<hex>].swap"? The
// rule for a database directory, which earlier versions' databases may
// still hold.
bool Tmp_isTemporaryName(std::string_view name);

}  // namespace zarn
