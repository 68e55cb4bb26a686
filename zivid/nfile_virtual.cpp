// The virtual half of the file layer: a virtual file is a chain of 64-byte
// blocks kept as elements of two arrays of a container in the element store,
// the directory array of its extension and the data array.
//
// Invariants kept here:
// - the blocks of a file form a chain from its first to its last block, and
//   block numbers rise along the chain, so comparing numbers tells whether a
//   walk has gone past either end;
// - the last block always has room (last fill < 64): filling a block chains a
//   fresh empty block behind it at once;
// - the open bit of a directory element is set exactly while a handle has the
//   file open; for a non-single extension the header's open bit is set while
//   any file of the extension is open, so no new file can take blocks then;
// - the header element is fixed for the whole of a write, since a write may
//   hand out new block numbers from it; every other element is used only
//   between two store calls, or fixed.
// Directory and header elements are marked changed at open (unless opened
// with the read-only letter), at close and by every write; data blocks when
// written. The store writes them to the container file when it evicts them
// or when the container is demounted.
#include "zivid/nfile_virtual.h"

#include "zivid/endian.h"
#include "zivid/nfile_os.h"
#include "zivid/temporary_names.h"
#include "zivid/vstore.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <memory>

namespace zarn {
namespace {

constexpr std::int32_t kBlockData = 64;
constexpr std::int32_t kBlockSize = 72;
constexpr std::int32_t kDirectoryElementSize = 20;
constexpr std::int32_t kNoBlock = 2147483647;
constexpr std::uint8_t kOpenBit = 1;
constexpr std::uint8_t kRemovedBit = 2;

// Directory element n >= 1 (20 bytes):
//   0  4  first block (0 = the file does not exist)
//   4  4  last block
//   8  4  length in bytes
//  12  4  last fill: bytes used in the last block, 0..63
//  16  1  flags: bit 0 open, bit 1 removed
//  17  3  not used
struct DirectoryElement {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t length = 0;
    std::int32_t last_fill = 0;
    std::uint8_t flags = 0;

