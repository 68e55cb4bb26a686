// Path texts of zarn.mak: directories end with '/', paths are made absolute
// against a directory and simplified ("." and ".." resolved) as text, without
// asking the file system, so that the Makefile names files as users wrote them.
#pragma once

#include <filesystem>
#include <string>

namespace zarn::nmaker {

inline std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// "." and ".." resolved; "" stays "", a directory keeps its final '/'.
inline std::string normalPath(const std::string& path) {
    if (path.empty()) return path;
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    return normal == "./" ? "." : normal;
}

inline std::string absoluteIn(const std::string& dir, const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return withSlash(dir) + path;
}

// The way from the directory `from` to the directory `to`, both absolute:
// "" when they are one, else a relative directory ending with '/'.
inline std::string relativeDir(const std::string& from, const std::string& to) {
    std::string way = std::filesystem::path(normalPath(withSlash(to)))
                          .lexically_relative(normalPath(withSlash(from)))
                          .string();
    if (way.empty() || way == "." || way == "./") return "";
    return withSlash(way);
}

}  // namespace zarn::nmaker
