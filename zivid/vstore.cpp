// The element store: start-up and release, containers (mounting, demounting,
// the on-disk header and directory), arrays, errors and container file I/O.
//
// Invariants the store keeps:
// - A container file is *clean* (byte 0 of its header is 1) only while no
//   program has it mounted for writing. Mounting a writable container clears
//   the flag on disk at once; only a demount that has written back every
//   changed element, every dirty index page and the directory sets it again.
//   A container whose write-back ever failed is never marked clean, and a
//   container found unclean at mount is refused, so damage is always seen.
// - An element is *pinned* while it is fixed (`V_fix_elm`) or busy (a load or
//   resize is working on it); eviction skips pinned elements. Everything else
//   may be evicted by any call that allocates.
// - A changed element is written to its file only when it is evicted, when
//   its container is demounted, or on request (`V_swap_demon`, `V_pump`); a
//   changed element whose write failed stays cached and changed.
// - Space in a container file is only ever taken at its end; nothing moves.
//
// State changes: not started -> started (`V_init`, first `V_mount`);
// started -> not started (`V_exit`, `V_close`). Container: mounted (`V_mount`)
// -> demounted and clean on disk (`V_demount`).
#include "zivid/vstore.h"

#include "zivid/endian.h"
#include "zivid/vstore_internal.h"
#include "zivid/nfile_os.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace zarn {

int V_error = 0;
int V_errno = 0;

namespace store {

std::vector<std::unique_ptr<Container>> containers;

namespace {

VConf conf;
bool started = false;
int pool_handle = -1;

// Temporary container files are made here and removed at release, at
// demount, and as a last resort when the process ends normally.
std::string temporary_pattern() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = (dir && *dir) ? dir : "/tmp";
    if (pattern.back() != '/') pattern += '/';
    return pattern + "zarnXXXXXX";
}

struct TemporaryReaper {
    ~TemporaryReaper() {
        for (auto& c : containers)
            if (c && c->kind != ContainerKind::named && !c->path.empty()) ::unlink(c->path.c_str());
    }
} reaper;

std::vector<std::uint8_t> encode_header(std::uint8_t clean, std::int32_t arrays, std::int32_t table_size,
                                        std::int32_t directory);
bool write_at(Container& c, std::int32_t offset, const void* buffer, std::int32_t length);

bool ensure_open(Container& c) {
    if (c.fd >= 0) return true;
    const bool creating = c.kind == ContainerKind::named && !c.file_exists && !c.fd_read_only;
    if (c.fd_read_only) {
        // Read as the system reads: a database the user keeps may be a link.
        c.fd = os_open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (c.fd < 0) {
            hard_error(V_E_IO);
            return false;
        }
    } else {
        // A container is written only as the user's own regular file at its
        // name, by the open-and-check step: never through a link, never into
        // a pipe (which would also hold the open), and a new one is made
        // exclusively, so anything at its name by then is not the user's.
        OpenRules rules;
        rules.forWriting = true;
        rules.create = creating ? Creation::only : Creation::never;
        rules.createMode = 0600;
        CheckedFile file = openCheckedFile(c.path, rules);
        switch (file.refusal) {
            case TrustRefusal::none: break;
            case TrustRefusal::link:
            case TrustRefusal::notRegular:
            case TrustRefusal::foreignOwner: hard_error(V_E_NOT_OWN_FILE); return false;
            default:
                errno = file.error;
                hard_error(errno == EEXIST ? V_E_NOT_OWN_FILE : V_E_IO);
                return false;
        }
        c.fd = file.fd.release();
    }
    c.file_exists = true;
    c.read_blocks.reset();  // nothing read through an earlier descriptor is trusted
    if (creating) {
        // A new container carries its magic (and the unclean mark) from its
        // first byte on, so that whatever a killed program leaves behind is
        // recognised as a container and never taken for a stranger's file.
        auto header = encode_header(0, 0, 0, 0);
        if (!write_at(c, 0, header.data(), kHeaderSize)) {
            c.write_failed = true;
            return false;
        }
    }
    return true;
}

bool seek_to(Container& c, std::int32_t offset) {
    if (!ensure_open(c)) return false;
    if (os_lseek(c.fd, offset, SEEK_SET) != offset) {
        hard_error(V_E_IO);
        return false;
    }
    return true;
}

// Moves exactly `length` bytes with `step` (a read or a write of the seam),
// going on after partial transfers and interruptions.
template <typename Step>
bool transfer_exact(std::int32_t length, Step step) {
    std::int32_t done = 0;
    while (done < length) {
        ssize_t n = step(done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            hard_error(V_E_IO);
            return false;
        }
        done += static_cast<std::int32_t>(n);
    }
    return true;
}

// The raw operations (V_mread, V_mwrite) work at the file position.
bool read_exact(Container& c, void* buffer, std::int32_t length) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    return transfer_exact(length, [&](std::int32_t at, size_t n) { return os_read(c.fd, p + at, n); });
}

