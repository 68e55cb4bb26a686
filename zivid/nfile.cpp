// The file layer's entry points: opening and classifying names, the handle
// list, the plain half of every operation, the operations built on read,
// write and seek for both halves, and start-up and shutdown with 0.ext.
// Everything that touches the element store is behind nfile_virtual.h.
//
// Invariants kept here:
// - every handle that nfopen returns is in the handle list until nfclose (or
//   CloseNfile) frees it; the standard handles are in no list, never freed;
// - a handle is virtual exactly when its container is set;
// - a profile handle reads only the text of its entry (funstd.h);
// - 0.ext is written only from a table that was read from it, or that this
//   program started afresh, so a missing or mismatched file is never
//   overwritten with a table that does not describe the containers.
#include "zivid/nfile.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "zivid/formatted.h"
#include "zivid/funstd.h"
#include "zivid/nfile_os.h"
#include "zivid/nfile_virtual.h"
#include "zivid/vstore.h"

namespace zarn {

NFILE STDIN;
NFILE STDOUT;
NFILE STDERR;

int dava_use = 1;
int name_of_me = 0;
int nfile_errno = 0;
int dava_read_only = 0;

NfileLayer& nfile_layer() {
    static NfileLayer layer;
    return layer;
}

namespace {

// The open handles in the order they were opened; a handle's 1-based place
// here is its (negated) number for nfileno and nfdopen.
std::vector<std::unique_ptr<NFILE>>& handles() {
    static std::vector<std::unique_ptr<NFILE>> list;
    return list;
}

int place_of(const NFILE* file) {
    auto& list = handles();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == file) return static_cast<int>(i) + 1;
    return 0;
}

bool is_standard(const NFILE* file) { return file == &STDIN || file == &STDOUT || file == &STDERR; }

// Frees a handle of the list; a handle in no list is left alone.
void unlist(NFILE* file) {
    auto& list = handles();
    auto it = std::find_if(list.begin(), list.end(), [file](const auto& h) { return h.get() == file; });
    if (it != list.end()) list.erase(it);
}

bool is_virtual(const NFILE* file) { return file->container != nullptr; }

// Records `code` and gives back an operation's failure value.
template <typename T>
T fail(int code, T value) {
    nfile_errno = code;
    return value;
}

// The same for a system call on a plain file that failed: its errno is kept
// for nfile_failure_reason, whatever the layer calls after it.
template <typename T>
T system_fail(int code, int error, T value) {
    nfile_layer().system_errno = error;
    nfile_errno = code;
    return value;
}

// The same for a failed write or flush of `file`'s stream, which also
// keeps the first such errno as the reason the stream is cut.
template <typename T>
T write_fail(NFILE* file, int error, T value) {
    if (file->write_error == 0) file->write_error = error;
    return system_fail(nfcode::short_write, error, value);
}

struct ModeLetters {
    std::string letters;  // lower case, 'o' removed
    bool read_only = false;
    bool profile = false;
};

ModeLetters parse_mode(std::string_view mode) {
    ModeLetters m;
    for (char c : mode) {
        if (c == 'o' || c == 'O') {
            m.read_only = true;
            continue;
        }
        m.letters.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    m.profile = m.letters.find('c') != std::string::npos;
    return m;
}

std::size_t last_component_start(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Decimal value of the leading digits of a stem; 0 when it begins with no
// digit. A value beyond the int32 range also gives 0 (a plain file), since
// no directory element can carry it.
std::int32_t stem_value(std::string_view stem) {
    std::int64_t value = 0;
    for (char c : stem) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) return 0;
    }
    return static_cast<std::int32_t>(value);
}

// What stands at a name that a write open refused, for the caller's message.
std::string write_refusal_text(TrustRefusal refusal) {
    switch (refusal) {
    case TrustRefusal::link: return "is a symbolic link, which is never written through: remove it";
    case TrustRefusal::notRegular: return "is not a regular file, which is never written to: remove it";
    case TrustRefusal::foreignOwner: return "belongs to another account, whose file is never written to: remove it";
    default: return {};
    }
}

NFILE* open_plain(NFILE* file, const std::string& mode) {
    TrustRefusal refusal = TrustRefusal::none;
    file->stream = os_fopen(file->name.c_str(), mode.c_str(), &refusal);
    if (!file->stream) {
        // The system's reason, for the line a caller prints before its
        // coded message ("No such file or directory", "Read-only file system").
        nfile_layer().system_errno = errno;
        nfile_errno = nfcode::open_failed;
        if (refusal != TrustRefusal::none) nfile_layer().open_problem = {file->name, write_refusal_text(refusal)};
        unlist(file);
        return nullptr;
    }
    file->can_read = mode.find('r') != std::string::npos || mode.find('+') != std::string::npos;
    file->can_write = mode.find_first_of("wa+") != std::string::npos;
    return file;
}

// Bytes of a request of `count` items of `size`, refusing overflow.
bool request_bytes(std::size_t size, std::size_t count, std::size_t& bytes) {
    return !__builtin_mul_overflow(size, count, &bytes);
}

// One-to-four byte reads used by nfgetc and ngetw: all-or-nothing.
bool read_exact(NFILE* file, void* buffer, std::size_t bytes) {
    return nfread(buffer, bytes, 1, file) == 1;
}

int write_ext_file() {
    NfileLayer& layer = nfile_layer();
    if (write_ext_table(layer.ext_path) == 0) return 0;
    if (!layer.close_problem) layer.close_problem = {layer.ext_path, std::strerror(errno)};
    return -1;
}

void reset_containers() {
    for (DavaContainer* c : {&dava_all, &dava_io, &dava_parser, &dava_gen, &dava_tmp}) {
        c->handle = -1;
        c->open_count = 0;
    }
}

// Demounts the containers that the running program may have changed, in
// the database of the first directory and in any other; -1 when any demount
// failed. Programs of no listed group then release the store.
int demount_all_databases() {
    int result = virtual_close_other_databases(0);
    if (demount_for_module({&dava_all, &dava_io, &dava_parser, &dava_gen, &dava_tmp}) != 0) result = -1;
    if (module_releases_store()) virtual_release_store(false);
    return result;
}

}  // namespace

