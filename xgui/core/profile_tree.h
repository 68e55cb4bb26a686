// The GUI's own copy of the profile database tree, read whole through the
// profile reader, a profile path resolved to one of its nodes, and the
// version line of a profile read through the file layer. No X here: the
// browser dialog over it lives in shell/profiles.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::xgui {

// What the browser may do with a node.
enum class ProfileKind { Unavailable = -1, Group = 0, Profile = 1 };

struct ProfileNode {
    std::string name;     // one path component; the root's is the database file's path
    std::string comment;  // the entry's second text line
    ProfileKind kind = ProfileKind::Group;
    std::vector<ProfileNode> children;  // in the database's order; never grown once filled
    ProfileNode* parent = nullptr;      // none for the root
};

// The current tree: the root, owned, and the node the last resolution found.
struct ProfileTree {
    std::unique_ptr<ProfileNode> root;
    ProfileNode* current = nullptr;
};

// Reads the tree database at the start of `path` into `tree` (replacing what
// it held) and returns the node the rest of the path names, or the root when
// the path is the database file itself. None on failure, with the profile
// reader's error set: 1 out of memory, 5 no file can be opened, 14 a name of
// the path is not in the tree, or the reader's own code for a damaged or
// empty database. A path that names a plain file (no tree database) gives
// none with the error cleared. The reader's own state is set aside and put
// back, so a profile handle open elsewhere is left alone.
ProfileNode* FunStd_open_tree(ProfileTree& tree, std::string_view path);
void FunStd_close_tree(ProfileTree& tree);

// The names from the root down to `node` joined by "/": a whole profile path.
std::string Profile_Path(const ProfileNode& node);

// Results of Get_Profile_Version.
inline constexpr int kVersionRead = 0;
inline constexpr int kVersionNoMemory = -1;
inline constexpr int kVersionCannotOpen = -2;
inline constexpr int kVersionOpenFailed = -4;
inline constexpr int kVersionMissing = -5;

// Reads the profile at `path` (a tree database path with its entry names, or
// a plain profile file) through the file layer and gives the text after its
// "$VERSION" word and the blanks and tabs behind it.
int Get_Profile_Version(std::string_view path, std::string& version);

// The text of Set_Profile's message for a failed version read.
const char* versionFailureText(int result);

}  // namespace zarn::xgui
