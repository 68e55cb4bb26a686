// The names of the files that the pipeline itself writes into its database
// and target directories. The driver empties or removes such a directory only
// when everything in it bears one of these names, so a stage that writes a
// new kind of file must add its name here first.
#pragma once

#include <string>
#include <string_view>

namespace zarn {

// The file that marks a directory as the pipeline's own. The driver writes
// it into a database or target directory that it creates, or that it finds
// holding no file, and empties or removes no directory that lacks it: a
// directory of the user's that merely holds files of the pipeline's names
// (1.txt, 0.src, Makefile, master) is never taken for one of ours.
inline constexpr std::string_view kDirectoryMarkName = ".zarn";
enum class PipelineDirectory { database, target };
// The one line of the mark of each kind of directory.
std::string directoryMarkText(PipelineDirectory kind);

// Does the file at `path`, named `name` in the target directory, carry the
// tag its generator writes? The Makefile and the generated Fortran sources
// begin with a line ending in "zarn"; a file of such a name without it is
// the user's. Names whose files carry no tag (objects, programs, reports,
// project lists) pass.
bool carriesGeneratorTag(const std::string& path, const std::string& name, const std::string& makefileName);

// A file the stages write into the database directory: a global or
// per-module database file (<number>.<extension> of a known extension), a
// container, 0.ext or a temporary file of its replacement, the saved program
// models, the driver's own files. Extensions and names compare without case,
// since the stages open lower-case names of upper-case documented ones.
bool isDatabaseFileName(const std::string& name);

// A temporary file that a stage writes into the database directory and
// renames or removes before it ends (zivid/temporary_names.h makes and knows
// them all): one that is there when no stage runs was left by a stage that
// was killed, and is removed.
bool isDatabaseTemporaryName(const std::string& name);

// A file the stages (or the generated Makefile when the program is built)
// write into the target directory: the copied runtime files, the generated
// sources, include files, project lists, Makefile.cfg and the Makefile named
// `makefileName`, their objects and the two programs, and the reports named
// after the project or a source (.PAR, .SCH, .RES, .INF, .PRF, .PRG). Exact
// case: these names are written as they stand.
bool isTargetFileName(const std::string& name, const std::string& makefileName);

}  // namespace zarn