int write_ext_table(const std::string& path) {
    auto image = ext_table_image(name_of_me);
    struct stat info{};
    mode_t mode = os_stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : os_default_file_mode();
    return os_replace_file(path, image, mode);
}

bool module_releases_store() {
    switch (name_of_me) {
    case program_number::driver:
    case program_number::syntax:
    case program_number::syntaxAgain:
    case program_number::data:
    case program_number::parallelism:
    case program_number::dataHelper:
    case program_number::fanHelper:
    case program_number::panHelper:
        return false;
    default: return true;
    }
}

int demount_for_module(const DatabaseContainers& set) {
    int result = 0;
    auto demount = [&result](DavaContainer* c) {
        if (c->handle != -1 && virtual_demount(*c) != 0) result = -1;
    };
    switch (name_of_me) {
    case program_number::driver:
    case program_number::syntax:
    case program_number::syntaxAgain:
        demount(set.all);
        demount(set.parser);
        break;
    case program_number::data:
    case program_number::parallelism:
    case program_number::dataHelper:
    case program_number::fanHelper:
    case program_number::panHelper:
        demount(set.io);
        demount(set.all);
        demount(set.tmp);
        break;
    default:
        for (DavaContainer* c : {set.all, set.io, set.parser, set.tmp, set.gen})
            if (!c->read_only) demount(c);
        break;
    }
    return result;
}

std::string_view nfile_error_text(int code) {
    switch (code) {
    case nfcode::ok: return "no error";
    case nfcode::no_memory: return "out of memory while opening";
    case nfcode::open_failed: return "opening the plain file or the profile database failed";
    case nfcode::init_failed: return "initialising the layer (0.ext) or mounting the container failed";
    case nfcode::array_create: return "creating the directory or data array of an extension failed";
    case nfcode::no_such_file: return "no such virtual file";
    case nfcode::close_failed: return "closing a plain file failed";
    case nfcode::no_write_right: return "writing to a handle opened without write right";
    case nfcode::short_write: return "short write on a plain file";
    case nfcode::seek_failed: return "positioning a plain file failed";
    case nfcode::bad_handle: return "null or unusable handle";
    case nfcode::seek_past_end: return "a seek went past the end";
    case nfcode::seek_before_start: return "a seek went before the start";
    case nfcode::bad_whence: return "whence other than 0, 1 and 2";
    case nfcode::tell_failed: return "reading the position of a plain file failed";
    case nfcode::read_failed: return "read failure or end of file on a plain file";
    case nfcode::no_read_right: return "reading from a virtual handle opened without read right";
    case nfcode::read_inconsistent: return "internal read inconsistency";
    case nfcode::virtual_eof: return "end of file or failure in a character, word or line read";
    case nfcode::unget_failed: return "pushing back a character on a plain file failed";
    case nfcode::not_on_virtual: return "operation not offered on a virtual file";
    case nfcode::empty_code: return "setting the empty code of a new array failed";
    case nfcode::element_access: return "loading or fixing an element of the store failed";
    case nfcode::element_update: return "marking an element of the store changed failed";
    case nfcode::already_open: return "the file is already open, or a new file of its extension cannot be created now";
    case nfcode::layer_closed: return "the layer is closed";
    case nfcode::read_only_container: return "write access to a read-only container";
    case nfcode::chain_past_last: return "read-only open of a file whose block chain runs past its last block";
    default: return "unknown file layer error";
    }
}

