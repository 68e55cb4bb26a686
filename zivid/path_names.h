// The names a path is made of, split at its slashes: the one rule of every
// layer that walks or rebuilds a path name by name (the claim of a build's
// directories, the paths of the model-side programs, the GUI's file selection).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// The names of `path` in order, empty ones dropped: "/usr//src/" and
// "usr/src" are {"usr", "src"}; "/" and "" have none. "." and ".." are
// names like any other: what they mean is the caller's to decide.
[[nodiscard]] std::vector<std::string> pathNames(std::string_view path);

}  // namespace zarn
