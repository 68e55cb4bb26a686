// Records shared by the parts of the element store: containers, array
// descriptors, cached element records, the location index and its page cache.
// Not for use outside the store and its tests.
#pragma once

#include "zivid/vstore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarn::store {

constexpr std::int32_t kHeaderSize = 24;
constexpr std::int32_t kDescriptorSize = 48;
constexpr std::int32_t kDirectoryEntrySize = 4 + kDescriptorSize;
constexpr std::int32_t kKeyEntrySize = 16;
constexpr int kMaxPageSize = 19;             // a page of P+1 keys fits a 320-byte spare buffer
constexpr char kMagic[9] = {'D', 'A', 'V', 'A', ' ', '2', '.', '1', '\0'};

// One entry of an index page (all four fields int32 on disk).
struct KeyEntry {
    std::int32_t key = 0;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t count = 0;
};

// The 48-byte array descriptor, identical in memory and in the directory.
struct ArrayDescriptor {
    std::int32_t kind = 1;
    std::int32_t empty_code = -1;
    std::int32_t lowest = INT32_MIN;
    std::int32_t highest = INT32_MAX;
    std::int32_t end = 0;
    std::int32_t levels = 0;
    std::int32_t page_size = 5;
    std::int32_t element_size = 0;
    KeyEntry root;
    // In memory only: every element at or past `end` is unwritten (false
    // once a caller has moved the end down with V_set_arr_end).
    bool end_bounds_places = true;
    // In memory only: the leaf entry of the run that was last extended, where
    // it sits, so that elements placed in index order at the container's end
    // need not walk the index each time. Any other change of the index
    // forgets it.
    struct RunHint {
        bool valid = false;
        std::int32_t page = 0;
        int position = 0;
        KeyEntry entry;
    } run_hint;

    std::int32_t page_bytes() const { return (page_size + 1) * kKeyEntrySize; }
};

enum class ContainerKind : int { temporary = 0, named = 1, pool = 2 };

// The last blocks of a container file read, so that elements read one by
// one from the same neighbourhood cost one system call, not one each.
// Every positioned write updates the blocks it covers; a write at the file
// position or a reopening of the file drops them all. A fixed 64 KB per
// container that reads, outside the element budget like the spare pages.
struct ReadBlocks {
    static constexpr std::int32_t kBlockBytes = 4096;
    static constexpr int kBlocks = 16;
    std::array<std::int64_t, kBlocks> number;  // block held by each slot, -1 = none
    std::array<std::int32_t, kBlocks> valid{};  // its bytes read from the file (less at the end)
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(std::size_t(kBlocks) * kBlockBytes);
    ReadBlocks() { number.fill(-1); }
    std::uint8_t* block(int slot) { return bytes.data() + std::size_t(slot) * kBlockBytes; }
};

struct Container {
    ContainerKind kind = ContainerKind::named;
    int fd = -1;
    bool fd_read_only = false;
    bool file_exists = false;   // a named file is on disk (or was created by us)
    bool write_failed = false;  // a write-back failed: never mark this container clean
    std::string path;
    std::int32_t array_count = 0;         // arrays recorded in the directory on disk
    std::int32_t directory_offset = 0;    // 0 = no directory written yet
    std::int32_t end = kHeaderSize;       // where the next allocation starts
    std::vector<std::unique_ptr<ArrayDescriptor>> arrays;  // by array number; null = free
    VHook load_hook = nullptr;
    VHook write_hook = nullptr;
    VHook third_hook = nullptr;
    std::unique_ptr<ReadBlocks> read_blocks;  // made on the first element read

    int live_arrays() const;
};

enum ElementFlag : std::uint32_t {
    kFixed = 1,
    kChanged = 2,
    kParked = 4,
    kBusy = 8,
    kHookRunning = 16,
    kInlineBytes = 32,  // the record was made with room for its element's bytes behind it
};

// One cached element. A record never moves while it is cached; it is
// reached through the chains of the hash table.
struct ElementRecord {
    std::uint32_t flags = 0;
    int container = 0;
    int array = 0;
    std::int32_t index = 0;
    std::int32_t length = 0;
    std::int32_t place = 0;        // 0 = no place in the file yet
    std::uint8_t* data = nullptr;  // owned: released with the record
    ElementRecord* next = nullptr;  // next record of the bucket chain
};

// Budget charged per cached element record: what it takes.
constexpr std::int32_t kRecordCharge = sizeof(ElementRecord);

// The mounted containers, by handle (null = free).
extern std::vector<std::unique_ptr<Container>> containers;

// Lookups used by all parts of the store, on every element access: inline.
// Null for a handle or array number that names nothing.
inline Container* container_at(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= containers.size()) return nullptr;
    return containers[static_cast<std::size_t>(handle)].get();
}