bool write_exact(Container& c, const void* buffer, std::int32_t length) {
    if (c.fd_read_only) {
        hard_error(V_E_IO);
        return false;
    }
    c.read_blocks.reset();  // where the file position lies is not tracked
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    return transfer_exact(length, [&](std::int32_t at, size_t n) { return os_write(c.fd, p + at, n); });
}

// Everything else reads and writes at an offset, one system call each: no
// seek, and no file position that one transfer could leave for another.
bool read_at(Container& c, std::int32_t offset, void* buffer, std::int32_t length) {
    if (!ensure_open(c)) return false;
    auto* p = static_cast<std::uint8_t*>(buffer);
    return transfer_exact(length, [&](std::int32_t at, size_t n) { return os_pread(c.fd, p + at, n, offset + at); });
}

bool write_at(Container& c, std::int32_t offset, const void* buffer, std::int32_t length) {
    if (!ensure_open(c)) return false;
    if (c.fd_read_only) {
        hard_error(V_E_IO);
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    const bool written =
        transfer_exact(length, [&](std::int32_t at, size_t n) { return os_pwrite(c.fd, p + at, n, offset + at); });
    if (c.read_blocks) {
        ReadBlocks& r = *c.read_blocks;
        const std::int64_t end = std::int64_t(offset) + length;
        const std::int64_t first = offset / ReadBlocks::kBlockBytes;
        for (std::int64_t b = first; length > 0 && b * ReadBlocks::kBlockBytes < end; ++b) {
            const int slot = static_cast<int>(b % ReadBlocks::kBlocks);
            if (r.number[slot] != b) continue;
            const std::int64_t start = b * ReadBlocks::kBlockBytes;
            const std::int64_t from = std::max<std::int64_t>(offset, start);
            const std::int64_t to = std::min<std::int64_t>(end, start + ReadBlocks::kBlockBytes);
            // A failed write leaves the file's bytes unknown; a write past
            // what the block holds would leave a hole in it.
            if (!written || from > start + r.valid[slot]) {
                r.number[slot] = -1;
                continue;
            }
            std::memcpy(r.block(slot) + (from - start), p + (from - offset), static_cast<std::size_t>(to - from));
            r.valid[slot] = static_cast<std::int32_t>(std::max<std::int64_t>(r.valid[slot], to - start));
        }
    }
    return written;
}

// Reads up to a whole block into its slot; the bytes read, or -1.
std::int32_t fill_block(Container& c, ReadBlocks& r, int slot, std::int64_t block) {
    std::uint8_t* p = r.block(slot);
    const off_t start = static_cast<off_t>(block * ReadBlocks::kBlockBytes);
    std::int32_t done = 0;
    while (done < ReadBlocks::kBlockBytes) {
        ssize_t n = os_pread(c.fd, p + done, static_cast<size_t>(ReadBlocks::kBlockBytes - done), start + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::int32_t>(n);
    }
    return done;
}

// Container header, 24 bytes at offset 0:
//   0  1  clean flag (1 = closed cleanly)
//   1  9  magic "DAVA 2.1" and NUL
//  10  2  not used
//  12  4  number of arrays in the directory
//  16  4  array table size (highest array number + 1)
//  20  4  offset of the directory
std::vector<std::uint8_t> encode_header(std::uint8_t clean, std::int32_t arrays,
                                        std::int32_t table_size, std::int32_t directory) {
    ByteWriter w;
    w.u8(clean);
    w.bytes(std::string_view(kMagic, sizeof kMagic));
    w.zeros(2);
    w.i32(arrays);
    w.i32(table_size);
    w.i32(directory);
    return w.take();
}

// Array descriptor, 48 bytes, in the order of ArrayDescriptor's fields:
// kind, empty code, lowest, highest, end, index levels, page size,
// element size, then the root key (key, page offset, size, last position).
void encode_descriptor(ByteWriter& w, const ArrayDescriptor& d) {
    for (std::int32_t v : {d.kind, d.empty_code, d.lowest, d.highest, d.end, d.levels, d.page_size,
                           d.element_size, d.root.key, d.root.offset, d.root.size, d.root.count})
        w.i32(v);
}

ArrayDescriptor decode_descriptor(ByteReader& r) {
    ArrayDescriptor d;
    for (std::int32_t* f : {&d.kind, &d.empty_code, &d.lowest, &d.highest, &d.end, &d.levels,
                            &d.page_size, &d.element_size, &d.root.key, &d.root.offset,
                            &d.root.size, &d.root.count})
        *f = r.i32();
    return d;
}

bool descriptor_sane(const ArrayDescriptor& d, std::int64_t file_length) {
    if (d.page_size < 2 || d.page_size > kMaxPageSize) return false;
    if (d.element_size < 0 || d.levels < 0 || d.levels > 64) return false;
    if (d.levels > 0 && (d.root.offset < kHeaderSize || d.root.offset >= file_length ||
                         d.root.count < 0 || d.root.count > d.page_size))
        return false;
    return true;
}

// Reads header and directory of an existing container file. False with
// V_error set when the file is not a sound container.
bool load_existing(Container& c, bool& unclean) {
    struct stat st{};
    if (os_fstat(c.fd, &st) != 0) {
        hard_error(V_E_IO);
        return false;
    }
    std::int64_t length = st.st_size;
    std::uint8_t header[kHeaderSize];
    if (length < kHeaderSize || length > std::numeric_limits<std::int32_t>::max()) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    if (!read_at(c, 0, header, kHeaderSize)) return false;
    if (std::memcmp(header + 1, kMagic, sizeof kMagic) != 0) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    unclean = header[0] == 0;
    ByteReader hr({header + 12, 12});
    std::int32_t count = hr.i32(), table_size = hr.i32(), directory = hr.i32();
    std::int64_t directory_end = std::int64_t(directory) + std::int64_t(count) * kDirectoryEntrySize;
    if (count < 0 || table_size < 0 || table_size > (1 << 24) || count > table_size ||
        (count > 0 && directory < kHeaderSize) || directory < 0 || directory_end > length) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * kDirectoryEntrySize);
    if (count > 0 && !read_at(c, directory, entries.data(), static_cast<std::int32_t>(entries.size())))
        return false;
    c.arrays.clear();
    c.arrays.resize(static_cast<std::size_t>(table_size) + 1);
    ByteReader r(entries);
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t number = r.i32();
        ArrayDescriptor d = decode_descriptor(r);
        if (!r.ok() || number < 0 || number >= table_size || c.arrays[number] ||
            !descriptor_sane(d, length)) {
            hard_error(V_E_NOT_CONTAINER);
            return false;
        }
        c.arrays[number] = std::make_unique<ArrayDescriptor>(d);
    }
    c.array_count = count;
    c.directory_offset = directory;
    c.end = static_cast<std::int32_t>(length);
    return true;
}