std::string nfile_failure_reason() {
    switch (nfile_errno) {
    case nfcode::open_failed: {
        const NfileLayer& layer = nfile_layer();
        if (layer.open_problem) return layer.open_problem.what;
        if (layer.system_errno != 0) return std::strerror(layer.system_errno);
        break;
    }
    case nfcode::close_failed:
    case nfcode::short_write: return std::strerror(nfile_layer().system_errno);
    case nfcode::element_access:
    case nfcode::element_update:
        if (V_error == V_E_IO) return std::strerror(V_errno);
        break;
    default: break;
    }
    return std::string(nfile_error_text(nfile_errno));
}

const NfileProblem& nfile_open_problem() { return nfile_layer().open_problem; }

const NfileProblem& nfile_close_problem() { return nfile_layer().close_problem; }

void nf_init_stdfiles() {
    if (STDIN.stream) return;
    os_report_file_size_limit_as_error();
    STDIN.stream = stdin;
    STDIN.can_read = true;
    STDOUT.stream = stdout;
    STDOUT.can_write = true;
    STDERR.stream = stderr;
    STDERR.can_write = true;
}

char* strlwr(char* text) {
    for (char* p = text; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return text;
}

int istrcmp(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return -1;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return -1;
    return 0;
}

NFILE* nfopen(std::string_view path, std::string_view mode) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    NfileLayer& layer = nfile_layer();
    layer.open_problem = {};
    virtual_configure_store();

    ModeLetters m = parse_mode(mode);
    auto owned = std::make_unique<NFILE>();
    owned->name.assign(path);
    NFILE* file = owned.get();
    handles().push_back(std::move(owned));

    if (m.profile) {
        bool profile_was_open = layer.profile_open;
        std::FILE* stream = FunStd_fopen(path, layer.profile_open);
        if (!stream) {
            nfile_errno = nfcode::open_failed;
            layer.system_errno = 0;  // the profile reader's own failure: the layer's words
            unlist(file);
            return nullptr;
        }
        file->stream = stream;
        file->can_read = true;
        // A type-1 database opens as an ordinary stream and leaves the
        // profile-open flag alone; every other type sets it.
        if (!profile_was_open && layer.profile_open) {
            file->profile = true;
            file->block_offset = 0;
            file->last_fill = 0;
        }
        return file;
    }

    int row = -1;
    if (dava_use) {
        auto dot = path.rfind('.');
        if (dot != std::string_view::npos) row = ext_find_row(path.substr(dot + 1));
    }
    if (row < 0) {
        std::string plain_mode;
        for (char c : m.letters)
            if (c != 't' && c != 'b') plain_mode.push_back(c);
        return open_plain(file, plain_mode);
    }

    std::size_t last = last_component_start(path);
    VirtualOpenRequest request;
    request.path.assign(path);
    request.mode = m.letters;
    request.read_only = m.read_only;
    request.extension_row = row;
    const DavaContainer* container = ext_array[static_cast<std::size_t>(row)].container;
    if (!container->file_name.empty()) request.container_path = std::string(path.substr(0, last)) + container->file_name;
    if (ext_array[static_cast<std::size_t>(row)].single) {
        request.file_number = 1;
    } else {
        auto dot = path.rfind('.');
        request.file_number = stem_value(path.substr(last, dot > last ? dot - last : 0));
    }

    if (!layer.initialised) {
        if (init_NFILE(path, last) != 0) {
            nfile_errno = nfcode::init_failed;
            layer.open_problem = layer.ext_problem;
            unlist(file);
            return nullptr;
        }
    } else if (layer.ext_failed && layer.ext_path == std::string(path.substr(0, last)) + "0.ext") {
        // Going on with the built-in table would hand out array numbers that
        // collide with the data already in the containers. (A database in
        // another directory keeps its own table, see the virtual half.)
        nfile_errno = nfcode::init_failed;
        layer.open_problem = layer.ext_problem;
        unlist(file);
        return nullptr;
    }

    switch (virtual_open(*file, request)) {
    case VirtualOpen::opened:
        assert(file->container != nullptr);
        return file;
    case VirtualOpen::plain:
        file->container = nullptr;
        return open_plain(file, m.letters);
    case VirtualOpen::failed:
        break;
    }
    if (nfile_errno == nfcode::ok) nfile_errno = nfcode::init_failed;
    unlist(file);
    return nullptr;
}

