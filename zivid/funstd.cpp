// Reader of the profile database fun.std: the database file found at the
// start of a path, its type, the lazily loaded tree of named nodes, the
// bounded read of one entry's text, and the one-time conversion of an old
// type-4 tree (words in machine order) to type 5 (words most significant
// byte first).
//
// The file is never trusted: every sibling and child offset must name a
// whole record inside the file, a level may not revisit a record, and a level
// may not contain one of its own ancestors, so a damaged file ends in error 4
// instead of an endless walk. The conversion works on a copy and renames it
// into place, so an interrupted or failed conversion leaves the old file
// whole.
#include "zivid/funstd.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <unistd.h>
#include <vector>

#include "zivid/endian.h"
#include "zivid/nfile_os.h"
#include "zivid/trusted_open.h"

namespace zarn {

int funstd_errno = 0;
std::string funstd_errstring;

FunStdReader& funstd_reader() {
    static FunStdReader reader;
    return reader;
}

FunStdNode::~FunStdNode() {
    // Siblings and children are released from an explicit stack, so a long
    // level or a deep tree cannot exhaust the call stack.
    std::vector<std::unique_ptr<FunStdNode>> pending;
    if (next) pending.push_back(std::move(next));
    if (child) pending.push_back(std::move(child));
    while (!pending.empty()) {
        std::unique_ptr<FunStdNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->next) pending.push_back(std::move(node->next));
        if (node->child) pending.push_back(std::move(node->child));
    }
}