    static DirectoryElement read(const std::uint8_t* bytes) {
        ByteReader r({bytes, static_cast<std::size_t>(kDirectoryElementSize)});
        DirectoryElement e;
        e.first = r.i32();
        e.last = r.i32();
        e.length = r.i32();
        e.last_fill = r.i32();
        e.flags = r.u8();
        return e;
    }
    void write(std::uint8_t* bytes) const {
        ByteWriter w;
        w.i32(first);
        w.i32(last);
        w.i32(length);
        w.i32(last_fill);
        w.u8(flags);
        std::memcpy(bytes, w.data().data(), w.size());  // bytes 17-19 are left as they are
    }
};

// Header element 0 of a directory array (20 bytes). Non-single extension:
// bytes 4-7 the highest block number handed out (0 when none), byte 16 flags
// (bit 0: a file of the extension is open). Single extension: the file's
// name, NUL-terminated, at most 19 characters.
constexpr std::size_t kHighestAt = 4;
constexpr std::size_t kHeaderFlagsAt = 16;
constexpr std::size_t kMaxHeaderName = 19;

std::int32_t get_i32(const std::uint8_t* p) {
    ByteReader r({p, 4});
    return r.i32();
}
void put_i32(std::uint8_t* p, std::int32_t v) {
    ByteWriter w;
    w.i32(v);
    std::memcpy(p, w.data().data(), 4);
}

// Data block b >= 1 (72 bytes): 64 data bytes, previous block (-1 for the
// first block of a file), next block (2147483647 = none).
std::int32_t previous_of(const std::uint8_t* block) { return get_i32(block + kBlockData); }
std::int32_t next_of(const std::uint8_t* block) { return get_i32(block + kBlockData + 4); }
void set_links(std::uint8_t* block, std::int32_t previous, std::int32_t next) {
    put_i32(block + kBlockData, previous);
    put_i32(block + kBlockData + 4, next);
}

[[noreturn]] void panic(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
    nexit(-1);
}

int handle_of(const NFILE& f) { return f.container->handle; }
bool single(const NFILE& f) { return ext_array[static_cast<std::size_t>(f.extension_row)].single != 0; }

// Fixed elements released on every path out of an operation.
class Fixed {
public:
    Fixed(int container, int array, std::int32_t index)
        : container_(container), array_(array), index_(index),
          bytes_(V_fix_elm(container, array, index)) {}
    ~Fixed() {
        if (bytes_) V_unfix_elm(container_, array_, index_);
    }
    Fixed(const Fixed&) = delete;
    Fixed& operator=(const Fixed&) = delete;
    std::uint8_t* bytes() const { return bytes_; }
    explicit operator bool() const { return bytes_ != nullptr; }
    bool changed() const { return V_chg_elm(container_, array_, index_) == 0; }

private:
    int container_, array_;
    std::int32_t index_;
    std::uint8_t* bytes_;
};

// The directory element of an open file and its extension's header, fixed
// together; code 27 when either cannot be had.
struct FileElements {
    Fixed file;
    Fixed header;
    explicit FileElements(const NFILE& f)
        : file(handle_of(f), f.directory_array, f.file_number), header(handle_of(f), f.directory_array, 0) {
        if (!file || !header) nfile_errno = nfcode::element_access;
    }
    explicit operator bool() const { return file && header; }
};

// The handle's own invariants, checked in debug builds after each change.
void check_handle(const NFILE& f) {
    assert(f.position >= 0 && f.position <= f.length);
    assert(f.block_offset >= 0 && f.block_offset < kBlockData);
    assert(f.last_fill >= 0 && f.last_fill < kBlockData);
    assert(f.first_block >= 1 && f.first_block <= f.current_block && f.current_block <= f.last_block);
    assert(f.current_block != f.last_block || f.block_offset <= f.last_fill);
    (void)f;
}

// Moves the handle to `target` (0..length) by walking the chain block by
// block. False with code 27 when a block cannot be loaded.
bool walk_to(NFILE& f, std::int32_t target) {
    int c = handle_of(f);
    std::int32_t block = f.current_block;
    std::int32_t start = f.position - f.block_offset;  // file position of the block's first byte
    if (target < start / 2) {
        block = f.first_block;
        start = 0;
    }
    while (target < start) {
        const std::uint8_t* b = V_access(c, f.data_array, block);
        if (!b) {
            nfile_errno = nfcode::element_access;
            return false;
        }
        std::int32_t previous = previous_of(b);
        if (block == f.first_block || previous < 1 || previous >= block)
            panic("Internal NFILE error No 3. NFILE panic!");
        block = previous;
        start -= kBlockData;
    }
    while (target - start >= kBlockData) {
        const std::uint8_t* b = V_access(c, f.data_array, block);
        if (!b) {
            nfile_errno = nfcode::element_access;
            return false;
        }
        std::int32_t next = next_of(b);
        if (block == f.last_block || next == kNoBlock || next <= block)
            panic("Internal NFILE error No 3. NFILE panic!");
        block = next;
        start += kBlockData;
    }
    f.current_block = block;
    f.position = target;
    f.block_offset = target - start;
    check_handle(f);
    return true;
}

// Where an open finds the state of its extension row: the container record,
// the two array numbers and the read-only-open mark. For the database whose
// 0.ext the layer read these are the global table; a database in another
// directory has its own.
struct RowState {
    DavaContainer* container = nullptr;
    std::int32_t* directory_array = nullptr;
    std::int32_t* data_array = nullptr;
    std::int32_t* ext_open = nullptr;
};

struct OtherDatabase {
    std::string directory;
    DavaContainer all{-1, "all.out", 0, 0}, io{-1, "io.out", 0, 0}, parser{-1, "parser.out", 0, 0},
        gen{-1, "gen.out", 0, 0}, tmp{-1, "", 0, 0};
    std::array<ExtEntry, ext_rows + 1> rows;
    std::array<std::int32_t, ext_rows> ext_open;
    bool failed = false;  // its 0.ext was missing or mismatched: every open fails
    NfileProblem problem;  // why it failed