inline ArrayDescriptor* array_at(int handle, int array) {
    Container* c = container_at(handle);
    if (!c || array < 0 || static_cast<std::size_t>(array) >= c->arrays.size()) return nullptr;
    return c->arrays[static_cast<std::size_t>(array)].get();
}

// Errors: a hard error records the code and calls the error hook; a soft error
// fails the call only when the fatal query says so (then it returns false).
void hard_error(int code);
bool soft_error_goes_on(int code);

// Exact file I/O at an offset, opening the container file on first use.
bool file_read(Container& c, std::int32_t offset, void* buffer, std::int32_t length);
bool file_write(Container& c, std::int32_t offset, const void* buffer, std::int32_t length);
// Takes length bytes (made even) at the container's end; the old end.
std::int32_t take_space(Container& c, std::int32_t length);
// Whether space ending at `end` is the last taken: the container's end is
// `end`, or one byte past it when an odd size was made even.
bool ends_at_end(const Container& c, std::int64_t end);
// Takes length bytes from `end` on, where ends_at_end holds: the padding
// byte of an odd size is taken back, so that elements of odd size follow
// each other without a gap. The new end is made even again.
std::int32_t take_space_from(Container& c, std::int64_t end, std::int32_t length);

// Location index.
struct Location {
    std::int32_t offset = 0;  // 0 = the element has no place
    std::int32_t length = 0;
    // Kind 1: the run that holds the element (first index, elements in it).
    std::int32_t run_first = 0;
    std::int32_t run_count = 0;
};
int V_look_for_elm(ElementRecord& record, Location& result);
int V_create_way(int container, int array, KeyEntry& entry);
// The leaf entry of an element of individual length: where it sits (page
// offset and position) and what it holds. 0 found, 1 not found, -1 failure.
int find_leaf_entry(int container, int array, std::int32_t index, KeyEntry& entry,
                    std::int32_t& page_offset, int& position);
int write_leaf_entry(int container, int array, std::int32_t page_offset, int position,
                     const KeyEntry& entry);
int search_key(const std::uint8_t* page, std::int32_t last, std::int32_t key);
int insert_key(std::uint8_t* page, std::int32_t last, const KeyEntry& entry, bool leaf);
void split_page(const std::uint8_t* page, int keys, std::uint8_t* new_page);
KeyEntry get_key(const std::uint8_t* page, int position);
void put_key(std::uint8_t* page, int position, const KeyEntry& entry);

// Page cache (see vstore_index.cpp for its invariants). Slots are numbers;
// a page's buffer stays valid until the next page is found or made, unless
// the page is locked.
void page_cache_start();    // allocates the three spare buffers
void page_cache_release();  // drops every page unwritten, frees the spares
// The slot of the page at `offset` (loaded when needed), or -1.
int find_page(int container, std::int32_t offset, std::int32_t size);
int V_find_page(int container, int array, std::int32_t offset);
std::uint8_t* V_show_page(int container, int array, std::int32_t offset);
// Slot of a new, zeroed, dirty page of `size` bytes at the container's end.
int make_page(int container, std::int32_t size);
int Lock_Page(int slot);     // the locked slot the page now sits in
void UnLock_Page(int slot);  // back to its direct slot, or written and dropped
// Writes the slot's page if dirty and frees its buffer (a spare stays); 0.
int save_flat(int slot);
// Evicts one page of a direct slot that holds no spare; its slot or -1.
int harry_buf();
// Releases the pages of a container (-1 = all), writing dirty ones first
// when `write` is set; -1 when a write failed.
int V_drop_buf(int container, bool write);
// Bytes of page buffers charged to the budget now.
long page_cache_charged();

// Element cache.
int V_pump(ElementRecord& record);
ElementRecord* V_find_phash(int container, int array, std::int32_t index);
// Calls fn for every cached record; fn answers 0 stop, 1 keep, 2 remove, -1 abort.
int V_scan_hash(int (*fn)(ElementRecord&, void*), void* argument);
void element_cache_start();
void element_cache_reset();  // drops everything unwritten
// Evicts every element that is neither fixed nor busy, writing changed ones back.
void evict_unfixed();
// Drops the cached elements of one array without writing them.
void drop_array_elements(int container, int array);
// Makes room for `bytes` in the budget: evicts elements, then index pages.
void make_room(long bytes);
// Budget for element records: take or give back kRecordCharge-sized amounts.
bool charge_budget(long bytes);
void refund_budget(long bytes);
void* allocate_raw(std::size_t n);
void release_raw(void* p);
// Writes back the changed elements of a container and drops them all; with
// write false nothing is written. -1 when a write-back failed (those stay).
int drop_container_elements(int container, bool write);

}  // namespace zarn::store
