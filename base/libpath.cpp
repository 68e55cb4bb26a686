// Paths: splitting, merging, relative and absolute directories, ".."
// simplification and the working directory.
#include "base/libpath.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/nonestdc.h"
#include "zivid/path_names.h"

namespace zarn {

namespace {

std::string text(const Str& str) { return std::string(str.buf.data()); }

// Removes ".." components with the component before each.
std::string simplifyDir(std::string dir) {
    if (dir == "./") dir.clear();
    // Each pass drops one pair, the first name followed by "..", so nested pairs take several
    // passes: "a/b/../../c/" becomes "a/../c/" and then "c/".
    while (dir.find("..") != std::string::npos) {
        std::vector<std::string> parts = pathNames(dir);
        // A leading ".." has no name before it to cancel, so "../a/" stays as it is and
        // "a/../../b/" ends as "../b/".
        if (parts.empty() || parts.front() == "..") break;
        // The leading slash has to be put back, or the absolute "/a/../b/" would come out as the
        // relative "b/".
        std::string rebuilt = !dir.empty() && dir.front() == '/' ? "/" : "";
        bool dropped = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (!dropped && i + 1 < parts.size() && parts[i + 1] == "..") {
                dropped = true;
                ++i;
                continue;
            }
            rebuilt += parts[i] + "/";
        }
        dir = rebuilt;
        if (!dropped) break;  // the two dots were part of a name
    }
    return dir;
}

}  // namespace

// Zero bytes make each part an empty C string, so buf[0] can be read before anything is assigned.
Path::Path() : Obj(PathClass) {
    drive.buf.assign(256, '\0');
    dir.buf.assign(4096, '\0');
    file.buf.assign(256, '\0');
    ext.buf.assign(256, '\0');
    path.buf.assign(4096, '\0');
}

int Path_check(const Obj* record) { return checkStamp(record, PathClass); }

Path* Path_new() { return newRecord<Path>(); }

Path* Path_new_s(const char* text) {
    if (!text) {
        internalError("s != NULL");
        return nullptr;
    }
    Path* path = Path_new();
    if (path) Path_as_s(path, text);
    return path;
}

Path* Path_new_ddfe(const char* drive, const char* dir, const char* file, const char* ext) {
    if (!(drive && dir && file && ext)) {
        internalError("drive != NULL && dir != NULL && file != NULL && ext != NULL");
        return nullptr;
    }
    Path* path = Path_new();
    if (path) Path_merge_ddfe(path, drive, dir, file, ext);
    return path;
}

Path* Path_new_ddfe_S(const Str* drive, const Str* dir, const Str* file, const Str* ext) {
    return Path_new_ddfe(Str_s(drive), Str_s(dir), Str_s(file), Str_s(ext));
}

Path* Path_new_P(const Path* source) {
    if (!Path_check(source)) return nullptr;
    Path* path = Path_new();
    if (path) Path_as_P(path, source);
    return path;
}

void Path_del(Path* path) {
    if (path && Path_check(path)) delete path;
}

Path* Path_as_P(Path* dest, const Path* source) {
    if (!Path_check(dest) || !Path_check(source)) return dest;
    Str_as(&dest->drive, &source->drive);
    Str_as(&dest->dir, &source->dir);
    Str_as(&dest->file, &source->file);
    Str_as(&dest->ext, &source->ext);
    Str_as(&dest->path, &source->path);
    return dest;
}

Path* Path_as_s(Path* path, const char* text) {
    if (!Path_check(path)) return path;
    if (!text) {
        internalError("s != NULL");
        return path;
    }
    // Splitting in a temporary record lets text point into path's own buffers, and leaves path
    // unchanged if the record cannot be made.
    Path* split = Path_new();
    if (!split) return path;
    Str_as_s(&split->path, text);
    Path_split(split);
    Path_as_P(path, split);
    Path_del(split);
    return path;
}

Path* Path_as_S(Path* path, const Str* text) { return Path_as_s(path, Str_s(text)); }

Path* Path_clean(Path* path) {
    if (!Path_check(path)) return path;
    for (Str* part : {&path->drive, &path->dir, &path->file, &path->ext, &path->path}) Str_as_s(part, "");
    return path;
}