    DatabaseContainers containers() { return {&all, &io, &parser, &gen, &tmp}; }
    DavaContainer* counterpart(const DavaContainer* primary) {
        if (primary == &dava_io) return &io;
        if (primary == &dava_parser) return &parser;
        if (primary == &dava_gen) return &gen;
        if (primary == &dava_tmp) return &tmp;
        return &all;
    }
    bool owns(const DavaContainer* c) const { return c == &all || c == &io || c == &parser || c == &gen || c == &tmp; }
};

std::vector<std::unique_ptr<OtherDatabase>>& other_databases() {
    static std::vector<std::unique_ptr<OtherDatabase>> list;
    return list;
}

// Runs `work` with the table of `db` standing in for the global one, so that
// the table's own reader and writer serve every database alike.
template <typename Work>
auto with_table_of(OtherDatabase& db, Work work) {
    std::swap(ext_array, db.rows);
    std::swap(Ext_open, db.ext_open);
    auto result = work();
    std::swap(ext_array, db.rows);
    std::swap(Ext_open, db.ext_open);
    return result;
}

OtherDatabase* database_for(const std::string& directory) {
    for (auto& db : other_databases())
        if (db->directory == directory) return db.get();
    auto db = std::make_unique<OtherDatabase>();
    db->directory = directory;
    db->rows = ext_array;
    db->ext_open.fill(-1);
    // Rows keep pointing at the first database's container records, as the
    // table's reader and writer expect; an open maps them to this one's.
    for (std::size_t i = 0; i < ext_rows; ++i) db->rows[i].directory_array = db->rows[i].data_array = -1;
    // The programs that create a database start from the built-in table.
    if (name_of_me != program_number::driver && name_of_me != program_number::syntax && name_of_me != program_number::syntaxAgain) {
        std::vector<std::uint8_t> image(ext_file_size);
        std::string path = directory + "0.ext";
        std::FILE* in = os_fopen(path.c_str(), "rb");
        std::size_t got = in ? os_fread(image.data(), 1, image.size(), in) : 0;
        if (in) os_fclose(in);
        image.resize(got);
        std::int32_t creator = 0;
        db->failed = !in || with_table_of(*db, [&] { return ext_table_load(image, creator); }) != ExtLoad::loaded;
        if (db->failed && in) db->problem = {path, "is damaged or was written by another version"};
    } else if (!virtual_start_afresh(directory)) {
        db->failed = true;
        db->problem = nfile_layer().open_problem;
    }
    other_databases().push_back(std::move(db));
    return other_databases().back().get();
}

RowState row_state(const std::string& path, std::size_t row) {
    std::string directory = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (nfile_layer().ext_path == directory + "0.ext")
        return {ext_array[row].container, &ext_array[row].directory_array, &ext_array[row].data_array, &Ext_open[row]};
    OtherDatabase* db = database_for(directory);
    if (db->failed) {
        nfile_layer().open_problem = db->problem;
        return {};
    }
    ExtEntry& e = db->rows[row];
    return {db->counterpart(e.container), &e.directory_array, &e.data_array, &db->ext_open[row]};
}

std::int32_t& ext_open_of(const NFILE& f) {
    for (auto& db : other_databases())
        if (db->owns(f.container)) return db->ext_open[static_cast<std::size_t>(f.extension_row)];
    return Ext_open[static_cast<std::size_t>(f.extension_row)];
}

}  // namespace

int virtual_close_other_databases(int status) {
    int result = 0;
    if (status == 0) {
        for (auto& db : other_databases()) {
            if (db->failed) continue;
            if (with_table_of(*db, [&] { return write_ext_table(db->directory + "0.ext"); }) != 0) {
                NfileLayer& layer = nfile_layer();
                if (!layer.close_problem)
                    layer.close_problem = {db->directory + "0.ext", std::strerror(errno)};
                result = -1;
                continue;  // its containers stay marked as not closed cleanly
            }
            if (demount_for_module(db->containers()) != 0) result = -1;
        }
    }
    other_databases().clear();
    return result;
}

void virtual_configure_store() {
    if (V_started()) return;
    VConf& conf = *V_conf_ptr();
    conf.budget = name_of_me == program_number::scheduler ? 5000 : 10000000;
    conf.external_size = 4000;
}

VirtualOpen virtual_open(NFILE& f, const VirtualOpenRequest& request) {
    const std::size_t row = static_cast<std::size_t>(request.extension_row);
    RowState state = row_state(request.path, row);
    if (!state.container) {
        nfile_errno = nfcode::init_failed;
        return VirtualOpen::failed;
    }
    DavaContainer& container = *state.container;
    std::int32_t& ext_open = *state.ext_open;
    if (container.handle == -1) {
        dava_read_only = request.read_only ? 1 : 0;
        container.read_only = dava_read_only;
        int handle = V_mount(request.container_path.c_str());
        if (handle < 0) {
            nfile_errno = nfcode::init_failed;
            nfile_layer().open_problem = {request.container_path.empty() ? "(temporary container)" : request.container_path,
                                          container_problem_text(V_error)};
            return VirtualOpen::failed;
        }
        container.handle = handle;
    }
    if (request.file_number == 0) return VirtualOpen::plain;

    const std::string& mode = request.mode;
    const bool has_w = mode.find('w') != std::string::npos;
    const bool has_a = mode.find('a') != std::string::npos;
    const bool has_plus = mode.find('+') != std::string::npos;
    const bool read_only = request.read_only;
    f.can_read = mode.find('r') != std::string::npos || has_plus;
    f.can_write = has_w || has_a || has_plus;
    if ((has_w || has_a || has_plus) && container.read_only) {
        nfile_errno = nfcode::read_only_container;
        return VirtualOpen::failed;
    }
    if (mode.find('t') != std::string::npos) {
        nfile_errno = nfcode::not_on_virtual;
        return VirtualOpen::failed;
    }
    const int c = container.handle;
    if (*state.directory_array == -1) {
        if (!has_w && !has_a) {
            nfile_errno = nfcode::no_such_file;
            return VirtualOpen::failed;
        }
        int directory = V_newarr(c, 1, kDirectoryElementSize);
        int data = directory < 0 ? -1 : V_newarr(c, 1, kBlockSize);
        if (directory < 0 || data < 0) {
            nfile_errno = nfcode::array_create;
            return VirtualOpen::failed;
        }
        if (V_set_empt_code(c, directory, 0) < 0 || V_set_empt_code(c, data, 0) < 0) {
            nfile_errno = nfcode::empty_code;
            return VirtualOpen::failed;
        }
        *state.directory_array = directory;
        *state.data_array = data;
    }
    const int dir_array = *state.directory_array, data_array = *state.data_array;
    const bool is_single = ext_array[row].single != 0;
    const std::int32_t number = request.file_number;

    Fixed file_element(c, dir_array, number);
    Fixed header(c, dir_array, 0);
    if (!file_element || !header) {
        nfile_errno = nfcode::element_access;
        return VirtualOpen::failed;
    }
    // Kept to undo the open's marks if it fails after making them.
    std::uint8_t saved_file[kDirectoryElementSize], saved_header[kDirectoryElementSize];
    std::memcpy(saved_file, file_element.bytes(), kDirectoryElementSize);
    std::memcpy(saved_header, header.bytes(), kDirectoryElementSize);
    bool marked_read_only = false;
    auto fail = [&](int code) {
        std::memcpy(file_element.bytes(), saved_file, kDirectoryElementSize);
        std::memcpy(header.bytes(), saved_header, kDirectoryElementSize);
        if (marked_read_only) ext_open = -1;
        nfile_errno = code;
        return VirtualOpen::failed;
    };

    DirectoryElement d = DirectoryElement::read(file_element.bytes());
    std::uint8_t* h = header.bytes();
    // The elements come from a file: a directory entry that cannot describe a
    // chain is refused before anything walks it.
    if (d.first < 0 || (d.first > 0 && (d.last < d.first || d.length < 0 || d.last_fill < 0 ||
                                        d.last_fill >= kBlockData)) ||
        (!is_single && get_i32(h + kHighestAt) < 0))
        return fail(nfcode::element_access);
    if ((d.flags & kOpenBit) || (read_only && ext_open != -1)) return fail(nfcode::already_open);

    std::string_view last_component(request.path);
    last_component.remove_prefix(std::min(last_component.size(), last_component.rfind('/') + 1));
    if (is_single && has_w && last_component.size() > kMaxHeaderName) return fail(nfcode::not_on_virtual);

    if (d.first == 0) {
        if (!has_w && !has_a) return fail(nfcode::no_such_file);
        if (is_single) {
            d.first = d.last = 1;
        } else {
            if (h[kHeaderFlagsAt] & kOpenBit) return fail(nfcode::already_open);
            std::int32_t next = get_i32(h + kHighestAt) + 1;
            d.first = d.last = next;
            put_i32(h + kHighestAt, next);
        }
    }
    d.flags |= kOpenBit;
    if (!is_single) h[kHeaderFlagsAt] |= kOpenBit;
    if (read_only) {
        ext_open = number;
        marked_read_only = true;
    }
    if (is_single && has_w) {
        std::memset(h, 0, kDirectoryElementSize);
        std::memcpy(h, last_component.data(), last_component.size());
        d.last = d.first;
    }

    if (has_w || (has_a && d.length == 0)) {
        d.flags &= static_cast<std::uint8_t>(~kRemovedBit);
        d.last = d.first;
        d.length = 0;
        d.last_fill = 0;
        std::uint8_t* block = V_access(c, data_array, d.first);
        if (!block) return fail(nfcode::element_access);
        set_links(block, -1, kNoBlock);
        if (V_chg_elm(c, data_array, d.first) != 0) return fail(nfcode::element_update);
    } else {
        if (d.flags & kRemovedBit) return fail(nfcode::no_such_file);
        std::uint8_t* block = V_access(c, data_array, d.last);
        if (!block) return fail(nfcode::element_access);
        if (next_of(block) != kNoBlock) {
            if (read_only || container.read_only) return fail(nfcode::chain_past_last);
            set_links(block, previous_of(block), kNoBlock);
            if (V_chg_elm(c, data_array, d.last) != 0) return fail(nfcode::element_update);
        }
    }
    d.write(file_element.bytes());
    // Nothing is marked changed in a container mounted read-only: it could
    // never be written back, and its file must stay as it is.
    if (!read_only && !container.read_only && (!header.changed() || !file_element.changed()))
        return fail(nfcode::element_update);

    f.container = &container;
    f.directory_array = dir_array;
    f.data_array = data_array;
    f.first_block = d.first;
    f.last_block = d.last;
    f.length = d.length;
    f.last_fill = d.last_fill;
    f.file_number = number;
    f.extension_row = request.extension_row;
    f.read_only_request = read_only;
    f.append = has_a;
    if (has_a) {
        f.position = d.length;
        f.block_offset = d.last_fill;
        f.current_block = d.last;
    } else {
        f.position = 0;
        f.block_offset = 0;
        f.current_block = d.first;
    }
    container.open_count += 1;
    check_handle(f);
    return VirtualOpen::opened;
}

std::size_t virtual_read(NFILE& f, void* buffer, std::size_t bytes) {
    const int c = handle_of(f);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < bytes && f.position < f.length) {
        const std::uint8_t* block = V_access(c, f.data_array, f.current_block);
        if (!block) {
            nfile_errno = nfcode::element_access;
            return done;
        }
        std::int32_t valid = f.current_block == f.last_block ? f.last_fill : kBlockData;
        if (valid <= f.block_offset) panic("Internal NFILE error No 3. NFILE panic!");
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(valid - f.block_offset), bytes - done);
        std::memcpy(out + done, block + f.block_offset, n);
        done += n;
        f.position += static_cast<std::int32_t>(n);
        f.block_offset += static_cast<std::int32_t>(n);
        if (f.block_offset == kBlockData) {
            std::int32_t next = next_of(block);
            if (next == kNoBlock || next <= f.current_block) panic("Internal NFILE error No 3. NFILE panic!");
            f.current_block = next;
            f.block_offset = 0;
        }
    }
    check_handle(f);
    return done;
}

