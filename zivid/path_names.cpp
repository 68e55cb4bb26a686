// Splitting a path into its names, for every layer above the file layer.
#include "zivid/path_names.h"

namespace zarn {

std::vector<std::string> pathNames(std::string_view path) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t slash = path.find('/', from);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > from) names.emplace_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

}  // namespace zarn
