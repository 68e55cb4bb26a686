// The line rule of project lists.
#include "stage/project_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "zivid/rnexec/unique_fd.h"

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

std::string Prj_lineRefusal(std::size_t lineLength, std::size_t lineNumber, std::size_t total) {
    if (lineLength > kPrjLineLimit) {
        return "line " + std::to_string(lineNumber) + " is longer than " + std::to_string(kPrjLineLimit) +
               " characters";
    }
    if (total > kPrjSizeLimit) return "it is larger than " + std::to_string(kPrjSizeLimit) + " bytes";
    return "";
}

std::string Prj_readLines(const std::string& path, std::vector<std::string>& lines) {
    // Opened without blocking, so that a pipe with no writer cannot hold the
    // reader before the file's kind is known.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::strerror(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    lines.clear();
    std::string line;
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
        // The bounds are checked once for each piece of a line the buffer
        // holds: a piece adds at most the buffer's size before its check.
        std::string_view rest(buffer, static_cast<std::size_t>(n));
        for (;;) {
            const std::size_t end = rest.find('\n');
            line.append(rest.substr(0, end));
            if (std::string refusal = Prj_lineRefusal(line.size(), lines.size() + 1, total); !refusal.empty())
                return refusal;
            if (end == std::string_view::npos) break;
            lines.push_back(std::move(line));
            line.clear();
            rest.remove_prefix(end + 1);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return "";
}

}  // namespace zarn