std::size_t virtual_write(NFILE& f, const void* data, std::size_t bytes) {
    const int c = handle_of(f);
    // Append mode writes at the end whatever the position, as a plain file does.
    if (f.append && f.position != f.length && !walk_to(f, f.length)) return 0;
    if (bytes > static_cast<std::size_t>(INT32_MAX - f.position)) {
        nfile_errno = nfcode::element_update;
        return 0;
    }
    Fixed header(c, f.directory_array, 0);
    if (!header) {
        nfile_errno = nfcode::element_access;
        return 0;
    }
    const bool is_single = single(f);
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    std::int32_t chained_from = 0;  // block that chained the current one, still to be linked
    bool failed = false;
    while (done < bytes || chained_from) {
        std::uint8_t* block = V_access(c, f.data_array, f.current_block);
        if (!block) {
            nfile_errno = nfcode::element_access;
            failed = true;
            break;
        }
        if (chained_from) {
            set_links(block, chained_from, kNoBlock);
            chained_from = 0;
        }
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(kBlockData - f.block_offset), bytes - done);
        std::memcpy(block + f.block_offset, in + done, n);
        std::int32_t next = next_of(block);
        if (f.block_offset + static_cast<std::int32_t>(n) == kBlockData && next == kNoBlock) {
            if (is_single) {
                next = f.current_block + 1;
            } else {
                next = get_i32(header.bytes() + kHighestAt) + 1;
                put_i32(header.bytes() + kHighestAt, next);
            }
            set_links(block, previous_of(block), next);
            chained_from = f.current_block;
        }
        if (V_chg_elm(c, f.data_array, f.current_block) != 0) {
            nfile_errno = nfcode::element_update;
            failed = true;
            break;
        }
        done += n;
        f.position += static_cast<std::int32_t>(n);
        f.block_offset += static_cast<std::int32_t>(n);
        if (f.block_offset == kBlockData) {
            f.current_block = next;
            f.block_offset = 0;
        }
        if (f.current_block > f.last_block) f.last_block = f.current_block;
        if (f.current_block == f.last_block && f.position > f.length) {
            f.length = f.position;
            f.last_fill = f.block_offset;
        }
    }
    if (!header.changed()) {
        if (failed) return done;
        panic("DAVA file system is destroyed. NFILE panic");
    }
    if (!failed) check_handle(f);
    return done;
}