std::size_t nfread(void* buffer, std::size_t size, std::size_t count, NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return 0;
    std::size_t bytes = 0;
    if (!request_bytes(size, count, bytes)) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) {
        if (nfile_layer().closed) return fail(nfcode::layer_closed, 0);
        if (!file->can_read) return fail(nfcode::no_read_right, 0);
        if (bytes == 0) return 0;
        std::size_t got = virtual_read(*file, buffer, bytes);
        return got == bytes ? count : got / size;
    }
    if (file->profile) {
        if (bytes == 0) return 0;
        std::size_t got = FunStd_read_text(buffer, bytes, file->stream);
        if (got < bytes) nfile_errno = nfcode::read_failed;
        return got == bytes ? count : got / size;
    }
    std::size_t items = os_fread(buffer, size, count, file->stream);
    if (items < count) nfile_errno = nfcode::read_failed;
    return items;
}

std::size_t nfwrite(const void* data, std::size_t size, std::size_t count, NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, 0);
    std::size_t bytes = 0;
    if (!request_bytes(size, count, bytes)) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) {
        if (nfile_layer().closed) return fail(nfcode::layer_closed, 0);
        if (!file->can_write) return fail(nfcode::no_write_right, 0);
        if (size == 0) return count;
        if (bytes == 0) return 0;
        std::size_t put = virtual_write(*file, data, bytes);
        return put == bytes ? count : put / size;
    }
    if (size == 0) return count;
    std::size_t items = os_fwrite(data, size, count, file->stream);
    if (items < count) return write_fail(file, errno, items);
    return items;
}

int nfgetc(NFILE* file) {
    nf_init_stdfiles();
    if (!file) return fail(nfcode::bad_handle, -1);
    if (is_virtual(file) || file->profile) {
        unsigned char byte = 0;
        if (!read_exact(file, &byte, 1)) {
            nfile_errno = is_virtual(file) ? nfcode::virtual_eof : nfcode::read_failed;
            return -1;
        }
        return byte;
    }
    nfile_errno = nfcode::ok;
    int c = os_fgetc(file->stream);
    if (c == EOF) nfile_errno = nfcode::read_failed;
    return c;
}

int nfputc(int c, NFILE* file) {
    nf_init_stdfiles();
    if (!file) return fail(nfcode::bad_handle, -1);
    unsigned char byte = static_cast<unsigned char>(c);
    return nfwrite(&byte, 1, 1, file) == 1 ? byte : -1;
}

int ngetw(NFILE* file) {
    nf_init_stdfiles();
    if (!file) return fail(nfcode::bad_handle, -1);
    unsigned char b[4];
    if (!read_exact(file, b, 4)) {
        nfile_errno = is_virtual(file) ? nfcode::virtual_eof : nfcode::read_failed;
        return -1;
    }
    std::uint32_t word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<int>(word);
}