void close_quietly(Container& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    c.read_blocks.reset();
}

int free_slot() {
    for (std::size_t k = 0; k < containers.size(); ++k)
        if (!containers[k]) return static_cast<int>(k);
    containers.resize(containers.size() + 5);
    return free_slot();
}

bool sync(Container& c) {
    if (!ensure_open(c)) return false;
    if (os_fsync(c.fd) != 0) {
        hard_error(V_E_IO);
        return false;
    }
    return true;
}

// Writes the directory and a clean header of a named container. Directory:
// one 52-byte entry per live array in ascending number, the array number
// (int32) followed by its 48-byte descriptor. It is rewritten in place unless
// arrays were added since it was last written; then a new one goes to the end.
// The header is written last, so a container is marked clean only once
// everything it refers to is on disk.
bool write_directory(Container& c) {
    ByteWriter w;
    std::int32_t live = 0, table_size = 0;
    for (std::size_t k = 0; k < c.arrays.size(); ++k) {
        if (!c.arrays[k]) continue;
        w.i32(static_cast<std::int32_t>(k));
        encode_descriptor(w, *c.arrays[k]);
        ++live;
        table_size = static_cast<std::int32_t>(k) + 1;
    }
    std::int32_t directory = c.directory_offset;
    if (live > c.array_count || (live > 0 && directory == 0)) {
        directory = take_space(c, static_cast<std::int32_t>(w.size()));
        if (directory < 0) return false;
    }
    if (live > 0 && !write_at(c, directory, w.data().data(), static_cast<std::int32_t>(w.size())))
        return false;
    c.directory_offset = live > 0 ? directory : c.directory_offset;
    c.array_count = live;
    // Everything the clean mark vouches for must be on the disk before the
    // mark is, and the mark itself before the container counts as closed.
    if (!sync(c)) return false;
    auto header = encode_header(1, live, table_size, c.directory_offset);
    if (!write_at(c, 0, header.data(), kHeaderSize)) return false;
    if (sync(c)) return true;
    // The mark may or may not be on the disk: take it back as far as we can,
    // since the demount is reported as failed.
    int saved = V_error;
    auto unclean = encode_header(0, live, table_size, c.directory_offset);
    write_at(c, 0, unclean.data(), kHeaderSize);
    V_error = saved;
    return false;
}