int virtual_seek(NFILE& f, long offset, int whence) {
    std::int64_t target;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = std::int64_t(f.position) + offset; break;
    case SEEK_END: target = std::int64_t(f.length) + offset; break;  // as on a plain file
    default: nfile_errno = nfcode::bad_whence; return nfcode::bad_whence;
    }
    int code = 0;
    if (target < 0) {
        target = 0;
        code = nfcode::seek_before_start;
    } else if (target > f.length) {
        target = f.length;
        code = nfcode::seek_past_end;
    }
    if (!walk_to(f, static_cast<std::int32_t>(target))) return 1;
    nfile_errno = code;
    return code;
}

int virtual_close(NFILE& f) {
    FileElements fixed(f);
    if (!fixed) return -1;
    Fixed& file_element = fixed.file;
    Fixed& header = fixed.header;
    DirectoryElement d = DirectoryElement::read(file_element.bytes());
    if (!(d.flags & kOpenBit) && !f.read_only_request) {
        nfile_errno = nfcode::bad_handle;
        return -1;
    }
    d.last_fill = f.last_fill;
    d.length = f.length;
    d.last = f.last_block;
    d.flags &= static_cast<std::uint8_t>(~kOpenBit);
    d.write(file_element.bytes());
    if (!single(f)) {
        std::uint8_t* h = header.bytes();
        h[kHeaderFlagsAt] &= static_cast<std::uint8_t>(~kOpenBit);
        if (f.last_block > get_i32(h + kHighestAt)) put_i32(h + kHighestAt, f.last_block);
    }
    if (!f.read_only_request && !f.container->read_only && (!header.changed() || !file_element.changed())) {
        nfile_errno = nfcode::element_update;
        return -1;
    }
    f.container->open_count -= 1;
    ext_open_of(f) = -1;
    return 0;
}

