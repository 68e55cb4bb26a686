// The line rule of project lists.
#include "stage/project_list.h"

namespace zarn {

std::optional<std::string> Prj_lineName(std::string_view line, const std::function<bool(const std::string&)>& exists) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
    std::string name(line);
    if (exists(name)) return name;
    std::string squeezed;
    for (char c : name) {
        if (c != ' ' && c != '\t') squeezed += c;
    }
    if (squeezed != name && exists(squeezed)) return squeezed;
    return name;
}

}  // namespace zarn