void* system_allocate(std::size_t n) { return std::malloc(n); }

}  // namespace

int Container::live_arrays() const {
    int n = 0;
    for (const auto& a : arrays) n += a != nullptr;
    return n;
}

VConf& configuration() { return conf; }

void hard_error(int code) {
    if (code == V_E_IO) V_errno = errno;
    V_error = code;
    if (conf.error_hook) conf.error_hook();
}

bool soft_error_goes_on(int code) {
    V_error = code;
    if (conf.fatal_query && conf.fatal_query()) {
        V_error = V_E_FATAL;
        if (conf.error_hook) conf.error_hook();
        return false;
    }
    return true;
}

bool file_read(Container& c, std::int32_t offset, void* buffer, std::int32_t length) {
    const std::int64_t block = offset / ReadBlocks::kBlockBytes;
    const std::int64_t last = (std::int64_t(offset) + length - 1) / ReadBlocks::kBlockBytes;
    const bool one_block = offset >= 0 && length > 0 && last == block;
    if (!one_block || !ensure_open(c)) return read_at(c, offset, buffer, length);
    if (!c.read_blocks) c.read_blocks = std::make_unique<ReadBlocks>();
    ReadBlocks& r = *c.read_blocks;
    const int slot = static_cast<int>(block % ReadBlocks::kBlocks);
    if (r.number[slot] != block) {
        r.number[slot] = -1;
        const std::int32_t got = fill_block(c, r, slot, block);
        if (got < 0) {
            hard_error(V_E_IO);
            return false;
        }
        r.number[slot] = block;
        r.valid[slot] = got;
    }
    const std::int32_t at = offset - static_cast<std::int32_t>(block * ReadBlocks::kBlockBytes);
    // Bytes past what the file holds: the exact read reports them.
    if (at + length > r.valid[slot]) return read_at(c, offset, buffer, length);
    std::memcpy(buffer, r.block(slot) + at, static_cast<std::size_t>(length));
    return true;
}