// The returned pointer is into path->path, which the next merge overwrites; copy the text to keep
// it, as Path_fromDir does.
const char* Path_merge_comp(Path* path, int flags) {
    if (!Path_check(path)) return nullptr;
    std::string merged;
    fnmerge(&merged, flags & PathDrive ? path->drive.buf.data() : "",
            flags & PathDir ? path->dir.buf.data() : "", flags & PathFile ? path->file.buf.data() : "",
            flags & PathExt ? path->ext.buf.data() : "");
    Str_as_s(&path->path, merged.c_str());
    return path->path.buf.data();
}

const char* Path_merge(Path* path) { return Path_merge_comp(path, PathAll); }
const char* Path_s(Path* path) { return Path_merge(path); }
const char* Path_path(Path* path) { return Path_merge(path); }
const char* Path_extdir(Path* path) { return Path_merge_comp(path, PathDrive | PathDir); }
const char* Path_extfile(Path* path) { return Path_merge_comp(path, PathFile | PathExt); }

// A null argument keeps the part already there, while "" empties it.
const char* Path_merge_ddfe(Path* path, const char* drive, const char* dir, const char* file, const char* ext) {
    if (!Path_check(path)) return nullptr;
    if (drive) Str_as_s(&path->drive, drive);
    if (dir) Str_as_s(&path->dir, dir);
    if (file) Str_as_s(&path->file, file);
    if (ext) Str_as_s(&path->ext, ext);
    return Path_merge(path);
}

// Reads path->path, not the parts. After a partial merge such as Path_extdir that text lacks the
// file name, so a split then loses it.
int Path_split(Path* path) {
    if (!Path_check(path)) return 0;
    std::string drive, dir, file, ext;
    int flags = fnsplit(path->path.buf.data(), &drive, &dir, &file, &ext);
    Str_as_s(&path->drive, drive.c_str());
    Str_as_s(&path->dir, dir.c_str());
    Str_as_s(&path->file, file.c_str());
    Str_as_s(&path->ext, ext.c_str());
    return flags;
}

int Path_split_s(Path* path, const char* text) {
    Path_as_s(path, text);
    // Path_as_s has split the text already; this second split is for the flags.
    return Path_split(path);
}

int Path_isRelative(const Path* path) {
    if (!Path_check(path)) return 0;
    // A bare file name has an empty directory and so is relative; a drive makes no difference.
    return path->dir.buf[0] != '/' ? 1 : 0;
}

Path* Path_insdir(Path* path, const char* head) {
    if (!Path_check(path)) return path;
    if (!head) {
        internalError("head != NULL");
        return path;
    }
    std::string h(head);
    // An empty head would otherwise reach the last branch below and turn the relative "lib/" into
    // "/lib/".
    if (h.empty()) return path;
    std::string dir = text(path->dir);
    bool headEnds = h.back() == '/';
    bool dirBegins = !dir.empty() && dir.front() == '/';
    std::string joined;
    // Exactly one slash ends up at the joint: "/usr/" with "/lib/" and "/usr" with "lib/" both
    // give "/usr/lib/". Only dir changes; path->path is stale until the next merge.
    if (headEnds && dirBegins) joined = h + dir.substr(1);
    else if (headEnds || dirBegins) joined = h + dir;
    else joined = h + "/" + dir;
    Str_as_s(&path->dir, joined.c_str());
    return path;
}

Path* Path_insdirIfRelative(Path* path, const char* head) {
    if (!Path_check(path)) return path;
    if (!head) {
        internalError("head != NULL");
        return path;
    }
    return Path_isRelative(path) ? Path_insdir(path, head) : path;
}

Path* Path_addir(Path* path, const char* tail) {
    if (!Path_check(path)) return path;
    if (!tail) {
        internalError("tail != NULL");
        return path;
    }
    std::string merged;
    fnmerge(&merged, nullptr, path->dir.buf.data(), tail, nullptr);
    Str_as_s(&path->dir, merged.c_str());
    return path;
}

const char* Path_simple(Path* path) {
    if (!Path_check(path)) return nullptr;
    Str_as_s(&path->dir, simplifyDir(text(path->dir)).c_str());
    return Path_merge(path);
}

