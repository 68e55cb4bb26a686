// One rule for the lines of a project list (.prj), shared by the driver, which
// reads the user's lists and writes project.prj, and by zarn.san, which reads
// them: which lines are comments, and how blanks around and inside a name count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zivid/trusted_file.h"

namespace zarn {

// The source name that one line of a project list holds, or nothing for an
// empty, blank or comment line (first non-blank character ';' or '#'). A CR
// before the line end, and blanks and tabs around the name, are no part of
// it; blanks inside it are, so that paths with blanks stay whole. A list
// written for readers that dropped every blank may name "sub dir/a.f" for
// subdir/a.f: when the name as written does not exist and that squeezed form
// does (`exists` decides), the squeezed form is the name.
std::optional<std::string> Prj_lineName(std::string_view line, const std::function<bool(const std::string&)>& exists);

// A line of a list holds one path, which the system limits to 4095
// characters: a longer line is no list line (a binary file, a device, a
// runaway file without line breaks), and is never read whole. A list of a
// hundred thousand long paths stays below the size limit.
inline constexpr std::size_t kPrjLineLimit = kPathListRules.maxLine;
inline constexpr std::size_t kPrjSizeLimit = kPathListRules.maxBytes;

// Reads the lines of the list at `path` (each without its '\n'). Returns ""
// on success, else why it cannot be read: it cannot be opened, it is not a
// regular file (a device or a pipe could give bytes without end), or a line
// or the whole is beyond its limit.
std::string Prj_readLines(const std::string& path, std::vector<std::string>& lines);

}  // namespace zarn