bool file_write(Container& c, std::int32_t offset, const void* buffer, std::int32_t length) {
    if (!write_at(c, offset, buffer, length)) {
        c.write_failed = true;
        return false;
    }
    return true;
}

std::int32_t take_space(Container& c, std::int32_t length) {
    std::int64_t even = (std::int64_t(length) + 1) & ~std::int64_t(1);
    if (length < 0 || c.end + even > std::numeric_limits<std::int32_t>::max()) {
        hard_error(V_E_MEMORY);
        return -1;
    }
    std::int32_t at = c.end;
    c.end = static_cast<std::int32_t>(c.end + even);
    return at;
}

bool ends_at_end(const Container& c, std::int64_t end) { return ((end + 1) & ~std::int64_t(1)) == c.end; }

std::int32_t take_space_from(Container& c, std::int64_t end, std::int32_t length) {
    std::int64_t new_end = (end + std::int64_t(length) + 1) & ~std::int64_t(1);
    if (length < 0 || !ends_at_end(c, end) || new_end > std::numeric_limits<std::int32_t>::max()) {
        hard_error(V_E_MEMORY);
        return -1;
    }
    c.end = static_cast<std::int32_t>(new_end);
    return static_cast<std::int32_t>(end);
}

void* allocate_raw(std::size_t n) {
    return conf.allocate ? conf.allocate(n) : system_allocate(n);
}

void release_raw(void* p) {
    if (conf.release) conf.release(p);
    else std::free(p);
}

}  // namespace store

using namespace store;

VConf* V_conf_ptr() { return &conf; }
bool V_started() { return started; }