int virtual_chsize(NFILE& f, long length) {
    const std::int32_t remembered = f.position;
    if (length < 0 || length > f.length) {
        nfile_errno = nfcode::seek_past_end;
        return -1;
    }
    if (!walk_to(f, static_cast<std::int32_t>(length))) return -1;
    const int c = handle_of(f);
    std::uint8_t* block = V_access(c, f.data_array, f.current_block);
    if (!block) {
        nfile_errno = nfcode::element_access;
        return -1;
    }
    set_links(block, previous_of(block), kNoBlock);
    if (V_chg_elm(c, f.data_array, f.current_block) != 0) {
        nfile_errno = nfcode::element_update;
        return -1;
    }
    f.length = f.position;
    f.last_fill = f.block_offset;
    f.last_block = f.current_block;
    if (!walk_to(f, std::min(remembered, f.length))) return -1;
    nfile_errno = nfcode::ok;
    return 0;
}

int virtual_remove(NFILE& f) {
    FileElements fixed(f);
    if (!fixed) return -1;
    Fixed& file_element = fixed.file;
    Fixed& header = fixed.header;
    if (single(f)) header.bytes()[0] = 0;
    else header.bytes()[kHeaderFlagsAt] &= static_cast<std::uint8_t>(~kOpenBit);
    DirectoryElement d = DirectoryElement::read(file_element.bytes());
    d.flags = static_cast<std::uint8_t>((d.flags | kRemovedBit) & ~kOpenBit);
    d.last = d.first;
    d.length = 0;
    d.last_fill = 0;
    d.write(file_element.bytes());
    if (!header.changed() || !file_element.changed()) {
        nfile_errno = nfcode::element_update;
        return -1;
    }
    f.container->open_count -= 1;
    return 0;
}

