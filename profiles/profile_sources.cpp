// Reads the profile manifest and the entry texts it names into the tree that
// the fun.std writer lays out.

#include "profiles/profile_sources.h"

#include <fstream>
#include <sstream>

namespace zarn {

namespace {

// Strips blanks, tabs and the carriage return that getline leaves on a CRLF line. A string of
// nothing else gives "".
std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Splits on whitespace, so neither a path nor a text file name in the manifest can contain a
// blank.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The node at `path` below `top`, or null.  Paths are short; a walk per
// lookup keeps the tree free of parent links.
FunStdItem* findNode(std::vector<FunStdItem>& top, const std::string& path) {
    std::vector<FunStdItem>* level = &top;
    FunStdItem* found = nullptr;
    std::size_t begin = 0;
    // Each pass resolves one component. For "a/b" begin goes 0, 2, 4 and the loop ends as 4 passes
    // the size 3. A component that matches nothing, an empty one included, ends the walk with
    // null.
    while (begin <= path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(begin, end - begin);
        found = nullptr;
        for (auto& item : *level)
            if (item.name == name) found = &item;
        if (!found) return nullptr;
        level = &found->children;
        begin = end + 1;
    }
    return found;
}

// Binary mode keeps the bytes as they stand. An empty file counts as read and gives an empty text.
bool readText(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return !in.bad();
}

}  // namespace

// Builds the tree in one pass, so a group's line must come before the lines of the nodes below it,
// and siblings keep their manifest order.
ProfileManifest ProfileManifest_read(const std::filesystem::path& manifest,
                                     const std::filesystem::path& partsDir) {
    ProfileManifest result;
    std::ifstream in(manifest);
    if (!in) {
        result.error = manifest.string() + ": cannot be read";
        return result;
    }
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Clears what was gathered so far, so a failed read hands back the error without a partial
        // tree.
        auto fail = [&](const std::string& what) {
            result.error = manifest.string() + ":" + std::to_string(lineNo) + ": " + what;
            result.tree.clear();
            result.profiles.clear();
            return result;
        };
        std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        // Only the first '|' separates: in "group a | x | y" the comment is "x | y".
        auto bar = content.find('|');
        if (bar == std::string::npos) return fail("no '|' before the comment");
        std::vector<std::string> fields = words(content.substr(0, bar));
        std::string comment = trim(content.substr(bar + 1));

        bool isProfile = !fields.empty() && fields[0] == "profile";
        bool isGroup = !fields.empty() && fields[0] == "group";
        if (!isProfile && !isGroup) return fail("a line must start with 'group' or 'profile'");
        if (isGroup && fields.size() != 2) return fail("'group' takes one path");
        if (isProfile && fields.size() < 4)
            return fail("'profile' takes a path, a tools set and at least one text file");

        const std::string& path = fields[1];
        // Rules out empty path components, which would become nodes without a name that the writer
        // refuses.
        if (path.empty() || path.front() == '/' || path.back() == '/' ||
            path.find("//") != std::string::npos)
            return fail("bad path \"" + path + "\"");
        if (findNode(result.tree, path)) return fail("\"" + path + "\" appears twice");

        std::vector<FunStdItem>* siblings = &result.tree;
        auto slash = path.rfind('/');
        if (slash != std::string::npos) {
            // The pointer leads into the tree's vectors and holds only until one of them grows, so
            // it is looked up afresh for each line and the push_back comes last.
            FunStdItem* parent = findNode(result.tree, path.substr(0, slash));
            if (!parent || parent->kind != kFunStdDirectory)
                return fail("no group \"" + path.substr(0, slash) + "\" above \"" + path + "\"");
            siblings = &parent->children;
        }

        // The kind starts as a directory, so a group needs no further setting.
        FunStdItem item;
        item.name = slash == std::string::npos ? path : path.substr(slash + 1);
        item.comment = comment;
        if (isProfile) {
            ProfileSource source;
            source.path = path;
            source.tools = fields[2];
            source.comment = comment;
            source.parts.assign(fields.begin() + 3, fields.end());
            for (const auto& part : source.parts) {
                std::string text;
                if (!readText(partsDir / part, text))
                    return fail("text file " + (partsDir / part).string() + " cannot be read");
                // Keeps the last line of one part from running into the first of the next: "a" and
                // "b\n" join as "a\nb\n". An empty part adds nothing.
                if (!text.empty() && text.back() != '\n') text += '\n';
                source.text += text;
            }
            item.kind = kFunStdProfile;
            item.text = source.text;
            // Moves the source away, so its text must already be copied into the item.
            result.profiles.push_back(std::move(source));
        }
        siblings->push_back(std::move(item));
    }
    // Reached when the manifest holds only blank and '#' lines.
    if (result.tree.empty()) result.error = manifest.string() + ": no profile tree";
    return result;
}

}  // namespace zarn
