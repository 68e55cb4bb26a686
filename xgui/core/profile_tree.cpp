// The GUI's copy of the profile tree. The database is read whole when a
// path is resolved, so the browser walks plain records and never goes back
// to the file; the profile reader's own state is set aside meanwhile, since
// the reader keeps one database at a time for the whole process.
#include "xgui/core/profile_tree.h"

#include <cstdio>
#include <new>
#include <utility>

#include "zivid/funstd.h"
#include "zivid/nfile.h"

namespace zarn::xgui {
namespace {

// Sets the profile reader's state aside for the life of the object and puts
// it back afterwards; what the borrowed reader loaded is freed with it.
class BorrowedReader {
public:
    BorrowedReader() { std::swap(saved_, funstd_reader()); }
    ~BorrowedReader() { std::swap(saved_, funstd_reader()); }
    BorrowedReader(const BorrowedReader&) = delete;
    BorrowedReader& operator=(const BorrowedReader&) = delete;

private:
    FunStdReader saved_;
};

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

ProfileKind kindOf(const FunStdNode& entry) {
    switch (entry.kind()) {
        case 0: return ProfileKind::Group;
        case 3: return ProfileKind::Unavailable;
        default: return ProfileKind::Profile;
    }
}

// Frees a tree level by level, so that a deep tree cannot exhaust the stack.
void freeTree(std::unique_ptr<ProfileNode>& root) {
    if (!root) return;
    std::vector<std::vector<ProfileNode>> pending;
    pending.push_back(std::move(root->children));
    root.reset();
    while (!pending.empty()) {
        std::vector<ProfileNode> level = std::move(pending.back());
        pending.pop_back();
        for (ProfileNode& node : level)
            if (!node.children.empty()) pending.push_back(std::move(node.children));
    }
}

// Copies the whole database below `root` from the reader; false when a level
// cannot be read (the reader has said why). Depth first with an explicit
// stack: a damaged file may nest groups very deep.
bool loadTree(ProfileNode& root) {
    struct Pending {
        ProfileNode* node;
        FunStdNode* entry;  // none for the root: the top level
    };
    std::vector<Pending> stack{{&root, nullptr}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        FunStdNode* first = FunStd_get_next_list(at.entry);
        if (first == nullptr || funstd_errno != 0) return false;
        std::size_t count = 0;
        for (FunStdNode* e = first; e != nullptr; e = e->next.get()) ++count;
        // Reserved whole: a child's place never moves, so the parent
        // pointers below it stay good.
        at.node->children.reserve(count);
        for (FunStdNode* e = first; e != nullptr; e = e->next.get()) {
            ProfileNode& child = at.node->children.emplace_back();
            child.name = e->name;
            child.comment = e->text;
            child.kind = kindOf(*e);
            child.parent = at.node;
        }
        // Groups go on the stack last to first, so the first is read first.
        std::vector<Pending> groups;
        std::size_t index = 0;
        for (FunStdNode* e = first; e != nullptr; e = e->next.get(), ++index)
            if (at.node->children[index].kind == ProfileKind::Group) groups.push_back({&at.node->children[index], e});
        stack.insert(stack.end(), groups.rbegin(), groups.rend());
    }
    return true;
}

// The node `rest` names below root: components joined by "/", each the exact
// name of a child of the one before.
ProfileNode* walk(ProfileNode& root, std::string_view rest) {
    ProfileNode* node = &root;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (node->kind != ProfileKind::Group) return nullptr;
        ProfileNode* found = nullptr;
        for (ProfileNode& child : node->children) {
            if (child.name == component) {
                found = &child;
                break;
            }
        }
        if (found == nullptr) return nullptr;
        node = found;
        if (slash == std::string_view::npos) return node;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace

ProfileNode* FunStd_open_tree(ProfileTree& tree, std::string_view path) {
    funstd_errno = 0;
    const std::string whole(path);
    try {
        // The stages' way to the database file: a pipe or a device at the
        // profile's name is refused, never waited on.
        std::string file;
        File stream(FunStd_open_file(whole, file));
        if (!stream) return nullptr;
        std::FILE* raw = stream.release();
        const int type = FunStd_ftype(raw, file);  // may put a converted file's stream in its place
        stream.reset(raw);
        const bool wholePath = file.size() == whole.size();
        if (type != '5') {
            if (wholePath)
                funstd_errno = 0;  // a plain profile file: no tree, and nothing wrong
            else if (funstd_errno == 0)
                FunStd_error(5, whole);
            return nullptr;
        }

        FunStd_close_tree(tree);
        BorrowedReader borrowed;
        FunStdReader& reader = funstd_reader();
        reader.funstd_file = stream.get();
        reader.funstd_type = type;
        reader.file_path = file;
        auto root = std::make_unique<ProfileNode>();
        root->name = file;
        const bool loaded = loadTree(*root);
        reader.funstd_file = nullptr;
        if (!loaded) {
            freeTree(root);
            return nullptr;
        }
        ProfileNode* node = root.get();
        if (!wholePath) {
            // What follows the file and the "/" behind it names the node.
            node = walk(*root, std::string_view(whole).substr(file.size() + 1));
            if (node == nullptr) {
                FunStd_error(14, whole);
                freeTree(root);
                return nullptr;
            }
        }
        tree.root = std::move(root);
        tree.current = node;
        return node;
    } catch (const std::bad_alloc&) {
        FunStd_close_tree(tree);
        FunStd_error(1, "FunStd_open_tree");
        return nullptr;
    }
}

void FunStd_close_tree(ProfileTree& tree) {
    tree.current = nullptr;
    freeTree(tree.root);
}

std::string Profile_Path(const ProfileNode& node) {
    std::vector<const std::string*> names;
    for (const ProfileNode* n = &node; n != nullptr; n = n->parent) names.push_back(&n->name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

int Get_Profile_Version(std::string_view path, std::string& version) {
    version.clear();
    BorrowedReader borrowed;
    NFILE* file = nfopen(path, "rc");
    if (file == nullptr) {
        switch (nfile_errno) {
            case nfcode::no_memory: return kVersionNoMemory;
            case nfcode::open_failed: return kVersionCannotOpen;
            default: return kVersionOpenFailed;
        }
    }
    int result = kVersionMissing;
    char line[256];
    while (nfgets(line, sizeof line, file) != nullptr) {
        const std::string_view text(line);
        if (!text.starts_with("$VERSION")) continue;
        std::string_view rest = text.substr(8);
        const std::size_t start = rest.find_first_not_of(" \t");
        rest = start == std::string_view::npos ? std::string_view() : rest.substr(start);
        if (rest.ends_with('\n')) rest.remove_suffix(1);
        version.assign(rest);
        result = kVersionRead;
        break;
    }
    (void)nfclose(file);
    FunStd_free_all_tree();
    return result;
}

const char* versionFailureText(int result) {
    switch (result) {
        case kVersionMissing: return "Can't determine version of profile";
        case kVersionCannotOpen: return "Can't open requested profile";
        case kVersionNoMemory: return "Out of memory";
        default: return "Internal error";
    }
}

}  // namespace zarn::xgui