int virtual_demount(DavaContainer& container) {
    if (container.handle == -1) return 0;
    std::string path = V_path(container.handle) ? V_path(container.handle) : container.file_name;
    if (V_demount(container.handle) != 0) {
        // The container stays marked as not closed cleanly on disk, so the
        // next program refuses it instead of reading half-written data. The
        // program's end reports it.
        NfileLayer& layer = nfile_layer();
        if (!layer.close_problem)
            layer.close_problem = {path, V_error == V_E_IO ? std::string(std::strerror(V_errno)) : container_problem_text(V_error)};
        return -1;
    }
    container.handle = -1;
    return 0;
}

std::string container_problem_text(int code) {
    switch (code) {
    case V_E_NOT_CONTAINER: return "is not a database container";
    case V_E_UNCLEAN:
        return "was not closed cleanly: a program ended before it had finished with it, so it may hold "
               "half-written data; run the pipeline afresh from the syntax analysis";
    case V_E_IO: return std::string("cannot be read or written: ") + std::strerror(V_errno);
    case V_E_MEMORY: return "cannot be used: out of memory";
    case V_E_NOT_OWN_FILE:
        return "is a link, a pipe or a file of another account, which is never written through: remove it";
    default: return "cannot be used (element store error " + std::to_string(code) + ")";
    }
}

namespace {

// Does the file start as a container or as 0.ext of this layer? An empty
// 0.ext is one whose write was cut short.
bool is_layer_file(const std::string& path, bool extension_table) {
    if (!extension_table) {
        ContainerFile state = V_file_state(path.c_str());
        return state == ContainerFile::clean || state == ContainerFile::unclean;
    }
    std::FILE* in = os_fopen(path.c_str(), "rb");
    if (!in) return false;
    std::uint8_t head[4] = {};
    std::size_t got = os_fread(head, 1, sizeof head, in);
    os_fclose(in);
    if (got == 0) return true;
    ByteReader r({head, got});
    return got == sizeof head && r.i32() == ext_file_stamp;
}

}  // namespace

bool virtual_start_afresh(const std::string& directory) {
    NfileLayer& layer = nfile_layer();
    std::vector<std::pair<std::string, bool>> files;
    for (const DavaContainer* c : {&dava_all, &dava_io, &dava_parser, &dava_gen}) files.emplace_back(c->file_name, false);
    files.emplace_back("0.ext", true);
    for (const auto& [name, extension_table] : files) {
        std::string path = directory + name;
        struct stat info{};
        if (os_lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) continue;
            layer.open_problem = {path, std::string("cannot be examined: ") + std::strerror(errno)};
            return false;
        }
        if (!S_ISREG(info.st_mode) || !is_layer_file(path, extension_table)) {
            layer.open_problem = {path, extension_table ? "is not the extension table of a database: remove it or choose "
                                                          "another database directory"
                                                        : "is not a database container: remove it or choose another "
                                                          "database directory"};
            return false;
        }
        if (os_unlink(path.c_str()) != 0) {
            layer.open_problem = {path, std::string("cannot be removed: ") + std::strerror(errno)};
            return false;
        }
    }
    // Temporary files of a 0.ext write that was cut short hold nothing else.
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory.empty() ? "." : directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        const bool temporary = Tmp_isTemporaryOf(name, "0.ext") || Tmp_isEarlierTemporaryOf(name, "0.ext");
        if (temporary && it->is_regular_file(error) && !it->is_symlink(error))
            os_unlink((directory + name).c_str());
    }
    return true;
}

void virtual_release_store(bool close_first) {
    if (!V_started()) return;
    if (close_first) V_close();
    else V_exit();
}

}  // namespace zarn
