// DOS-style file-name helpers and string routines for the platform.
#include "base/nonestdc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/berror.h"

namespace zarn {

int fnsplit(const char* path, std::string* drive, std::string* dir, std::string* name,
            std::string* ext) {
    if (!path || !drive || !dir || !name || !ext) {
        internalError("Fals");
        return 0;
    }
    std::string_view rest(path);
    int flags = 0;
    drive->clear();
    dir->clear();
    name->clear();
    ext->clear();
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        drive->assign(rest.substr(0, 2));
        rest.remove_prefix(2);
        flags |= FnDrive;
    }
    std::size_t slash = rest.rfind('/');
    std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    dir->assign(rest.substr(0, nameStart));
    std::string_view file = rest.substr(nameStart);
    // The last '.' of the rest counts only when no '/' follows it, that is
    // when it lies inside the last component.
    std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        ext->assign(file.substr(dot));
        file = file.substr(0, dot);
    }
    name->assign(file);
    if (!dir->empty()) flags |= FnDirectory;
    if (!name->empty()) flags |= FnFilename;
    if (name->find_first_of("?*") != std::string::npos) flags |= FnWildcards;
    if (!ext->empty()) flags |= FnExtension;
    return flags;
}

void fnmerge(std::string* path, const char* drive, const char* dir, const char* name,
             const char* ext) {
    if (!path) {
        internalError("path != NULL");
        return;
    }
    std::string merged;
    if (drive) merged += drive;
    if (dir) merged += dir;
    if (!merged.empty() && merged.back() != '/') merged += '/';
    if (name) merged += name;
    if (ext) merged += ext;
    *path = std::move(merged);
}

char* strupr(char* text) {
    if (!text) return nullptr;
    for (char* c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return text;
}

// Negated through unsigned arithmetic: the most negative long has no
// positive counterpart and comes back unchanged instead of overflowing.
long abs_l(long value) {
    return value < 0 ? static_cast<long>(0UL - static_cast<unsigned long>(value)) : value;
}

int memeq(const void* a, const void* b, std::size_t count) {
    return count == 0 || std::memcmp(a, b, count) == 0 ? 1 : 0;
}

}  // namespace zarn
