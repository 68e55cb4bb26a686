// Path: a file name split into drive, directory, file name and extension
// beside the merged text. The programs build database, report and output
// names with it, make paths absolute or relative and simplify "..".
#pragma once

#include "base/str.h"

namespace zarn {

// Components selected by Path_merge_comp.
enum PathComponent : int {
    PathDrive = 1,
    PathDir = 2,
    PathFile = 4,
    PathExt = 8,
    PathAll = 15,
};

struct Path : Obj {
    Str drive;  // "c:" or empty
    Str dir;    // up to and including the last '/', or empty
    Str file;   // the name without its extension
    Str ext;    // from the last '.', or empty
    Str path;   // whatever the last merge produced

    Path();
};

int Path_check(const Obj* record);
Path* Path_new();
Path* Path_new_s(const char* text);
Path* Path_new_ddfe(const char* drive, const char* dir, const char* file, const char* ext);
Path* Path_new_ddfe_S(const Str* drive, const Str* dir, const Str* file, const Str* ext);
Path* Path_new_P(const Path* source);
void Path_del(Path* path);
Path* Path_as_P(Path* dest, const Path* source);
Path* Path_as_s(Path* path, const char* text);
Path* Path_as_S(Path* path, const Str* text);
Path* Path_clean(Path* path);

const char* Path_merge_comp(Path* path, int flags);
const char* Path_merge(Path* path);
const char* Path_s(Path* path);
const char* Path_path(Path* path);
const char* Path_extdir(Path* path);
const char* Path_extfile(Path* path);
const char* Path_merge_ddfe(Path* path, const char* drive, const char* dir, const char* file, const char* ext);
int Path_split(Path* path);
int Path_split_s(Path* path, const char* text);

int Path_isRelative(const Path* path);
Path* Path_insdir(Path* path, const char* head);
Path* Path_insdirIfRelative(Path* path, const char* head);
Path* Path_addir(Path* path, const char* tail);
const char* Path_simple(Path* path);
int Path_betweenDirs(Path* path, const char* from, const char* to);
const char* Path_fromDir(Path* path, const char* from);
int Path_eq_P(const Path* a, const Path* b);
const char* Path_getCurDir(Path* path);
int Path_changeDir(Path* path);

}  // namespace zarn
