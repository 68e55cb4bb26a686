// Project lists (.prj) of zarn.mak: the files of each target with their
// destinations, flags and commands, and the include scan that makes each
// object depend on the include files it reads, transitively.
#include <algorithm>
#include <filesystem>

#include "base/berror.h"
#include "base/text_stream.h"
#include "nmaker/nmaker.h"
#include "nmaker/paths.h"

namespace zarn::nmaker {

namespace {

namespace fs = std::filesystem;

// The extension of a file name: from its last '.' when no '/' follows.
std::string extensionOf(const std::string& name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
    return name.substr(dot);
}

std::string fileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

enum class Kind { before, after, instead };

// The kind of a command group from its "@begin" line.
Kind groupKind(const std::string& line) {
    std::size_t start = line.find_first_not_of(" \t");
    std::string text = start == std::string::npos ? "" : line.substr(start);
    if (text.find('-') != std::string::npos || text.find("before") != std::string::npos) return Kind::before;
    if (text.find('+') != std::string::npos || text.find("after") != std::string::npos) return Kind::after;
    return Kind::instead;
}

std::vector<std::string>& commandList(File& file, Kind kind) {
    return kind == Kind::before ? file.commandsBefore : kind == Kind::after ? file.commandsAfter : file.commandsInstead;
}
std::vector<std::string>& commandList(NmProject& project, Kind kind) {
    return kind == Kind::before ? project.commandsBefore
                                : kind == Kind::after ? project.commandsAfter : project.commandsInstead;
}

bool commandKind(char c, Kind* kind) {
    switch (c) {
        case '-': *kind = Kind::before; return true;
        case '+': *kind = Kind::after; return true;
        case '=': *kind = Kind::instead; return true;
        default: return false;
    }
}

// Lines of a group up to its end line; false when the file ends first.
bool readGroup(TextStream& in, long& number, const char* endMark, std::vector<std::string>& into) {
    std::string line;
    while (in.readLine(line)) {
        ++number;
        if (line.starts_with(endMark)) return true;
        into.push_back(line);
    }
    return false;
}

// The include chain as one information message, ending with the missing name.
void reportChain(const std::vector<Trace>& traces, const std::string& missing) {
    std::string text;
    for (std::size_t i = 0; i < traces.size(); ++i) {
        text += i == 0 ? "\nFile included from" : "              from";
        text += " " + traces[i].file + ":" + std::to_string(traces[i].line) + (i + 1 < traces.size() ? "," : ":") +
                "\n";
    }
    text += missing + ": no such file\n";
    berror(NmInformation, text.c_str());
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Finds an include file along the compiler's directories and then beside the
// file that includes it. A directory that does not exist is passed over: a
// missing -I directory has had its one warning when it was set up.
bool findInclude(const Nmaker& nm, const Compiler& compiler, File& inc, const std::vector<Trace>& traces) {
    struct Place {
        std::string dir;
        std::string written;
    };
    std::vector<Place> places;
    for (std::size_t i = 0; i < compiler.incDirs.size(); ++i)
        if (!compiler.incDirMissing[i]) places.push_back({compiler.incDirs[i], compiler.oriIncDirs[i]});
    if (!traces.empty()) {
        std::string dir = directoryOf(traces.back().file);
        places.push_back({dir, relativeDir(nm.env.defaultPath, dir)});
    }
    const std::string incDir = directoryOf(inc.name);
    const std::string incFile = fileNameOf(inc.name);
    for (Place place : places) {
        if (!incDir.empty() && incDir.front() == '/') {
            place.dir = place.written = incDir;
        } else if (!incDir.empty()) {
            place.dir = withSlash(place.dir) + incDir;
            place.written = place.written.empty() ? incDir : withSlash(place.written) + incDir;
        }
        if (!isDirectory(place.dir)) continue;
        // One look-up of the name instead of a listing of the directory per
        // include: projects with many includes and large directories stay fast.
        if (!exists(withSlash(place.dir) + incFile)) continue;
        inc.path = normalPath(withSlash(place.dir) + incFile);
        inc.oriPath = normalPath(place.written.empty() ? incFile : withSlash(place.written) + incFile);
        return true;
    }
    reportChain(traces, inc.name);
    return false;
}

File* incFileNamed(Compiler& compiler, const std::string& name) {
    for (const auto& f : compiler.incFiles)
        if (f->name == name) return f.get();
    return nullptr;
}

// Reads one file for its include lines. An include seen before (by name) is
// linked at once; a new one is searched, kept by the compiler and read in
// turn, so that each include file is searched and read once.
void scanLines(Nmaker& nm, Compiler& compiler, File& file, std::vector<Trace>& traces) {
    TextStream in(file.path, "r", true);
    if (!in.isOpen()) {
        reportChain(traces, file.path);
        return;
    }
    std::string line;
    std::string name;
    for (long number = 1; in.readLine(line); ++number) {
        if (!isIncludeLine(compiler, line, &name) || name.empty()) continue;
        if (File* known = incFileNamed(compiler, name)) {
            if (std::find(file.incFiles.begin(), file.incFiles.end(), known) == file.incFiles.end())
                file.incFiles.push_back(known);
            continue;
        }
        auto inc = std::make_unique<File>();
        inc->type = FileType_inc;
        inc->name = name;
        traces.push_back({file.path, number});
        if (findInclude(nm, compiler, *inc, traces)) {
            File* found = inc.get();
            compiler.incFiles.push_back(std::move(inc));
            file.incFiles.push_back(found);
            if (nm.settings.includeDeps) scanLines(nm, compiler, *found, traces);
        }
        traces.pop_back();
    }
}

}  // namespace

void addProject(Nmaker& nm, const std::string& argument) {
    std::string path = argument;
    if (extensionOf(path) != ".prj") path += ".prj";
    path = normalPath(absoluteIn(nm.settings.currentDir, path));
    auto project = std::make_unique<NmProject>();
    project->path = path;
    const std::string file = fileNameOf(path);
    project->target = file.substr(0, file.size() - 4);
    // The directory relative to the Makefile's is set when the project is
    // read, once every option (a -p in Makefile.cfg too) is known.
    nm.env.projects.push_back(std::move(project));
}

void findProjects(Nmaker& nm) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(nm.env.defaultPath, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 4 && extensionOf(name) == ".prj") names.push_back(name);
    }
    if (error) {
        errno = error.value();
        berror(ErrSystem, nm.env.defaultPath.c_str());
    }
    // The listing order of a directory differs between file systems; the
    // targets come in name order so that the Makefile is the same each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto project = std::make_unique<NmProject>();
        project->path = nm.env.defaultPath + name;
        project->target = name.substr(0, name.size() - 4);
        nm.env.projects.push_back(std::move(project));
    }
}

