// Replacing whole the files both front doors keep (the settings files the
// INI store writes back: default.xzarn, a GUI project's .xzp; a database's
// stage file and project list; the runtime files copied into a target; the
// target's project lists the GUI adds files to) and the GUI's editor's
// sources, their backups and the saved log, so that a
// failed write never leaves a cut file and a symbolic link planted at a name
// a program makes up never leads a write elsewhere.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// Where the new file of a replacement is made before it is renamed over the
// old one. A writer killed on the way leaves it behind, so its name is the
// one its directory's owner recognises:
enum class TemporaryName {
    // ".<name>.XXXXXX": hidden, in the user's own directories (the start
    // directory's default.xzarn, a project's .xzp, the editor's files);
    hidden,
    // "<name>.zarn-tmp-XXXXXX" (zivid/temporary_names): in a database or
    // target directory, whose leftover the driver removes as the
    // pipeline's own and would otherwise take for a file of the user's.
    pipeline,
};

// Writes `text` as the whole of `path`: into a new file made exclusively
// (mkstemp) in the same directory under the `temporary` name, synced, then
// renamed over `path`. A symbolic link at `path` is replaced, never
// written through: the directory may be someone else's (the start directory
// of default.xzarn). The new file gets `readMode`, the permission bits of
// the file `text` was read from, else those of the user's own regular file
// it replaces, else a new file's (0666 less the umask); never more than a
// new file's, so that what was read is never written where more accounts
// can read it. False with `error` saying why and errno its cause; the old
// file is then untouched.
[[nodiscard]] bool Replace_File(const std::string& path, std::string_view text, TemporaryName temporary,
                                std::string& error, std::optional<mode_t> readMode = std::nullopt);

// Copies the file `from` to `to` the same way (the copy replaces `to`).
[[nodiscard]] bool Copy_File_Safely(const std::string& from, const std::string& to, TemporaryName temporary,
                                    std::string& error);

// What a save of the editor did.
struct SaveOutcome {
    bool saved = false;
    bool inPlace = false;     // the file was rewritten where it is (see Save_Text_File)
    std::string backupPath;   // the backup made, or empty
    std::string error;        // why it could not save, when it did not
};

// The editor's save of `text` as `path`:
// - a symbolic link at `path` stays a link: the file it names is written;
// - with `backup`, the file's old contents go first to "<file>.bak" beside
//   it, as a new file renamed into place, so a link at the backup name is
//   replaced and never followed; when no backup can be made nothing is
//   written;
// - the file is replaced as by Replace_File, keeping its permissions; where
//   that would change more than its contents (its directory is not writable,
//   it has other hard links, it belongs to someone else) it is rewritten in
//   place instead, after its backup.
[[nodiscard]] SaveOutcome Save_Text_File(const std::string& path, std::string_view text, bool backup);

}  // namespace zarn
