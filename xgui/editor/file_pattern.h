// File-name patterns and directory paths of the multiple file selection:
// shell-style matching with "*", "?" and character classes, and a directory
// held as its list of components. No X here, so the rules are tested alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn::xgui {

// True when name matches pattern, byte by byte and case-sensitively: "*" any
// run, "?" any one byte, "[...]" a class ("!" or "^" first negates it, a-z a
// range, "]" directly after the closing "]" is a member); anything else is
// itself. An empty pattern matches only an empty name.
[[nodiscard]] bool Match_Pattern(std::string_view name, std::string_view pattern);

// "/usr/src" is {"usr", "src"}; empty components are dropped, so "/" and ""
// are the root, the empty list.
[[nodiscard]] std::vector<std::string> Split_Path(std::string_view text);
// "/" before every component: {"a", "b"} is "/a/b"; the root is "".
[[nodiscard]] std::string Join_Path(const std::vector<std::string>& components);

}  // namespace zarn::xgui
