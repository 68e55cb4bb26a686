// One rule for the lines of a project list (.prj), shared by the driver, which
// reads the user's lists and writes project.prj, and by zarn.san, which reads
// them: which lines are comments, and how blanks around and inside a name count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// The source name that one line of a project list holds, or nothing for an
// empty, blank or comment line (first non-blank character ';' or '#'). A CR
// before the line end, and blanks and tabs around the name, are no part of
// it; blanks inside it are, so that paths with blanks stay whole. A list
// written for readers that dropped every blank may name "sub dir/a.f" for
// subdir/a.f: when the name as written does not exist and that squeezed form
// does (`exists` decides), the squeezed form is the name.
std::optional<std::string> Prj_lineName(std::string_view line, const std::function<bool(const std::string&)>& exists);

}  // namespace zarn
