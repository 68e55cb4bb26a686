// The GUI's INI files (default.xzarn, projects, a profile's tools.cfg): each
// file is read once into a cache, looked up and changed there, and written back
// on request with its sections, keys, comments and stray lines in their order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/hash_table.h"
#include "zivid/trusted_file.h"

namespace zarn {

// A line kept as it was: text before the first section, a "[" line without
// "]", a line without "=" inside a section.
struct IniLooseLine {
    std::string text;
};

struct IniKey {
    std::string name;
    std::string value;
    std::optional<std::string> comment;
};

struct IniSection {
    std::string name;
    std::optional<std::string> comment;
    std::vector<std::variant<IniKey, IniLooseLine>> lines;
    HashTab<std::size_t> keys{31};  // name -> index into lines; a later duplicate wins
};

struct IniFile {
    std::string path;
    // The permission bits of the file it was read from; none for a file
    // that was not read (new, or refused).
    std::optional<mode_t> mode;
    std::vector<std::variant<std::unique_ptr<IniSection>, IniLooseLine>> items;
    HashTab<IniSection*> sections{17};  // a later section of the same name wins

    // Parses INI text; never fails.
    static std::unique_ptr<IniFile> parse(std::string path, std::string_view text);
    // The text Write_Ini_File puts on disk.
    std::string text() const;
};

// An INI file steers a run (its tools, its sources) and is written back
// whole: it is read only when it is the user's own regular file (or root's,
// for the installation's), and never past these bounds. A project of
// thousands of sources stays far below them.
inline constexpr std::size_t kIniSizeLimit = 16u << 20;
inline constexpr std::size_t kIniLineLimit = kTrustedLineLimit;

// Whose INI file at `path` is trusted: the user's own, and root's too for
// the files of the installation directory `installDir` (ending in "/"; empty
// when there is none), which whoever installed it owns.
TrustedOwner iniFileOwner(const std::string& installDir, const std::string& path);

// The cache of INI files, keyed by the path exactly as given (so "a.ini" and
// "./a.ini" are two entries). Changes stay in memory until Write_Ini_File.
class IniStore {
public:
    IniStore() = default;
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    // The cached file, else the file read and cached; null (nothing cached)
    // when it is absent or refused. A file found refused (a link, a pipe,
    // a device, another account's, past the bounds) is remembered as such
    // until Free_Ini_File: Refusal_Of says why, and its lines are never
    // read, so no write can carry them elsewhere. Whose files are trusted
    // is iniFileOwner's rule.
    IniFile* Load_Ini_File(const std::string& path);
    // Why the file at `path` was refused; null when it was not (read,
    // absent, or not tried yet).
    const TrustedFile* Refusal_Of(const std::string& path) const;

    // The key's value, or `fallback` when the file, section or key is missing.
    std::string Get_Ini_String(const std::string& path, std::string_view section, std::string_view key,
                               std::string_view fallback);
    // The value read as a decimal integer ("%d": leading blanks, a sign, the
    // digits, anything after them ignored); `fallback` when missing or not a number.
    int Get_Ini_Int(const std::string& path, std::string_view section, std::string_view key, int fallback);

    // Sets a key in memory; a file that cannot be read becomes a new empty one,
    // a missing section is added at the end, a new key at the end of its section.
    void Set_Ini_String(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);
    void Set_Ini_Int(const std::string& path, std::string_view section, std::string_view key, int value);

    // A list section: its `number` key and then "file0", "file1", ... with
    // `fallback` for a missing one. A count past the lines the section holds
    // is damage (the keys it names cannot be there), so it is cut to them
    // instead of filling memory: a count read from a file is bounded by what
    // the file can hold.
    std::vector<std::string> Get_Ini_List(const std::string& path, std::string_view section,
                                          std::string_view fallback);

    // Writes the cached file (read first if needed) over the file at path,
    // with the permission bits of the file it was read from, never wider
    // than a new file's; false when it cannot be written (callers skip that
    // without a message). What is at the name is replaced, never written
    // through, and the lines of a refused file were never read.
    // False, with the system's reason in `reason` when given, when the file
    // cannot be written.
    bool Write_Ini_File(const std::string& path, std::string* reason = nullptr);
    void Free_Ini_File(const std::string& path);

    // The installation directory (ending in "/"), whose files may be root's.
    void Trust_Installation(std::string directory) { installation_ = std::move(directory); }

private:
    IniSection* findSection(const std::string& path, std::string_view section);

    HashTab<std::unique_ptr<IniFile>> files_{7};
    HashTab<TrustedFile> refused_{7};
    std::string installation_;
    // The file and section of the last lookup: consecutive lookups in one
    // section skip both hash lookups.
    IniFile* lastFile_ = nullptr;
    IniSection* lastSection_ = nullptr;
};

// "%d" of a text as sscanf reads it; nothing when no number starts it.
std::optional<int> scanInt(std::string_view text);

}  // namespace zarn