// Returns 0 on success and 1 on failure. A failure leaves path as it was; a success leaves only a
// relative directory in it, with drive, file and extension emptied.
int Path_betweenDirs(Path* path, const char* from, const char* to) {
    if (!Path_check(path)) return 1;
    if (!(from && to)) {
        internalError("from && to");
        return 1;
    }
    Path* fp = Path_new_s(from);
    Path* tp = Path_new_s(to);
    if (!fp || !tp) {
        Path_del(fp);
        Path_del(tp);
        return 1;
    }
    int result = 0;
    if (!(!Path_isRelative(fp) && !Path_isRelative(tp))) {
        internalError("!Path_isRelative(fp) && !Path_isRelative(tp)");
        result = 1;
    } else if (text(fp->drive) != text(tp->drive)) {
        result = 1;
    } else {
        // File and extension are included and a final slash is added below, so a directory given
        // as "/a/b" is compared as "/a/b/".
        std::string f = Path_merge_comp(fp, PathDir | PathFile | PathExt);
        std::string t = Path_merge_comp(tp, PathDir | PathFile | PathExt);
        if (!f.empty() && f.back() != '/') f += '/';
        if (!t.empty() && t.back() != '/') t += '/';
        std::size_t n = 0;
        while (n < f.size() && n < t.size() && f[n] == t[n]) ++n;
        // The match is by characters, so it is cut back to just after the last common slash. For
        // "/a/bc/" and "/a/bd/" four characters agree, the slash is found at 2 and n becomes 3,
        // leaving "bc/" and "bd/".
        std::size_t slash = f.rfind('/', n == 0 ? 0 : n - 1);
        n = n == 0 || slash == std::string::npos ? 0 : slash + 1;
        Path_clean(path);
        std::string restFrom = f.substr(n);
        std::string restTo = t.substr(n);
        if (restFrom.empty()) {
            Str_as_s(&path->dir, restTo.c_str());
        } else {
            if (!restTo.empty()) Str_as_s(&path->dir, restTo.c_str());
            // One ".." goes in front for each directory left in from: "bc/" and "bd/" give
            // "../bd/". With nothing left of to, dir starts empty and becomes "../".
            for (std::size_t up = pathNames(restFrom).size(); up > 0; --up) Path_insdir(path, "..");
        }
        Path_merge(path);
    }
    Path_del(fp);
    Path_del(tp);
    return result;
}

const char* Path_fromDir(Path* path, const char* from) {
    if (!Path_check(path)) return nullptr;
    if (!from) {
        internalError("from != NULL");
        return nullptr;
    }
    // These are copies because Path_betweenDirs empties the Path on success; file and extension
    // are put back afterwards. With from "/a/c", "/a/b/x.txt" becomes "../b/x.txt". On failure the
    // full name is returned, so the result alone does not show it.
    std::string to = Path_extdir(path);
    std::string file = text(path->file);
    std::string ext = text(path->ext);
    if (Path_betweenDirs(path, from, to.c_str()) == 0) {
        Str_as_s(&path->file, file.c_str());
        Str_as_s(&path->ext, ext.c_str());
    }
    return Path_merge(path);
}

int Path_eq_P(const Path* a, const Path* b) {
    if (!a && !b) return 1;
    if (!a || !b) return 0;
    // Path_simple changes its argument, so it works on copies. Only text is compared, without
    // asking the file system: "a/../b.c" equals "b.c".
    Path* x = Path_new_P(a);
    Path* y = Path_new_P(b);
    int equal = x && y && std::string(Path_simple(x)) == Path_simple(y) ? 1 : 0;
    Path_del(x);
    Path_del(y);
    return equal;
}

const char* Path_getCurDir(Path* path) {
    if (!Path_check(path)) return nullptr;
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the name did not fit, so the buffer is doubled and the call repeated; other
        // errors leave the parts of path unchanged.
        if (errno != ERANGE) {
            berror(ErrSystem, "getcwd");
            return Path_merge(path);
        }
        buffer.resize(buffer.size() * 2);
    }
    // Except for the root, getcwd gives no final slash, so the split puts the last name in file:
    // "/home/work" gives dir "/home/" and file "work".
    Path_as_s(path, buffer.data());
    return Path_merge(path);
}

int Path_changeDir(Path* path) {
    if (!Path_check(path)) return 0;
    // Only dir is used, and an empty one makes chdir fail. Success changes how the whole process
    // resolves relative names.
    if (chdir(path->dir.buf.data()) != 0) {
        berror(ErrSystem, Path_merge(path));
        return 0;
    }
    return 1;
}

}  // namespace zarn
