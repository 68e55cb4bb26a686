// The project file `<name>.xzp` in the INI store and the `.prj` list an
// import reads.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/stage_table.h"
#include "xgui/core/project.h"
#include "xgui/run/work_files.h"
#include "zivid/trusted_file.h"

namespace zarn::xgui {
namespace {

constexpr const char* kUnknownFile = "unknown.f";
// Stored in place of an empty title. kDefaultTitle serves the other direction: it is what a file
// without a "name" key reads as.
constexpr const char* kEmptyTitle = "Enter here name of your project";
constexpr const char* kDefaultTitle = "Project to parallelize";

// The stages a variant that a file says was built (a model of it loaded)
// had completed at the least, when the file does not say: the analysis
// finished, as the information action leaves it. The open judges the
// database itself anyway (Opened_Variant).
int builtLevel(bool wasCompiled) {
    return wasCompiled ? stageRow(Stage::collectingInformation).stageFileNumber : 0;
}

bool getFlag(IniStore& ini, const std::string& path, const char* key) {
    // A missing key reads as 0 and so as false; any other number than 0 is true.
    return ini.Get_Ini_Int(path, kProjectSection, key, 0) != 0;
}

std::vector<std::string> getList(IniStore& ini, const std::string& path, const char* section) {
    return ini.Get_Ini_List(path, section, kUnknownFile);
}

void setList(IniStore& ini, const std::string& path, const char* section, const std::vector<std::string>& files) {
    // Three files give number=3 and the keys file0, file1 and file2. An empty list still writes
    // number=0, which replaces an earlier count.
    ini.Set_Ini_Int(path, section, "number", static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i)
        ini.Set_Ini_String(path, section, "file" + std::to_string(i), files[i]);
}

}  // namespace

ProjectFileContents readProjectFile(IniStore& ini, const std::string& path) {
    ProjectFileContents contents;
    contents.title = ini.Get_Ini_String(path, kProjectSection, "name", kDefaultTitle);
    contents.time = ini.Get_Ini_String(path, kProjectSection, "time", "");
    contents.skipDava = getFlag(ini, path, "skipDava");
    contents.extraFiles = getList(ini, path, "EFiles");

    SourceVariant& original = contents.variants[0];
    original.files = getList(ini, path, "Files");
    // Read before the level below, whose default is worked out from this flag.
    original.wasCompiled = getFlag(ini, path, "wasCompiled");
    original.readyLevel = ini.Get_Ini_Int(path, kProjectSection, "readyLevel", builtLevel(original.wasCompiled));

    contents.pragmaReady = getFlag(ini, path, "pragmaReady");
    SourceVariant& pragma = contents.variants[1];
    if (contents.pragmaReady) pragma.files = getList(ini, path, "PFiles");
    pragma.wasCompiled = getFlag(ini, path, "pragmaCompiled");
    pragma.readyLevel = ini.Get_Ini_Int(path, kProjectSection, "pragmaReadyLevel", builtLevel(pragma.wasCompiled));
    // Any stored number but 1 becomes 0, so the result is one of the two variant slots whatever
    // the file holds.
    contents.pragmaActive = ini.Get_Ini_Int(path, kProjectSection, "pragmaActive", 0) == 1 ? 1 : 0;
    return contents;
}

void storeProject(IniStore& ini, const std::string& path, const ProjectState& project) {
    ini.Set_Ini_String(path, kProjectSection, "name", project.title.empty() ? kEmptyTitle : project.title);
    ini.Set_Ini_String(path, kProjectSection, "time", project.time);
    setList(ini, path, "EFiles", project.extraFiles);
    setList(ini, path, "Files", project.variants[0].files);
    if (project.pragmaReady) setList(ini, path, "PFiles", project.variants[1].files);
    ini.Set_Ini_Int(path, kProjectSection, "wasCompiled", project.variants[0].wasCompiled);
    ini.Set_Ini_Int(path, kProjectSection, "readyLevel", project.variants[0].readyLevel);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaReady", project.pragmaReady);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaCompiled", project.variants[1].wasCompiled);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaReadyLevel", project.variants[1].readyLevel);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaActive", project.current);
    Write_Settings(ini, path, project.settings);
}

