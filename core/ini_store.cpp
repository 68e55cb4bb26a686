// Reading, looking up, changing and writing the cached INI files.
#include "core/ini_store.h"

#include "core/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>

namespace zarn {
namespace {

// One line cut at its first ";". A missing comment differs from an empty one: "a=1;" gives the
// content "a=1" and the comment "", so the bare ";" is written back, while "a=1" gives no comment
// at all.
struct LineParts {
    std::string content;
    std::optional<std::string> comment;
};

// A value cannot hold ";": the first one starts the comment.
LineParts splitComment(std::string_view line) {
    const std::size_t semicolon = line.find(';');
    if (semicolon == std::string_view::npos) return {std::string(line), std::nullopt};
    return {std::string(line.substr(0, semicolon)), std::string(line.substr(semicolon + 1))};
}

// Undoes splitComment exactly, so that a line the parser can make nothing of is kept with its ";"
// text.
std::string rejoin(const LineParts& parts) {
    return parts.comment ? parts.content + ";" + *parts.comment : parts.content;
}

}  // namespace

std::optional<int> scanInt(std::string_view text) {
    // strtol needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    const char* start = copy.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // No digits were consumed, as for "" or "abc"; "12abc" passes and gives 12.
    if (end == start) return std::nullopt;
    // A number past the range of int is no number the GUI can hold.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

std::unique_ptr<IniFile> IniFile::parse(std::string path, std::string_view text) {
    auto file = std::make_unique<IniFile>();
    file->path = std::move(path);
    IniSection* current = nullptr;
    // Before the first header a loose line belongs to the file, afterwards to the section being
    // filled, which keeps it in its place when text() writes the file out.
    auto addLoose = [&](std::string line) {
        if (current != nullptr)
            current->lines.emplace_back(IniLooseLine{std::move(line)});
        else
            file->items.emplace_back(IniLooseLine{std::move(line)});
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool hadNewline = end != std::string_view::npos;
        if (!hadNewline) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = hadNewline ? end + 1 : end;
        // A file edited on another system ends its lines in CR LF: the CR is
        // no part of a value (a compiler name "gcc\r" names no program).
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line holding only its newline is dropped.
        if (line.empty() && hadNewline) continue;
        // The comment is cut off before the brackets are looked for, so "[a;b]" has the content
        // "[a", finds no "]" and is kept as a loose line.
        LineParts parts = splitComment(line);
        if (!parts.content.empty() && parts.content[0] == '[') {
            const std::size_t close = parts.content.find(']');
            if (close == std::string::npos) {
                // The current section stays open: keys after a broken header still go to the
                // section before it.
                addLoose(rejoin(parts));
                continue;
            }
            auto section = std::make_unique<IniSection>();
            // For "[Options]" close is 8, so the 7 characters from position 1 are the name. Text
            // between "]" and a ";" is not kept.
            section->name = parts.content.substr(1, close - 1);
            section->comment = std::move(parts.comment);
            // The raw pointer stays good after the unique_ptr is moved into items, since the
            // section itself does not move. Both the table and current rely on this.
            current = section.get();
            file->sections.Put_Hash_Entry(current->name, current);
            file->items.emplace_back(std::move(section));
            continue;
        }
        const std::size_t equals = parts.content.find('=');
        // "=" counts only inside a section; a "name=value" line ahead of the first header is kept
        // as loose text and cannot be looked up.
        if (equals == std::string::npos || current == nullptr) {
            addLoose(rejoin(parts));
            continue;
        }
        // The first "=" divides the line and nothing is trimmed: "a=b=c" gives the name "a" and
        // the value "b=c", and "a = b" gives the name "a " with its blank.
        IniKey key{parts.content.substr(0, equals), parts.content.substr(equals + 1), std::move(parts.comment)};
        // The size before the append is the index the key is about to get, and the name must be
        // read before key is moved from. An index is stored because a pointer would dangle when
        // the vector grows.
        current->keys.Put_Hash_Entry(key.name, current->lines.size());
        current->lines.emplace_back(std::move(key));
    }
    return file;
}

// Walks items and lines rather than the hash tables, so the order is kept and duplicate sections
// and keys, which the tables hide, are written too.
std::string IniFile::text() const {
    std::string out;
    for (const auto& item : items) {
        if (const auto* loose = std::get_if<IniLooseLine>(&item)) {
            out += loose->text + "\n";
            continue;
        }
        const IniSection& section = *std::get<std::unique_ptr<IniSection>>(item);
        out += "[" + section.name + "]";
        // The tab falls between "]" and ";", where parse drops it, so it does not pile up over
        // repeated writes. A key gets no tab, since there it would become part of the value.
        if (section.comment) out += "\t;" + *section.comment;
        out += "\n";
        for (const auto& line : section.lines) {
            if (const auto* key = std::get_if<IniKey>(&line)) {
                out += key->name + "=" + key->value;
                if (key->comment) out += ";" + *key->comment;
                out += "\n";
            } else {
                out += std::get<IniLooseLine>(line).text + "\n";
            }
        }
    }
    return out;
}

TrustedOwner iniFileOwner(const std::string& installDir, const std::string& path) {
    // A plain prefix test, which is why installDir must end in "/": without it "/opt/zarn" would
    // also match "/opt/zarn2/x.cfg".
    if (installDir.empty() || !path.starts_with(installDir)) return TrustedOwner::user;
    // A name that climbs out of the installation is no file of it.
    const std::string_view rest = std::string_view(path).substr(installDir.size());
    // The tests look for ".." as a whole path component at the start, middle or end, so a name
    // such as "a..b" still counts as inside.
    if (rest.starts_with("../") || rest.find("/../") != std::string_view::npos || rest.ends_with("/..") || rest == "..")
        return TrustedOwner::user;
    return TrustedOwner::userOrRoot;
}

IniFile* IniStore::Load_Ini_File(const std::string& path) {
    if (lastFile_ != nullptr && lastFile_->path == path) return lastFile_;
    if (auto* cached = files_.Find_Hash_Entry(path)) {
        // findSection compares the remembered section by name alone, so it must be forgotten on a
        // change of file; otherwise "Options" of the previous file would answer for this one.
        if (lastFile_ != cached->get()) lastSection_ = nullptr;
        lastFile_ = cached->get();
        return lastFile_;
    }
    // Asked after files_, so that a file Set_Ini_String has made in memory for a refused path is
    // found first.
    if (refused_.Find_Hash_Entry(path) != nullptr) return nullptr;
    TrustedFile read =
        readTrustedFile(path, TrustRules{iniFileOwner(installation_, path), kIniSizeLimit, kIniLineLimit, false});
    if (!read) {
        // An absent file may yet be made; a refused one stays refused, so
        // that its reason is told once and every lookup is not a new open.
        if (read.refusal != TrustRefusal::absent) refused_.Put_Hash_Entry(path, std::move(read));
        return nullptr;
    }
    auto parsed = IniFile::parse(path, read.text);
    parsed->mode = read.mode;
    IniFile* file = files_.Put_Hash_Entry(path, std::move(parsed)).get();
    lastFile_ = file;
    lastSection_ = nullptr;
    return file;
}

const TrustedFile* IniStore::Refusal_Of(const std::string& path) const { return refused_.Find_Hash_Entry(path); }

IniSection* IniStore::findSection(const std::string& path, std::string_view section) {
    IniFile* file = Load_Ini_File(path);
    if (file == nullptr) return nullptr;
    // The name is enough here because Load_Ini_File has just cleared lastSection_ if the file
    // changed.
    if (lastSection_ != nullptr && lastSection_->name == section) return lastSection_;
    IniSection** found = file->sections.Find_Hash_Entry(section);
    if (found == nullptr) return nullptr;
    lastSection_ = *found;
    return lastSection_;
}

std::string IniStore::Get_Ini_String(const std::string& path, std::string_view section, std::string_view key,
                                     std::string_view fallback) {
    IniSection* s = findSection(path, section);
    if (s == nullptr) return std::string(fallback);
    const std::size_t* index = s->keys.Find_Hash_Entry(key);
    if (index == nullptr) return std::string(fallback);
    // std::get cannot throw here: keys holds only indexes at which an IniKey was appended, and
    // lines are not removed or reordered.
    return std::get<IniKey>(s->lines[*index]).value;
}

int IniStore::Get_Ini_Int(const std::string& path, std::string_view section, std::string_view key, int fallback) {
    // A missing key comes back as the fallback's own digits and scans to the same number; value_or
    // serves a key that is present but holds no int.
    const std::string text = Get_Ini_String(path, section, key, std::to_string(fallback));
    return scanInt(text).value_or(fallback);
}

void IniStore::Set_Ini_String(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view value) {
    IniFile* file = Load_Ini_File(path);
    if (file == nullptr) {
        // Absent and refused files both arrive here. The new file has no mode, and caching it lets
        // the findSection below succeed in loading it.
        file = files_.Put_Hash_Entry(path, IniFile::parse(path, "")).get();
        lastFile_ = file;
        lastSection_ = nullptr;
    }
    IniSection* s = findSection(path, section);
    if (s == nullptr) {
        auto created = std::make_unique<IniSection>();
        created->name = std::string(section);
        s = created.get();
        // Registered through s before created is moved into items, which then owns the section and
        // puts it last in the written file.
        file->sections.Put_Hash_Entry(s->name, s);
        file->items.emplace_back(std::move(created));
        lastSection_ = s;
    }
    if (const std::size_t* index = s->keys.Find_Hash_Entry(key)) {
        // Only the value changes; the key keeps its place and its comment.
        std::get<IniKey>(s->lines[*index]).value = std::string(value);
        return;
    }
    s->keys.Put_Hash_Entry(key, s->lines.size());
    s->lines.emplace_back(IniKey{std::string(key), std::string(value), std::nullopt});
}

std::vector<std::string> IniStore::Get_Ini_List(const std::string& path, std::string_view section,
                                           std::string_view fallback) {
    std::vector<std::string> files;
    IniSection* found = findSection(path, section);
    if (found == nullptr) return files;
    const long lines = static_cast<long>(found->lines.size());
    // The limit counts every line of the section, "number" and loose ones included. With number=5,
    // file0 and file1 there are 3 lines, so the result is file0, file1 and one fallback. A
    // negative count gives an empty list.
    const long number = std::min<long>(Get_Ini_Int(path, section, "number", 0), lines);
    for (long i = 0; i < number; ++i)
        files.push_back(Get_Ini_String(path, section, "file" + std::to_string(i), fallback));
    return files;
}

void IniStore::Set_Ini_Int(const std::string& path, std::string_view section, std::string_view key, int value) {
    Set_Ini_String(path, section, key, std::to_string(value));
}

bool IniStore::Write_Ini_File(const std::string& path, std::string* reason) {
    if (path.empty()) return false;
    IniFile* file = Load_Ini_File(path);
    // An absent or refused file is written as an empty one, and it stays cached, so later lookups
    // find it in files_.
    if (file == nullptr) file = files_.Put_Hash_Entry(path, IniFile::parse(path, "")).get();
    // Written to a new file beside it and renamed over it: a failed write (a
    // full disk) leaves the old file whole, and no link planted at a name we
    // write is followed. The files kept here (default.xzarn, a project's
    // .xzp) live in the user's directories, where the new file stays hidden.
    std::string error;
    if (Replace_File(path, file->text(), TemporaryName::hidden, error, file->mode)) return true;
    if (reason != nullptr) *reason = std::strerror(errno);
    return false;
}

// Forgets both the cached file and a refusal, so the next lookup goes back to the disk. Changes
// not yet written are lost, and IniFile pointers handed out for this path become invalid.
void IniStore::Free_Ini_File(const std::string& path) {
    (void)refused_.Remove_Hash_Entry(path);
    auto removed = files_.Remove_Hash_Entry(path);
    // The removed file lives until the function returns, so its address can still be compared.
    // Both pointers are cleared together because lastSection_ points into that file; when another
    // file was used last, they stay.
    if (removed && removed->get() == lastFile_) {
        lastFile_ = nullptr;
        lastSection_ = nullptr;
    }
}

}  // namespace zarn