int nputw(int word, NFILE* file) {
    nf_init_stdfiles();
    if (!file) return fail(nfcode::bad_handle, -1);
    auto w = static_cast<std::uint32_t>(word);
    unsigned char b[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                          static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
    return nfwrite(b, 4, 1, file) == 1 ? word : -1;
}

int nungetc(int c, NFILE* file) {
    nf_init_stdfiles();
    if (!file) return fail(nfcode::bad_handle, -1);
    if (is_virtual(file)) return nfseek(file, -1, SEEK_CUR) == 0 ? 0 : -1;
    nfile_errno = nfcode::ok;
    int r = os_ungetc(c, file->stream);
    if (r == EOF) nfile_errno = nfcode::unget_failed;
    return r;
}

char* nfgets(char* buffer, int size, NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file || !buffer || size < 1) return fail(nfcode::bad_handle, nullptr);
    if (!is_virtual(file) && !file->profile) {
        char* r = os_fgets(buffer, size, file->stream);
        if (!r) nfile_errno = nfcode::read_failed;
        return r;
    }
    // Character by character, so that a virtual file or a profile entry ends
    // exactly where its own end is. A last line without a newline is still
    // returned, as from a plain file.
    int n = 0;
    while (n < size - 1) {
        int c = nfgetc(file);
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    if (n == 0 && size > 1) return fail(nfcode::virtual_eof, nullptr);
    nfile_errno = nfcode::ok;
    return buffer;
}

int nfputs(const char* text, NFILE* file) {
    nf_init_stdfiles();
    if (!file || !text) return fail(nfcode::bad_handle, -1);
    std::string_view t(text);
    if (t.empty()) return fail(nfcode::ok, 0);
    if (nfwrite(t.data(), 1, t.size(), file) != t.size()) return -1;
    return static_cast<unsigned char>(t.back());
}

int nfprintf(NFILE* file, const char* format, ...) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file || !format) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) {
        std::fputs("\nfprintf not realized for DAVA\n", stdout);
        nfile_errno = nfcode::not_on_virtual;
        return 0;
    }
    va_list args;
    va_start(args, format);
    std::string text;
    const bool expanded = appendFormattedV(text, format, args);
    va_end(args);
    if (!expanded) return -1;
    if (os_fwrite(text.data(), 1, text.size(), file->stream) != text.size()) return write_fail(file, errno, -1);
    return static_cast<int>(text.size());
}

int nfseek(NFILE* file, long offset, int whence) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, 1);
    if (is_virtual(file)) {
        if (nfile_layer().closed) return fail(nfcode::layer_closed, nfcode::layer_closed);
        return virtual_seek(*file, offset, whence);
    }
    if (os_fseek(file->stream, offset, whence) != 0) {
        // A seek writes out what is buffered first; when that failed, the
        // stream is cut, and this is why.
        if (file->can_write && file->write_error == 0 && std::ferror(file->stream) != 0) file->write_error = errno;
        return fail(nfcode::seek_failed, nfcode::seek_failed);
    }
    return 0;
}

long nftell(NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, -1);
    if (is_virtual(file)) {
        if (nfile_layer().closed) return fail(nfcode::layer_closed, -1);
        return file->position;
    }
    long p = os_ftell(file->stream);
    if (p == -1) nfile_errno = nfcode::tell_failed;
    return p;
}

int nfgetpos(NFILE* file, long* position) {
    if (!position) return fail(nfcode::bad_handle, -1);
    long p = nftell(file);
    if (p == -1) return -1;
    *position = p;
    return 0;
}

int nfsetpos(NFILE* file, const long* position) {
    if (!position) return fail(nfcode::bad_handle, 1);
    return nfseek(file, *position, SEEK_SET);
}

int nrewind(NFILE* file) { return nfseek(file, 0, SEEK_SET); }

int nfclose(NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, -1);
    if (is_standard(file)) {
        // The process's own streams stay open for the rest of the program.
        return os_fflush(file->stream) == 0 ? 0 : -1;
    }
    if (place_of(file) == 0) return fail(nfcode::bad_handle, -1);
    if (is_virtual(file)) {
        if (nfile_layer().closed) {
            nfile_errno = nfcode::layer_closed;
            unlist(file);
            return 0;
        }
        if (virtual_close(*file) != 0) return -1;
        unlist(file);
        return 0;
    }
    // A plain handle whose open was cut short (the program ended inside it)
    // has no stream yet: there is nothing to close.
    // A write that failed earlier (a full disk met while the buffer was
    // written out) leaves the stream's error set: the file is cut short even
    // when the close itself succeeds.
    const bool cut = file->stream != nullptr && file->can_write && std::ferror(file->stream) != 0;
    int result = file->stream ? os_fclose(file->stream) : 0;
    int error = errno;
    if (cut && result == 0) {
        result = EOF;
        error = file->write_error != 0 ? file->write_error : EIO;
    }
    file->stream = nullptr;
    std::free(file->memory);
    file->memory = nullptr;
    if (file->profile) FunStd_close(nfile_layer().profile_open);
    unlist(file);
    if (result != 0) return system_fail(nfcode::close_failed, error, -1);
    return 0;
}

