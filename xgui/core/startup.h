// What xzarn decides before it touches the display: its command line, the
// installation directory, where default.xzarn is read from, and the list of
// recently used projects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/resolution.h"

namespace zarn::xgui {

// The command line as xzarn scans it before the toolkit sees it.
struct CommandLine {
    bool listMessages = false;  // -MessageList: list the catalogue, no display
    bool usageError = false;    // -h without a host
    std::optional<std::string> host;
    // What the toolkit gets: the program name and the arguments after the scan.
    std::vector<std::string> toolkitArguments;
};

// Scans the arguments after the program name while they begin with "-":
// "-MessageList" and "-h <host>" are xzarn's; any other one ends the scan and
// is left for the toolkit, as is the first argument without a dash.
CommandLine scanCommandLine(const std::vector<std::string>& arguments);

// $ZARN with "/" appended when it lacks one; else the program name up to and
// including its last "/"; else the empty text.
std::string installationDirectory(const char* zarnVariable, const std::string& programName);

// The GUI's defaults (core/resolution.h): default.xzarn from
// the start directory (named by `startDir`, "" for the one the GUI runs in),
// the program's directory when its name holds a "/", else
// "$ZARN/default.xzarn" whether or not it exists; no path when none is
// readable and ZARN is unset. The tools of the profile its stdProf names.
// A file passed over is in the notes, with why.
ResolvedDefaults resolveGuiDefaults(IniStore& ini, const std::string& startDir, const std::string& programName,
                                    const char* zarnVariable);

// The recently used project files, most recent first, at most four.
class History {
public:
    static constexpr std::size_t kSlots = 4;

    // The path moves (or goes) to the top; the oldest drops out past four.
    void add(const std::string& path);
    const std::vector<std::string>& entries() const { return entries_; }
    void assign(std::vector<std::string> entries);
    // Takes the path out; later entries move up.
    void remove(const std::string& path);

private:
    std::vector<std::string> entries_;
};

}  // namespace zarn::xgui