// Writes the flags without touching the title, the file lists, the ready levels or the settings.
void storeBuildFlags(IniStore& ini, const std::string& path, const ProjectState& project) {
    ini.Set_Ini_Int(path, kProjectSection, "wasCompiled", project.variants[0].wasCompiled);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaReady", project.pragmaReady);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaCompiled", project.variants[1].wasCompiled);
    ini.Set_Ini_Int(path, kProjectSection, "pragmaActive", project.current);
    ini.Set_Ini_Int(path, kProjectSection, "skipDava", project.skipDava);
}

std::string projectFileName(const std::string& chosen) {
    constexpr std::string_view kExtension = ".xzp";
    // Five characters are the extension and at least one before it: "a.xzp" is kept, while a bare
    // ".xzp" becomes ".xzp.xzp".
    if (chosen.size() >= 5 && chosen.ends_with(kExtension)) return chosen;
    return chosen + std::string(kExtension);
}

// Gives the text of the problem, or an empty string when the name will do.
std::string projectNameProblem(const std::string& chosen) {
    if (chosen.empty()) return "no name was given";
    std::error_code error;
    // The empty name was dealt with above, since back() needs a character. With an error code the
    // folder test does not throw, and a path that is not there counts as no folder.
    if (chosen.back() == '/' || std::filesystem::is_directory(chosen, error))
        return "\"" + chosen + "\" is a folder; type a name for the project file after it";
    const std::string file = projectFileName(chosen);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken.
    const std::string name = file.substr(file.rfind('/') + 1);
    // The 4 is the length of ".xzp", which projectFileName guarantees at the end, so the
    // subtraction cannot wrap.
    const std::string base = name.substr(0, name.size() - 4);
    // "dir/.xzp" leaves an empty base and "..xzp" leaves "."; both are refused.
    if (base.empty() || base == "." || base == "..")
        return "\"" + name + "\" has no name before \".xzp\"";
    return {};
}

bool readProjectList(const std::string& listPath, std::vector<std::string>& files) {
    // Never from a pipe or a device, and never past a list's bounds.
    const TrustedFile list = readTrustedFile(listPath, kPathListRules);
    // False means that the list itself could not be read; a list without usable lines still gives
    // true. Names are appended, so what `files` held before stays.
    if (!list) return false;
    const std::string directory = Get_Directory_Part(listPath);
    for (std::string& line : splitLines(list.text)) {
        if (line.empty()) continue;
        // An absolute path is taken as written, without a look at the disk.
        if (line.front() == '/') {
            files.push_back(std::move(line));
            continue;
        }
        // A relative line counts from the list's own directory, not from the one the program runs
        // in. It is dropped without a message when it cannot be read.
        std::string joined = directory + "/" + line;
        if (access(joined.c_str(), R_OK) == 0) files.push_back(std::move(joined));
    }
    return true;
}

bool sameProjectFile(const std::string& a, const std::string& b) {
    // Equal names match even when no such file exists. Different names need both files present,
    // and match through links because device and inode are compared.
    if (a == b) return true;
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool projectFileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> historyNamesOf(const std::vector<std::string>& entries, const std::string& path) {
    std::vector<std::string> named;
    // Keeps each entry's own spelling, because History::remove compares text and would miss
    // another name of the same file.
    for (const std::string& entry : entries)
        if (sameProjectFile(entry, path)) named.push_back(entry);
    return named;
}

bool rewriteOnClose(const std::string& path) {
    // A dangling link is a file gone as much as a missing name is: the save
    // would put a new file in the link's place.
    return projectFileExists(path);
}

}  // namespace zarn::xgui