NFILE* nfopen_memory(std::string_view name) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    auto owned = std::make_unique<NFILE>();
    owned->name.assign(name);
    // The stream keeps the buffer's address and size up to date in the
    // handle, which the list owns and never moves.
    owned->stream = open_memstream(&owned->memory, &owned->memory_size);
    if (owned->stream == nullptr) return fail(nfcode::no_memory, nullptr);
    owned->can_write = true;
    handles().push_back(std::move(owned));
    return handles().back().get();
}

int nfclose_memory(NFILE* file, std::string& bytes) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file || place_of(file) == 0 || is_virtual(file) || file->stream == nullptr)
        return fail(nfcode::bad_handle, -1);
    // Flushed by the close, which the seam counts like any other.
    const int result = os_fclose(file->stream);
    file->stream = nullptr;
    if (result == 0) bytes.assign(file->memory, file->memory_size);
    std::free(file->memory);
    file->memory = nullptr;
    unlist(file);
    return result == 0 ? 0 : fail(nfcode::close_failed, -1);
}

int nfflush(NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) return 0;
    if (os_fflush(file->stream) != 0) return write_fail(file, errno, EOF);
    return 0;
}

int nsetvbuf(NFILE* file, char* buffer, int mode, std::size_t size) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) return 0;
    return os_setvbuf(file->stream, buffer, mode, size);
}

int nfileno(NFILE* file) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    if (!file) return fail(nfcode::bad_handle, 0);
    if (is_virtual(file)) {
        if (nfile_layer().closed) return fail(nfcode::layer_closed, 0);
        return -place_of(file);
    }
    return fileno(file->stream);
}

NFILE* nfdopen(int number) {
    nf_init_stdfiles();
    auto& list = handles();
    if (number > 0) {
        for (auto& h : list)
            if (!is_virtual(h.get()) && h->stream && fileno(h->stream) == number) return h.get();
        for (NFILE* s : {&STDIN, &STDOUT, &STDERR})
            if (fileno(s->stream) == number) return s;
        return nullptr;
    }
    std::size_t place = static_cast<std::size_t>(-static_cast<long>(number));
    if (place == 0 || place > list.size()) return nullptr;
    return list[place - 1].get();
}

long nwrite(int number, const void* data, std::size_t count) {
    NFILE* file = nfdopen(number);
    if (!file) return -1;
    return static_cast<long>(nfwrite(data, 1, count, file));
}

long nread(int number, void* buffer, std::size_t count) {
    NFILE* file = nfdopen(number);
    if (!file) return -1;
    return static_cast<long>(nfread(buffer, 1, count, file));
}

long ntell(int number) {
    NFILE* file = nfdopen(number);
    if (!file) return -1;
    return nftell(file);
}

