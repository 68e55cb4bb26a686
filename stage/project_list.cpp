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

std::string Prj_readLines(const std::string& path, std::vector<std::string>& lines) {
    // A list is named by the user, who may keep it anywhere and link to it;
    // it is still never read from a pipe or a device, and never read whole
    // when it is no list.
    const TrustedFile file = readTrustedFile(path, kPathListRules);
    if (!file) return file.why();
    lines = splitLines(file.text);
    return "";
}

}  // namespace zarn