bool isIncludeLine(const Compiler& compiler, const std::string& line, std::string* name) {
    std::vector<std::string> words = wordsOf(line);
    std::size_t nameWord = 0;
    if (compiler.srcType == SrcType_F) {
        if (words.size() < 2) return false;
        std::string first = words[0];
        std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
        if (first != "include" || (words[1][0] != '\'' && words[1][0] != '"')) return false;
        nameWord = 1;
    } else {
        if (words.empty() || words[0][0] != '#') return false;
        nameWord = 1;
        if (words[0] != "#include") {
            if (words.size() < 2 || words[1] != "include") return false;
            nameWord = 2;
        }
        if (words.size() <= nameWord || words[nameWord][0] != '"') return false;
    }
    if (name) {
        const std::string& word = words[nameWord];
        std::size_t end = word.find_first_of(" \t'\"", 1);
        *name = word.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return true;
}

void scanIncludes(Nmaker& nm, Compiler& compiler, File& file, std::vector<Trace>& traces) {
    if (incFileNamed(compiler, file.name)) return;
    scanLines(nm, compiler, file, traces);
}

void readProject(Nmaker& nm, NmProject& project) {
    TextStream in(project.path, "r");
    if (!in.isOpen()) return;
    const std::string projectDir = directoryOf(project.path);
    project.dir = relativeDir(nm.env.defaultPath, projectDir);
    File* current = nullptr;
    std::unique_ptr<File> dropped;  // a repeated file: its commands go nowhere
    std::string line;
    for (long number = 1; in.readLine(line); ++number) {
        if (line.starts_with("\t@")) {
            if (!current) {
                berror(NmNoFileForCommand, project.path.c_str(), number, line.c_str());
                continue;
            }
            const std::string text = line.substr(2);
            Kind kind;
            if (text.starts_with("begin")) {
                if (!readGroup(in, number, "\t@end", commandList(*current, groupKind(text))))
                    berror(NmNoEnd, project.path.c_str(), number);
            } else if (!text.empty() && commandKind(text[0], &kind)) {
                commandList(*current, kind).push_back(text.substr(1));
            } else {
                berror(NmIllegalCommand, project.path.c_str(), number, line.c_str());
            }
            continue;
        }
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string text = line.substr(start);
        if (text[0] == '@') {
            Kind kind;
            if (text.size() >= 2 && commandKind(text[1], &kind)) {
                commandList(project, kind).push_back(text.substr(2));
            } else if (text.starts_with("@begin")) {
                if (!readGroup(in, number, "@end", commandList(project, groupKind(text))))
                    berror(NmNoEnd, project.path.c_str(), number);
            } else if (text == "@standalone" || text == "@@standalone") {
                project.standalone = true;
            } else {
                berror(NmIllegalCommand, project.path.c_str(), number, text.c_str());
            }
            continue;
        }

        std::vector<std::string> words = wordsOf(text);
        auto file = std::make_unique<File>();
        const std::string& written = words[0];
        const std::string ext = extensionOf(written);
        file->prj = &project;
        file->path = normalPath(absoluteIn(projectDir, written));
        file->oriPath = normalPath(written.front() == '/' ? written : project.dir + written);
        file->name = fileNameOf(written);
        if (ext == ".a") {
            file->type = FileType_lib;
        } else {
            for (const Compiler& compiler : nm.compilers)
                if (compiler.hasExt(ext)) {
                    file->type = FileType_src;
                    file->srcType = compiler.srcType;
                }
        }
        if (words.size() >= 2) {
            // The rest of the line after the second word, leading blanks removed.
            std::size_t second = text.find(words[1], written.size());
            std::size_t restStart = text.find_first_not_of(" \t", second + words[1].size());
            std::string rest = restStart == std::string::npos ? "" : text.substr(restStart);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
            if (words[1][0] == '-') {
                file->flags += " " + words[1];
            } else {
                file->destDir = words[1];
            }
            if (!rest.empty()) file->flags += " " + rest;
        } else if (file->type == FileType_lib) {
            file->destDir = directoryOf(file->oriPath);
        }
        project.srcTypeMax = std::max(project.srcTypeMax, file->srcType);

        auto same = std::find_if(project.files.begin(), project.files.end(),
                                 [&](const std::unique_ptr<File>& f) { return f->name == file->name; });
        if (same != project.files.end()) {
            dropped = std::move(file);
            current = dropped.get();
            continue;
        }
        current = file.get();
        project.files.push_back(std::move(file));
        if (nm.settings.includeDeps && project.srcTypeMax != SrcType_unknown && current->type != FileType_lib) {
            // A source is scanned by the rules of its own language; a file of
            // no known kind by those of the project's highest kind.
            int kind = current->type == FileType_src ? current->srcType : project.srcTypeMax;
            std::vector<Trace> traces{{project.path, number}};
            scanIncludes(nm, nm.compiler(kind), *current, traces);
        }
    }
    if (project.target.ends_with(".a")) project.library = true;
}

}  // namespace zarn::nmaker