long nfilelength(int number) {
    NFILE* file = nfdopen(number);
    if (!file) return -1;
    if (is_virtual(file)) return file->length;
    struct stat info{};
    if (os_fstat(fileno(file->stream), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

int nchsize(int number, long length) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    NFILE* file = nfdopen(number);
    if (!file) return fail(nfcode::bad_handle, -1);
    if (!is_virtual(file)) {
        std::fputs("Function 'chsize' isn't supported in UNIX\n", stdout);
        nexit(-1);
    }
    if (file->container->read_only) return fail(nfcode::read_only_container, -1);
    return virtual_chsize(*file, length);
}

int nremove(std::string_view path) {
    nf_init_stdfiles();
    nfile_errno = nfcode::ok;
    NFILE* file = nfopen(path, "r");
    if (!file) {
        if (nfile_errno == nfcode::layer_closed) return 0;
        nfile_errno = nfcode::no_such_file;
        return -1;
    }
    if (!is_virtual(file)) {
        std::string name = file->name;
        nfclose(file);
        return os_unlink(name.c_str());
    }
    if (file->container->read_only) {
        nfclose(file);
        nfile_errno = nfcode::read_only_container;
        return -1;
    }
    if (virtual_remove(*file) == 0) {
        unlist(file);
        return 0;
    }
    int code = nfile_errno;
    nfclose(file);
    nfile_errno = code;
    return -1;
}

int init_NFILE(std::string_view path, std::size_t last_component) {
    NfileLayer& layer = nfile_layer();
    std::string directory(path.substr(0, std::min(last_component, path.size())));
    layer.ext_path = directory + "0.ext";
    layer.initialised = true;
    layer.closed = false;
    layer.ext_failed = false;
    layer.ext_problem = {};
    if (name_of_me == program_number::driver || name_of_me == program_number::syntax ||
        name_of_me == program_number::syntaxAgain) {
        if (virtual_start_afresh(directory)) return 0;
        layer.ext_failed = true;
        layer.ext_problem = layer.open_problem;
        return -1;
    }

    // The file is small and fixed in size; anything past its rows is ignored.
    std::vector<std::uint8_t> image(ext_file_size);
    std::FILE* in = os_fopen(layer.ext_path.c_str(), "rb");
    if (!in) {
        layer.ext_failed = true;
        // A missing 0.ext is a missing database: the caller's message about
        // the file it asked for says all there is to say.
        if (errno != ENOENT) layer.ext_problem = {layer.ext_path, std::string("cannot be read: ") + std::strerror(errno)};
        return -1;
    }
    std::size_t got = os_fread(image.data(), 1, image.size(), in);
    bool read_error = std::ferror(in) != 0;
    os_fclose(in);
    image.resize(got);
    std::int32_t creator = 0;
    ExtLoad load = read_error ? ExtLoad::damaged : ext_table_load(image, creator);
    if (load == ExtLoad::loaded) return 0;
    if (load == ExtLoad::stamp_older || load == ExtLoad::stamp_newer) {
        std::printf("\nError: DAVA files created by %.*s", static_cast<int>(ext_creator_label(creator).size()),
                    ext_creator_label(creator).data());
        std::printf(load == ExtLoad::stamp_older ? ", that was compiled with younger version of ZIVID.\n"
                                                 : ", that was compiled with older version of ZIVID.\n");
        std::fflush(stdout);
    }
    layer.ext_failed = true;
    layer.ext_problem = {layer.ext_path, load == ExtLoad::damaged ? "is damaged" : "was written by another version"};
    return -1;
}

int CloseNfile(int status) {
    nf_init_stdfiles();
    NfileLayer& layer = nfile_layer();
    auto& list = handles();

    // Virtual handles first: closing them updates their directory elements.
    for (std::size_t i = 0; i < list.size();) {
        NFILE* file = list[i].get();
        if (is_virtual(file) && nfclose(file) == 0) continue;  // the list shrank at i
        ++i;
    }
    if (!dava_use) return 1;

    layer.closed = true;
    layer.initialised = false;
    layer.profile_open = false;
    nfile_errno = nfcode::ok;
    while (!list.empty()) {
        NFILE* file = list.front().get();
        const bool plain = !is_virtual(file);
        const std::string name = file->name;
        if (nfclose(file) == 0) continue;
        // A plain file still open at a good end is one of the program's
        // results: one that cannot be written out fails the end like 0.ext.
        if (status == 0 && plain && !layer.close_problem) layer.close_problem = {name, nfile_failure_reason()};
        if (!list.empty() && list.front().get() == file) list.erase(list.begin());
    }

    int result = 0;
    if (status == 0) {
        // Without a path no virtual file was opened, and after a failed
        // initialisation no container was touched: in both cases the 0.ext on
        // disk (if any) still describes the containers and is kept.
        if (!layer.ext_path.empty() && !layer.ext_failed) {
            if (write_ext_file() != 0) {
                virtual_close_other_databases(-1);
                virtual_release_store(name_of_me == program_number::reader);
                reset_containers();
                layer.ext_path.clear();
                return -1;
            }
        }
        result = demount_all_databases();
    }
    virtual_close_other_databases(-1);  // after a non-zero status: forgotten, nothing written
    layer.ext_path.clear();
    layer.ext_failed = false;
    reset_containers();
    return result;
}

void nexit(int status) {
    if (name_of_me != program_number::driver && name_of_me != program_number::syntaxAgain) {
        int closed = CloseNfile(status);
        if (closed < 0) status = -6;
        else if (closed == 0) virtual_release_store(name_of_me == program_number::reader);
        // An earlier close that failed to write leaves a database that must
        // not pass for complete, whoever closed the layer first.
        if (status == 0 && nfile_layer().close_problem) status = -6;
    }
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace zarn
