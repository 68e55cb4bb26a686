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

#include "driver/settings/hash_table.h"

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
    std::vector<std::variant<std::unique_ptr<IniSection>, IniLooseLine>> items;
    HashTab<IniSection*> sections{17};  // a later section of the same name wins

    // Parses INI text; never fails.
    static std::unique_ptr<IniFile> parse(std::string path, std::string_view text);
    // The text Write_Ini_File puts on disk.
    std::string text() const;
};

// The cache of INI files, keyed by the path exactly as given (so "a.ini" and
// "./a.ini" are two entries). Changes stay in memory until Write_Ini_File.
class IniStore {
public:
    IniStore() = default;
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    // The cached file, else the file read and cached; null (nothing cached)
    // when it cannot be read.
    IniFile* Load_Ini_File(const std::string& path);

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

    // Writes the cached file (read first if needed) over the file at path;
    // false when it cannot be written (callers skip that without a message).
    bool Write_Ini_File(const std::string& path);
    void Free_Ini_File(const std::string& path);

private:
    IniSection* findSection(const std::string& path, std::string_view section);

    HashTab<std::unique_ptr<IniFile>> files_{7};
    // The file and section of the last lookup: consecutive lookups in one
    // section skip both hash lookups.
    IniFile* lastFile_ = nullptr;
    IniSection* lastSection_ = nullptr;
};

// "%d" of a text as sscanf reads it; nothing when no number starts it.
std::optional<int> scanInt(std::string_view text);

}  // namespace zarn
