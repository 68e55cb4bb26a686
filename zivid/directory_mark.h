// The mark of the pipeline's own directories. The driver writes it into a
// database or target directory that it creates, or that it finds holding no
// file, and empties or removes no directory that lacks it: a directory of
// the user's that merely holds files of the pipeline's names (1.txt, 0.src,
// Makefile, master) is never taken for one of ours. A stage started without
// a database directory works in the current directory only when it carries
// the database mark, for the same reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

inline constexpr std::string_view kDirectoryMarkName = ".zarn";
enum class PipelineDirectory { database, target };

// The first line of the mark of each kind of directory (a target's mark
// goes on with the record of the files written there).
std::string directoryMarkText(PipelineDirectory kind);

// The tag line the generators write first into a file of theirs: the
// comment mark, a rule of 72 dashes and "zarn", and the line end. The
// Makefile and the Fortran sources and include files carry it ('#', 'C'),
// and so do the project lists and Makefile.cfg ('#', a comment to the
// Makefile generator that reads them): a file of such a name that carries
// it and that no record lists is what a generator wrote before a kill or a
// full disk stopped its record.
std::string generatorTagLine(char comment);

// The include files the generator copies from the installation's include
// directory into the target, byte for byte.
inline constexpr std::string_view kInstalledIncludeDirectory = "include";
inline constexpr std::string_view kInstalledIncludeNames[] = {"error.inc", "packet.inc", "split.inc", "warning.inc"};

// Does `firstLine` carry the tag that the generators write at the top of a
// Makefile (comment mark '#') or of a Fortran source ('C'): the comment
// mark, a rule of dashes and "zarn"? A file of a generated name without it
// is the user's, and is neither removed nor written over.
bool isGeneratorTagLine(std::string_view firstLine, char comment);

// May the pipeline replace the file open on `fd` (a regular file, read from
// its start) of a name a generator writes: does it begin with the
// generator's tag line, or hold nothing? An empty file is what a writer of
// an earlier version, which wrote in place, left when a full disk or a kill
// stopped it before its first byte: nothing of anyone's is lost with it.
bool isReplaceableGenerated(int fd, char comment);

// Is `held` (a mark file's bytes) a mark of `kind`? Its first line decides.
bool isMark(const std::string& held, PipelineDirectory kind);

// The largest mark read: a target's record lists a line per generated file,
// a few hundred bytes each for the largest programs; anything past this is
// no mark the pipeline wrote.
inline constexpr std::size_t kMarkSizeLimit = 16u << 20;

// The mark of a directory as it was found. Only a regular file of the
// user's own account (the process's effective one), opened without
// following a link and judged on the open descriptor, is read: a mark that
// another account planted in a directory it may write (a sticky shared one)
// would otherwise steer what the user's run removes.
struct MarkFile {
    enum class State {
        missing,     // no entry of the mark's name
        read,        // `bytes` holds it
        notRegular,  // a link, a directory, a device or a pipe at its name
        notOwned,    // a regular file of another account
        tooLarge,    // larger than kMarkSizeLimit
        unreadable,  // it could not be opened or read (errno in `error`)
    };
    State state = State::missing;
    std::string bytes;
    int error = 0;
};
MarkFile readMarkFile(const std::string& dir);

// The bytes of the mark of `dir` ("" for "."), or "" when it has none that
// readMarkFile reads.
std::string readMark(const std::string& dir);

// Does the directory `dir` carry the mark of `kind` (read by readMarkFile)?
bool carriesMark(const std::string& dir, PipelineDirectory kind);

// Is `held` a mark of `kind` cut short: the start of its first line, or
// nothing? Only a writer of the pipeline's leaves one (earlier versions wrote
// the mark in place, and a full disk or a kill stopped them), so it is taken
// for no mark and cleared, never for a file of the user's.
bool isCutMark(const std::string& held, PipelineDirectory kind);

// Is `name` the temporary of a mark being written whole, left by a writer
// killed on the way? The pipeline's own too.
bool isMarkLeftover(const std::string& name);

// Writes the mark of `kind` into `dir` whole (os_create_file: a full disk or
// a kill leaves no mark or the whole one, never a cut one): never through a
// link planted at its name, never over a file already there, except a cut
// mark of the user's own (isCutMark), which is removed first. False, with
// errno set (EEXIST when something holds the name), when it cannot be
// written.
bool createMark(const std::string& dir, PipelineDirectory kind);

// What a stage reports when it was given no database directory and the
// current directory is not one: it would write over, truncate or remove
// files of the user's that happen to have database names.
inline constexpr const char* kNotADatabaseDirectory =
    "the working directory is not a ZARN 77 database directory; name one with -m";

// May a stage given the database directory `given` (empty: none given) work
// there? A named directory is the caller's choice; the current directory
// only when it carries the database mark.
bool stageMayUseDatabase(std::string_view given);

}  // namespace zarn