ContainerFile V_file_state(const char* path) {
    int fd = os_open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ContainerFile::missing : ContainerFile::not_container;
    std::uint8_t header[1 + sizeof kMagic] = {};
    std::size_t got = 0;
    while (got < sizeof header) {
        ssize_t n = os_read(fd, header + got, sizeof header - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got == 0) return ContainerFile::unclean;
    if (got < sizeof header || std::memcmp(header + 1, kMagic, sizeof kMagic) != 0) return ContainerFile::not_container;
    return header[0] == 1 ? ContainerFile::clean : ContainerFile::unclean;
}

const char* V_path(int handle) {
    Container* c = container_at(handle);
    return c ? c->path.c_str() : nullptr;
}

int V_init() {
    if (started) return 0;
    // An external swap area is never available on this platform; the
    // configured size is accepted and ignored.
    os_report_file_size_limit_as_error();
    element_cache_start();
    page_cache_start();
    V_error = 0;
    conf.touch = 0;
    started = true;
    return 0;
}

int V_mount(const char* path) {
    if (!started && V_init() < 0) return -1;
    if (!path && pool_handle >= 0) return pool_handle;
    auto c = std::make_unique<Container>();
    c->fd_read_only = dava_read_only == 1;
    if (!path || !*path) {
        c->kind = path ? ContainerKind::temporary : ContainerKind::pool;
        std::string pattern = temporary_pattern();
        c->fd = os_mkstemp(pattern.data());
        if (c->fd < 0) {
            hard_error(V_E_IO);
            return -1;
        }
        c->path = pattern;
        c->fd_read_only = false;
        c->file_exists = true;
    } else {
        c->kind = ContainerKind::named;
        c->path = path;
        struct stat st{};
        if (os_stat(path, &st) == 0) {
            c->file_exists = true;
            if (!ensure_open(*c)) return -1;
            bool unclean = false;
            if (!load_existing(*c, unclean)) {
                close_quietly(*c);
                return -1;
            }
            // A container left unclean by an earlier run may hold half-written
            // data; the caller must see that instead of reading on.
            if (unclean) {
                close_quietly(*c);
                hard_error(V_E_UNCLEAN);
                return -1;
            }
            if (!c->fd_read_only) {
                auto header = encode_header(0, c->array_count,
                                            static_cast<std::int32_t>(c->arrays.size()) - 1,
                                            c->directory_offset);
                // The unclean mark must be on the disk before any change is,
                // or a crash could leave changed data under a clean mark.
                if (!write_at(*c, 0, header.data(), kHeaderSize) || !sync(*c)) {
                    if (!soft_error_goes_on(V_E_HEADER_REWRITE)) {
                        close_quietly(*c);
                        return -1;
                    }
                }
            }
        } else if (errno != ENOENT) {
            hard_error(V_E_IO);
            return -1;
        }
    }
    int slot = free_slot();
    containers[slot] = std::move(c);
    if (containers[slot]->kind == ContainerKind::pool) pool_handle = slot;
    return slot;
}

int V_demount(int handle) {
    if (V_test_fn(handle) < 0) return -1;
    Container& c = *containers[handle];
    if (c.kind == ContainerKind::pool) {
        hard_error(V_E_POOL_DEMOUNT);
        return -1;
    }
    if (c.kind == ContainerKind::named) {
        if (drop_container_elements(handle, true) < 0) return -1;
        if (V_drop_buf(handle, true) < 0) return -1;
        if (c.write_failed) {
            hard_error(V_E_IO);
            return -1;
        }
        assert(!c.write_failed);  // a poisoned container never reaches its clean header
        if (!c.fd_read_only && !write_directory(c)) return -1;
    } else {
        drop_container_elements(handle, false);
        V_drop_buf(handle, false);
    }
    if (c.fd >= 0) {
        int fd = c.fd;
        c.fd = -1;
        if (os_close(fd) != 0) {
            hard_error(V_E_IO);
            return -1;
        }
    }
    if (c.kind == ContainerKind::temporary && os_unlink(c.path.c_str()) != 0) {
        hard_error(V_E_IO);
        return -1;
    }
    containers[handle].reset();
    return 0;
}

int V_close() {
    if (!started) return V_exit();
    int result = 0;
    for (std::size_t k = 0; k < containers.size(); ++k)
        if (containers[k] && static_cast<int>(k) != pool_handle &&
            V_demount(static_cast<int>(k)) < 0)
            result = -1;
    V_exit();
    return result;
}

int V_exit() {
    if (!started) return soft_error_goes_on(V_E_NOT_STARTED) ? 0 : -1;
    element_cache_reset();
    page_cache_release();
    for (auto& c : containers) {
        if (!c) continue;
        close_quietly(*c);
        if (c->kind != ContainerKind::named) ::unlink(c->path.c_str());
    }
    containers.clear();
    pool_handle = -1;
    started = false;
    return 0;
}

int cb_hndl() {
    V_exit();
    return 0;
}

int V_test_fn(int handle) {
    if (!started || !container_at(handle)) {
        hard_error(V_E_CONTAINER);
        return -1;
    }
    return 0;
}

int V_test_an(int handle, int array) {
    if (V_test_fn(handle) < 0) return -1;
    if (!array_at(handle, array)) {
        hard_error(V_E_ARRAY);
        return -1;
    }
    return 0;
}

int V_test_er(int handle, int array, std::int32_t index) {
    if (V_test_an(handle, array) < 0) return -1;
    const ArrayDescriptor& d = *array_at(handle, array);
    if (index < d.lowest || index > d.highest) {
        hard_error(V_E_RANGE);
        return -1;
    }
    return 0;
}

int V_newarr(int handle, int kind, std::int32_t element_size) {
    if (V_test_fn(handle) < 0) return -1;
    if (element_size < 0) {
        hard_error(V_E_RANGE);
        return -1;
    }
    Container& c = *containers[handle];
    std::size_t slot = 0;
    while (slot < c.arrays.size() && c.arrays[slot]) ++slot;
    if (slot == c.arrays.size()) c.arrays.resize(c.arrays.size() + 5);
    auto d = std::make_unique<ArrayDescriptor>();
    d->kind = kind;
    d->element_size = element_size;
    c.arrays[slot] = std::move(d);
    return static_cast<int>(slot);
}

int V_delarr(int handle, int array) {
    if (V_test_an(handle, array) < 0) return -1;
    drop_array_elements(handle, array);
    containers[handle]->arrays[array].reset();
    return 0;
}

int V_set_page_size(int handle, int array, int page_size) {
    if (V_test_an(handle, array) < 0) return -1;
    ArrayDescriptor& d = *array_at(handle, array);
    // A page of P+1 keys must fit a spare page buffer, and a split needs
    // at least three keys to leave both halves non-empty.
    if (d.levels != 0 || page_size < 2 || page_size > kMaxPageSize) {
        hard_error(V_E_PAGE_SIZE);
        return -1;
    }
    d.page_size = page_size;
    return 0;
}

int V_set_elms_range(int handle, int array, std::int32_t lowest, std::int32_t highest) {
    if (V_test_an(handle, array) < 0) return -1;
    ArrayDescriptor& d = *array_at(handle, array);
    if (conf.check && d.end > 0 && (lowest > 0 || highest < d.end - 1) &&
        !soft_error_goes_on(V_E_NARROW))
        return -1;
    d.lowest = lowest;
    d.highest = highest;
    return 0;
}

std::int32_t V_arr_end(int handle, int array) {
    if (V_test_an(handle, array) < 0) return -1;
    return array_at(handle, array)->end;
}

int V_set_arr_end(int handle, int array, std::int32_t end) {
    if (V_test_an(handle, array) < 0) return -1;
    ArrayDescriptor& d = *array_at(handle, array);
    if (end < d.end) d.end_bounds_places = false;
    d.end = end;
    return 0;
}

std::int32_t V_celm_size(int handle, int array) {
    if (V_test_an(handle, array) < 0) return 0;
    return array_at(handle, array)->element_size;
}

int V_set_empt_code(int handle, int array, int code) {
    if (V_test_an(handle, array) < 0) return -1;
    array_at(handle, array)->empty_code = code;
    return 0;
}

int V_arrays_in_file(int handle) {
    if (V_test_fn(handle) < 0) return -1;
    return containers[handle]->live_arrays();
}

int* V_arrays_table(int handle, int* out) {
    if (V_test_fn(handle) < 0 || !out) return nullptr;
    int n = 0;
    const Container& c = *containers[handle];
    for (std::size_t k = 0; k < c.arrays.size(); ++k)
        if (c.arrays[k]) out[n++] = static_cast<int>(k);
    return out;
}

int V_set_csw(int handle, VHook load_hook, VHook write_hook, VHook third_hook) {
    if (V_test_fn(handle) < 0) return -1;
    Container& c = *containers[handle];
    c.load_hook = load_hook;
    c.write_hook = write_hook;
    c.third_hook = third_hook;
    return 0;
}

int V_mset(int handle, std::int32_t offset) {
    if (V_test_fn(handle) < 0) return -1;
    return seek_to(*containers[handle], offset) ? 0 : -1;
}

std::int32_t V_mtell(int handle) {
    if (V_test_fn(handle) < 0) return -1;
    Container& c = *containers[handle];
    if (!ensure_open(c)) return -1;
    off_t at = os_lseek(c.fd, 0, SEEK_CUR);
    if (at < 0) hard_error(V_E_IO);
    return static_cast<std::int32_t>(at);
}

int V_mread(int handle, void* buffer, std::int32_t length) {
    if (V_test_fn(handle) < 0) return -1;
    Container& c = *containers[handle];
    return ensure_open(c) && read_exact(c, buffer, length) ? 0 : -1;
}

int V_mwrite(int handle, const void* buffer, std::int32_t length) {
    if (V_test_fn(handle) < 0) return -1;
    Container& c = *containers[handle];
    return ensure_open(c) && write_exact(c, buffer, length) ? 0 : -1;
}

std::int32_t V_tail(int handle, std::int32_t length) {
    if (V_test_fn(handle) < 0) return -1;
    return take_space(*containers[handle], length);
}

long filelength(int descriptor) {
    struct stat st{};
    if (os_fstat(descriptor, &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

}  // namespace zarn