namespace {

constexpr long first_record = 6;
constexpr std::size_t record_size = 20;
constexpr int line_room = 256;  // a line holds at most 255 characters with its newline

const char* error_format(int code) {
    switch (code) {
    case 1: return "%s -> Out of memory\n";
    case 2: return "%s -> Can't read file\n";
    case 3: return "%s is not database subdirectory node\n";
    case 4: return "Invalid database structure\n";
    case 5: return "Can't open file %s\n";
    case 6: return "Entry is not specified for database %s\n";
    case 7: return "Node %s contains no information\n";
    case 8: return "%s";
    case 10: return "Database is empty\n";
    case 11: return "Can' write to database file\n";
    case 12: return "%s -> internal error\n";
    case 13: return "Can't be recovered after the last error\n";
    case 14: return "Invalid database path \"%s\"\n";
    default: return nullptr;
    }
}

int record_error(int code, const std::string& message) {
    funstd_errno = code;
    funstd_errstring = "** Funstd error **: " + message;
    return static_cast<int>(message.size());
}

std::string format_with(const char* format, const char* argument) {
    std::string_view f(format);
    std::string out;
    auto at = f.find("%s");
    if (at == std::string_view::npos) return std::string(f);
    out.append(f.substr(0, at));
    out.append(argument);
    out.append(f.substr(at + 2));
    return out;
}

// Size of the open database file, or -1.
long file_size(std::FILE* stream) {
    struct stat info{};
    if (!stream || os_fstat(fileno(stream), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

FunStdNode* first_of_level(FunStdNode* node) {
    while (node && node->previous) node = node->previous;
    return node;
}

FunStdNode* parent_of(FunStdNode* node) {
    FunStdNode* first = first_of_level(node);
    return first ? first->parent : nullptr;
}

// Whether the level that starts at `level` lies inside the level that starts
// at `freed` or below it.
bool level_within(FunStdNode* level, FunStdNode* freed) {
    for (FunStdNode* x = level; x; x = first_of_level(parent_of(x)))
        if (x == freed) return true;
    return false;
}

enum class Read { ok, end_of_file, failed };

// Reads the record at `offset` with its two lines into a new node.
Read read_list_entry(std::FILE* stream, long offset, long size, std::unique_ptr<FunStdNode>& out) {
    if (offset < first_record || size < 0 || offset > size - static_cast<long>(record_size)) {
        if (offset >= size && size >= 0) return Read::end_of_file;
        FunStd_error(4);
        return Read::failed;
    }
    std::array<std::uint8_t, record_size> record{};
    if (os_fseek(stream, offset, SEEK_SET) != 0) {
        FunStd_error(2, "FunStd_read_list_entry");
        return Read::failed;
    }
    if (FunStd_read_entry(record, stream) != 1) return Read::end_of_file;
    auto node = std::make_unique<FunStdNode>();
    ByteReader words(record);
    for (auto& w : node->words) w = words.u32();
    node->offset = static_cast<std::int32_t>(offset);
    for (std::string* line : {&node->name, &node->text}) {
        char buffer[line_room];
        if (!os_fgets(buffer, line_room, stream)) {
            FunStd_error(2, "FunStd_read_list_entry");
            return Read::failed;
        }
        std::size_t length = std::strlen(buffer);
        if (length == 0 || buffer[length - 1] != '\n') {
            // A line without its newline is cut or damaged, never a name.
            FunStd_error(4);
            return Read::failed;
        }
        line->assign(buffer, length - 1);
    }
    out = std::move(node);
    return Read::ok;
}

// Offsets of `node` and of every node above it.
std::set<std::int32_t> ancestor_offsets(FunStdNode* node) {
    std::set<std::int32_t> offsets;
    for (FunStdNode* x = node; x; x = parent_of(x)) offsets.insert(x->offset);
    return offsets;
}

// Reads a whole level that starts at `offset`; null with the error recorded.
std::unique_ptr<FunStdNode> read_level(std::FILE* stream, long offset, FunStdNode* parent, bool top) {
    long size = file_size(stream);
    std::set<std::int32_t> seen = ancestor_offsets(parent);
    std::unique_ptr<FunStdNode> first;
    Read r = read_list_entry(stream, offset, size, first);
    if (r == Read::end_of_file) {
        FunStd_error(top ? 10 : 4);
        return nullptr;
    }
    if (r == Read::failed) return nullptr;
    if (!seen.insert(first->offset).second) {
        FunStd_error(4);
        return nullptr;
    }
    first->parent = parent;
    FunStdNode* last = first.get();
    while (last->sibling_offset() != 0) {
        std::unique_ptr<FunStdNode> sibling;
        r = read_list_entry(stream, last->sibling_offset(), size, sibling);
        if (r != Read::ok || !seen.insert(sibling->offset).second) {
            if (r != Read::failed) FunStd_error(4);
            return nullptr;
        }
        sibling->previous = last;
        last->next = std::move(sibling);
        last = last->next.get();
    }
    return first;
}

// Position just past the two lines that follow a record at `offset` in
// `image`, or 0 when a line is missing or too long.
std::size_t skip_lines(const std::vector<std::uint8_t>& image, std::size_t offset) {
    std::size_t at = offset + record_size;
    for (int line = 0; line < 2; ++line) {
        std::size_t limit = std::min(image.size(), at + line_room - 1);
        std::size_t nl = at;
        while (nl < limit && image[nl] != '\n') ++nl;
        if (nl >= limit) return 0;
        at = nl + 1;
    }
    return at;
}

// The profile is a file the user names (a switch, a project's setting) or
// the installation's: any owner, a link followed; but a plain file only.
constexpr OpenRules profileOpenRules{TrustedOwner::anyone, true, false};

void close_failed_open(std::FILE* stream) {
    FunStdReader& reader = funstd_reader();
    FunStd_free_all_tree();
    reader.database_path.clear();
    reader.funstd_file = nullptr;
    reader.funstd_type = 255;
    reader.funstd_end = 0;
    os_fclose(stream);
}

}  // namespace

int funstd_errlevel(int code) {
    switch (code) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 10:
    case 12:
    case 13: return 1;
    default: return 0;
    }
}

int FunStd_error(int code, std::string_view argument) {
    const char* format = error_format(code);
    if (!format) return record_error(code, " Unknown (" + std::to_string(code) + ")\n");
    return record_error(code, format_with(format, std::string(argument).c_str()));
}

int FunStd_error(int code, int number) { return FunStd_error(code, std::to_string(number)); }

void FunStd_change_order(std::uint8_t* word) {
    std::swap(word[0], word[3]);
    std::swap(word[1], word[2]);
}

int FunStd_translate(std::array<std::uint8_t, 20>& record) {
    for (std::size_t w = 0; w < 4; ++w) FunStd_change_order(record.data() + 4 * w);
    return 0;
}

std::size_t FunStd_read_entry(std::array<std::uint8_t, 20>& record, std::FILE* stream) {
    std::size_t n = os_fread(record.data(), record.size(), 1, stream);
    if (n == 1) FunStd_translate(record);  // file order -> machine order (little-endian)
    return n;
}

std::size_t FunStd_write_entry(std::array<std::uint8_t, 20>& record, std::FILE* stream) {
    FunStd_translate(record);  // machine order -> file order
    return os_fwrite(record.data(), record.size(), 1, stream);
}

FunStdNode* FunStd_get_next_list(FunStdNode* node) {
    funstd_errno = 0;
    FunStdReader& reader = funstd_reader();
    if (!reader.funstd_file) {
        FunStd_error(2, "FunStd_get_next_list");
        return nullptr;
    }
    try {
        if (!node) {
            if (!reader.funstd_begin) {
                reader.funstd_begin = read_level(reader.funstd_file, first_record, nullptr, true);
                if (!reader.funstd_begin) return nullptr;
            }
            reader.level_begin = reader.funstd_begin.get();
            return reader.level_begin;
        }
        if (node->kind() != 0) {
            FunStd_error(3, node->name);
            return reader.level_begin;
        }
        if (node->child_offset() == 0) {
            FunStd_error(4);
            return nullptr;
        }
        if (!node->child) {
            node->child = read_level(reader.funstd_file, node->child_offset(), node, false);
            if (!node->child) return nullptr;
        }
        reader.level_begin = node->child.get();
        return reader.level_begin;
    } catch (const std::bad_alloc&) {
        FunStd_error(1, "FunStd_get_next_list");
        return nullptr;
    }
}

FunStdNode* FunStd_find_name(std::string_view name) {
    FunStdReader& reader = funstd_reader();
    for (FunStdNode* n = reader.level_begin; n && !n->name.empty(); n = n->next.get()) {
        if (n->name == name) {
            reader.funstd_curr = n;
            return n;
        }
    }
    return nullptr;
}

FunStdNode* FunStd_find_number(int number) {
    FunStdReader& reader = funstd_reader();
    if (number < 1) return nullptr;
    FunStdNode* n = reader.level_begin;
    for (int i = 1; n && i < number; ++i) n = n->next.get();
    if (n) reader.funstd_curr = n;
    return n;
}

FunStdNode* FunStd_find_path(std::string_view path) {
    FunStdReader& reader = funstd_reader();
    if (path.empty()) return reader.funstd_begin ? reader.funstd_begin.get() : nullptr;
    FunStdNode* node = nullptr;
    std::string_view rest = path;
    while (true) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        FunStdNode* level = FunStd_get_next_list(node);
        if (!level || funstd_errno != 0) return nullptr;
        node = FunStd_find_name(component);
        if (!node) return nullptr;
        if (slash == std::string_view::npos) return node;
        rest = rest.substr(slash + 1);
        if (rest.empty()) return node;
    }
}

void FunStd_free_level(FunStdNode* node) {
    FunStdReader& reader = funstd_reader();
    FunStdNode* first = first_of_level(node);
    if (!first) return;
    FunStdNode* parent = first->parent;
    if (reader.funstd_curr && level_within(first_of_level(reader.funstd_curr), first)) reader.funstd_curr = nullptr;
    if (parent) {
        reader.level_begin = first_of_level(parent);
        parent->child.reset();
    } else if (first == reader.funstd_begin.get()) {
        reader.level_begin = nullptr;
        reader.funstd_curr = nullptr;
        reader.funstd_begin.reset();
    }
}

void FunStd_free_tree(FunStdNode* node) {
    if (node && node->child) FunStd_free_level(node->child.get());
}

void FunStd_free_all_tree() {
    FunStdReader& reader = funstd_reader();
    reader.level_begin = nullptr;
    reader.funstd_curr = nullptr;
    reader.funstd_begin.reset();
}

int FunStd_ftype(std::FILE*& stream, std::string_view path) {
    unsigned char head[6] = {};
    std::size_t n = os_fread(head, 1, sizeof head, stream);
    if (n == sizeof head && std::memcmp(head, "#ZARN", 5) == 0) {
        switch (head[5]) {
        case '1':
        case '2':
        case '3':
        case '5': return head[5];
        case '4': return FunStd_update_version(stream, path);
        default: break;
        }
    }
    return '0';
}

int FunStd_update_version(std::FILE*& stream, std::string_view path) {
    std::string file(path);
    long remembered = os_ftell(stream);
    auto restore = [&]() { os_fseek(stream, remembered < 0 ? first_record : remembered, SEEK_SET); };

    long size = file_size(stream);
    std::vector<std::uint8_t> image(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (size < 0 || os_fseek(stream, 0, SEEK_SET) != 0 ||
        os_fread(image.data(), 1, image.size(), stream) != image.size()) {
        FunStd_error(2, "FunStd_update_version");
        restore();
        return -1;
    }
    if (image.size() < first_record + record_size) {  // no record: an empty database
        restore();
        return '5';
    }

    // Records already in file order read as nonsense in machine order.
    bool converted = false;
    {
        ByteReader first(std::span<const std::uint8_t>(image).subspan(first_record, 16));
        for (int w = 0; w < 4; ++w) {
            std::int32_t v = first.i32();
            if (v < 0 || v >= size) converted = true;
        }
    }

    std::fputs("\nAttention!!! ZARN find an old version of fun.std database\n", stderr);
    std::fputs("             Now ZARN attempts to convert it to new one\n", stderr);
    auto attempt_failed = [&]() {
        std::fprintf(stderr, "Attempt failed. Check write permission on %s file\n", file.c_str());
        restore();
        if (converted) {
            std::fputs("                after ZARN session\n", stderr);
            return static_cast<int>('5');
        }
        return -1;
    };
    if (os_access(file.c_str(), W_OK) != 0) return attempt_failed();

    image[5] = '5';
    if (!converted) {
        std::size_t offset = first_record;
        while (true) {
            if (offset + record_size > image.size()) {
                FunStd_error(2, "FunStd_update_version");
                restore();
                return -1;
            }
            ByteReader words(std::span<const std::uint8_t>(image).subspan(offset, 16));
            std::uint32_t value[4];
            for (auto& v : value) v = words.u32();
            std::uint8_t kind = image[offset + 16];
            ByteWriter swapped;
            for (auto v : value) swapped.u32be(v);
            std::copy(swapped.data().begin(), swapped.data().end(), image.begin() + static_cast<std::ptrdiff_t>(offset));

            std::size_t next = 0;
            if (kind == 0) {
                next = skip_lines(image, offset);
                if (next == 0) {
                    FunStd_error(2, "FunStd_update_version");
                    restore();
                    return -1;
                }
            } else {
                // The text ends where the record says; it must lie past the
                // record, or the walk would never end.
                next = value[3];
                if (next <= offset + record_size) {
                    FunStd_error(4);
                    restore();
                    return -1;
                }
            }
            if (next >= image.size()) break;
            offset = next;
        }
    }

    struct stat info{};
    mode_t mode = os_stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : os_default_file_mode();
    if (os_replace_file(file, image, mode) != 0) return attempt_failed();
    std::fputs("Ok.\n", stderr);

    // The old stream still reads the replaced file: read the new one instead,
    // checked as the first open was, since the name may have changed since.
    CheckedFile reopened = openCheckedFile(file, profileOpenRules);
    std::FILE* fresh = reopened ? checkedFileStream(reopened) : nullptr;
    if (!fresh) {
        FunStd_error(2, "FunStd_update_version");
        restore();
        return -1;
    }
    os_fclose(stream);
    stream = fresh;
    restore();
    return '5';
}

std::FILE* FunStd_open_file(std::string_view path, std::string& file) {
    file.assign(path);
    CheckedFile opened = openCheckedFile(file, profileOpenRules);
    // Only a name with nothing behind it sends the search one level up; a
    // pipe, a device or a directory at the name ends it.
    while (opened.refusal == TrustRefusal::absent || opened.refusal == TrustRefusal::unreadable) {
        const std::size_t slash = file.rfind('/');
        if (slash == std::string::npos) break;
        file.resize(slash);
        opened = openCheckedFile(file, profileOpenRules);
    }
    std::FILE* stream = opened ? checkedFileStream(opened) : nullptr;
    if (stream == nullptr) FunStd_error(5, path);
    return stream;
}

std::FILE* FunStd_fopen(std::string_view path, bool& profile_open) {
    funstd_errno = 0;
    FunStdReader& reader = funstd_reader();
    reader.funstd_ntype = 0;
    std::string full(path);

    std::string file;
    std::FILE* stream = FunStd_open_file(full, file);
    if (stream == nullptr) return nullptr;
    std::string entry = file.size() < full.size() ? full.substr(file.size() + 1) : std::string();

    int type = FunStd_ftype(stream, file);
    if (type == -1) {
        FunStd_error(2, "FunStd_fopen");
        os_fclose(stream);
        return nullptr;
    }
    if (type != '5' && !entry.empty()) {
        FunStd_error(5, full);
        os_fclose(stream);
        return nullptr;
    }
    if (type == '1') return stream;  // read after the header to the end; no profile handle
    if (profile_open) {
        os_fclose(stream);
        return nullptr;
    }

    FunStd_free_all_tree();
    reader.funstd_file = stream;
    reader.funstd_type = type;
    reader.file_path = file;
    reader.funstd_end = 0;

    if (type == '0') {
        if (os_fseek(stream, 0, SEEK_SET) != 0) {
            FunStd_error(2, "FunStd_fopen");
            close_failed_open(stream);
            return nullptr;
        }
    } else if (type == '2' || type == '3') {
        char line[512];
        if (!os_fgets(line, sizeof line, stream)) {
            FunStd_error(2, "FunStd_fopen");
            close_failed_open(stream);
            return nullptr;
        }
        std::string_view text(line);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        } else if (text.size() == sizeof line - 1) {
            FunStd_error(4);  // a path line longer than the format allows
            close_failed_open(stream);
            return nullptr;
        }
        if (text.empty()) {
            FunStd_error(5, full);
            close_failed_open(stream);
            return nullptr;
        }
        while (!text.empty() && text.front() == '/') text.remove_prefix(1);
        reader.database_path.assign(text);
    } else {
        if (entry.empty()) {
            const char* from_environment = std::getenv("ZARN_DBASE_ENTRY");
            if (!from_environment) {
                FunStd_error(6, full);
                close_failed_open(stream);
                return nullptr;
            }
            entry = from_environment;
        }
        std::string_view e(entry);
        while (!e.empty() && e.front() == '/') e.remove_prefix(1);
        reader.database_path.assign(e);
        FunStdNode* node = FunStd_find_path(reader.database_path);
        if (!node) {
            // A damaged, empty or unreadable tree keeps its own, more
            // telling, code; a name that is not there is error 5.
            if (funstd_errno == 0 || funstd_errno == 3) FunStd_error(5, full);
            close_failed_open(stream);
            return nullptr;
        }
        if (node->kind() == 0) {
            FunStd_error(7, node->name);
            close_failed_open(stream);
            return nullptr;
        }
        long start = static_cast<long>(node->offset) + static_cast<long>(record_size) +
                     static_cast<long>(node->name.size()) + 1 + static_cast<long>(node->text.size()) + 1;
        long end = node->child_offset();
        long size = file_size(stream);
        if (end < start || end > size || os_fseek(stream, start, SEEK_SET) != 0) {
            FunStd_error(4);
            close_failed_open(stream);
            return nullptr;
        }
        reader.funstd_end = end;
        reader.funstd_ntype = node->kind();
    }

    reader.database_path.clear();
    FunStd_free_all_tree();
    profile_open = true;
    return stream;
}

std::size_t FunStd_read_text(void* buffer, std::size_t bytes, std::FILE* stream) {
    long end = funstd_reader().funstd_end;
    if (end > 0) {
        long at = os_ftell(stream);
        if (at < 0 || at >= end) return 0;
        bytes = std::min(bytes, static_cast<std::size_t>(end - at));
    }
    return os_fread(buffer, 1, bytes, stream);
}

void FunStd_close(bool& profile_open) {
    FunStdReader& reader = funstd_reader();
    FunStd_free_all_tree();
    reader.funstd_file = nullptr;
    reader.funstd_type = 255;
    reader.funstd_end = 0;
    reader.funstd_ntype = 0;
    reader.database_path.clear();
    profile_open = false;
}

}  // namespace zarn
