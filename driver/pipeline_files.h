// The names of the files that the pipeline itself writes into its database
// and target directories. The driver empties or removes such a directory only
// when everything in it bears one of these names, so a stage that writes a
// new kind of file must add its name here first.
#pragma once

#include <string>

namespace zarn {

// A file the stages write into the database directory: a global or
// per-module database file (<number>.<extension> of a known extension), a
// container, 0.ext or a temporary file of its replacement, the saved program
// models, the driver's own files. Extensions and names compare without case,
// since the stages open lower-case names of upper-case documented ones.
bool isDatabaseFileName(const std::string& name);

// A file the stages (or the generated Makefile when the program is built)
// write into the target directory: the copied runtime files, the generated
// sources, include files, project lists, Makefile.cfg and the Makefile named
// `makefileName`, their objects and the two programs, and the reports named
// after the project or a source (.PAR, .SCH, .RES, .INF, .PRF, .PRG). Exact
// case: these names are written as they stand.
bool isTargetFileName(const std::string& name, const std::string& makefileName);

}  // namespace zarn
