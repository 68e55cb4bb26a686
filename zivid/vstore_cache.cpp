// The element cache: elements are loaded into memory on access, created with
// the array's empty code when never stored, written back when evicted or on
// demount, and all of it charged to the byte budget of the configuration.
// Also the store's allocators, which evict cached elements before giving up.
//
// For speed and for memory held close to the budget: a record of an array of
// fixed-size elements carries the element's bytes in the same allocation;
// records are found through a hash table that grows with the number of
// cached elements; changed neighbours are written back in one transfer; and
// loading elements of a run in index order also takes the next elements of
// the run, as far as the budget has room for them.
#include "zivid/vstore.h"

#include "zivid/vstore_internal.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

namespace zarn {
namespace store {

VConf& configuration();

namespace {

// ---- blocks of records ----------------------------------------------------

// Record blocks (a record and the room behind it) of one size, carved from
// slabs taken through the store's allocator; a freed block is kept for the
// next request of its size. When nothing is cached the slabs go back, so that
// a cache that fills with elements of other sizes reuses the memory.
class BlockPool {
public:
    void* take(std::size_t size) {
        if (free_) {
            void* p = free_;
            free_ = *static_cast<void**>(p);
            // Freed blocks lie scattered; fetching the next one now spares
            // the next request a cache miss.
            if (free_) __builtin_prefetch(free_, 1);
            return p;
        }
        if (slabs_.empty() || used_ + size > kSlabBytes) {
            auto* slab = static_cast<std::uint8_t*>(allocate_raw(kSlabBytes));
            if (!slab) return nullptr;
            slabs_.push_back(slab);
            used_ = 0;
        }
        void* p = slabs_.back() + used_;
        used_ += size;
        return p;
    }
    void give(void* p) {
        *static_cast<void**>(p) = free_;
        free_ = p;
    }
    void clear() {
        for (std::uint8_t* slab : slabs_) release_raw(slab);
        slabs_.clear();
        free_ = nullptr;
        used_ = 0;
    }

private:
    static constexpr std::size_t kSlabBytes = 65536;
    std::vector<std::uint8_t*> slabs_;
    void* free_ = nullptr;
    std::size_t used_ = 0;
};

// Blocks up to this size come from the pools, one pool per multiple of 8.
constexpr std::size_t kPoolStep = 8;
constexpr std::size_t kPooledBlock = 512;

struct Pools {
    std::vector<BlockPool> by_size = std::vector<BlockPool>(kPooledBlock / kPoolStep);
    void clear() {
        for (BlockPool& pool : by_size) pool.clear();
    }
    // A program that ends without releasing the store gives the memory
    // back here rather than leaking it.
    ~Pools() { clear(); }
};

Pools pools;

std::size_t block_size(std::int32_t bytes) {
    return (sizeof(ElementRecord) + static_cast<std::size_t>(bytes) + kPoolStep - 1) / kPoolStep * kPoolStep;
}

void* take_block(std::int32_t bytes) {
    const std::size_t size = block_size(bytes);
    if (size > kPooledBlock) return allocate_raw(size);
    return pools.by_size[size / kPoolStep - 1].take(size);
}

void give_block(void* block, std::int32_t bytes) {
    const std::size_t size = block_size(bytes);
    if (size > kPooledBlock) release_raw(block);
    else pools.by_size[size / kPoolStep - 1].give(block);
}

// ---- the hash table ---------------------------------------------------------

// Table sizes: the table grows as elements are cached, so that chains stay
// at most about two records long however many elements the budget holds.
constexpr std::size_t kPrimes[] = {251,    509,    1021,    2039,    4093,    8191,    16381,   32749,
                                   65521,  131071, 262139,  524287,  1048573, 2097143, 4194301, 8388593};

std::vector<ElementRecord*> table;
std::size_t cached = 0;
std::size_t demon_cursor = 0;

std::size_t bucket_of(int c, int a, std::int32_t i) {
    std::uint32_t h = (static_cast<std::uint32_t>(a) << 20) ^ static_cast<std::uint32_t>(i) ^
                      (static_cast<std::uint32_t>(c) << 27);
    return h % table.size();
}

void grow_table() {
    std::size_t size = table.size();
    for (std::size_t p : kPrimes) {
        if (p > size) {
            size = p;
            break;
        }
    }
    if (size == table.size()) return;
    std::vector<ElementRecord*> old(size, nullptr);
    old.swap(table);
    for (ElementRecord* head : old) {
        while (head) {
            ElementRecord* r = head;
            head = r->next;
            ElementRecord*& bucket = table[bucket_of(r->container, r->array, r->index)];
            r->next = bucket;
            bucket = r;
        }
    }
}

// Finds a cached record; with `to_front` it moves to the front of its chain.
ElementRecord* find(int c, int a, std::int32_t i, bool to_front) {
    if (table.empty()) return nullptr;
    ElementRecord*& head = table[bucket_of(c, a, i)];
    ElementRecord* previous = nullptr;
    for (ElementRecord* r = head; r; previous = r, r = r->next) {
        if (r->container != c || r->array != a || r->index != i) continue;
        if (to_front && previous) {
            previous->next = r->next;
            r->next = head;
            head = r;
        }
        return r;
    }
    return nullptr;
}

void unlink(ElementRecord* r) {
    ElementRecord** link = &table[bucket_of(r->container, r->array, r->index)];
    while (*link != r) link = &(*link)->next;
    *link = r->next;
}

// ---- records and their bytes -----------------------------------------------

// A record made with room for its element's bytes keeps them right behind it.
std::uint8_t* inline_bytes(ElementRecord& r) { return reinterpret_cast<std::uint8_t*>(&r + 1); }
bool bytes_inline(ElementRecord& r) { return (r.flags & kInlineBytes) && r.data == inline_bytes(r); }

// What a record itself is charged: the record and the room behind it.
long record_charge(const ElementRecord& r) {
    return kRecordCharge + ((r.flags & kInlineBytes) ? array_at(r.container, r.array)->element_size : 0);
}

// Bytes that are not the record's own room are charged by their length.
void free_bytes(ElementRecord& r) {
    if (r.data && !bytes_inline(r)) {
        release_raw(r.data);
        refund_budget(r.length);
    }
    r.data = nullptr;
}

void free_record(ElementRecord* r) {
    free_bytes(*r);
    refund_budget(record_charge(*r));
    give_block(r, (r->flags & kInlineBytes) ? array_at(r->container, r->array)->element_size : 0);
    --cached;
}

void remove_record(ElementRecord* r) {
    unlink(r);
    free_record(r);
}

bool pinned(const ElementRecord& r) { return (r.flags & (kFixed | kBusy)) != 0; }

// Writes back a changed record; the record is busy meanwhile so that the
// allocations of the write-back cannot evict it.
bool write_back(ElementRecord& r) {
    if (!(r.flags & kChanged)) return true;
    std::uint32_t busy = r.flags & kBusy;
    r.flags |= kBusy;
    bool ok = V_pump(r) == 0;
    r.flags = (r.flags & ~kBusy) | busy;
    return ok;
}

struct Key {
    int c;
    int a;
    std::int32_t i;
};

// Keys of the cached elements of one container (or all), in index order;
// only the debug build's assertions ask for them.
[[maybe_unused]] std::vector<Key> cached_keys(int container) {
    std::vector<Key> keys;
    for (ElementRecord* head : table)
        for (ElementRecord* r = head; r; r = r->next)
            if (container < 0 || r->container == container) keys.push_back({r->container, r->array, r->index});
    std::sort(keys.begin(), keys.end(),
              [](const Key& x, const Key& y) { return std::tie(x.c, x.a, x.i) < std::tie(y.c, y.a, y.i); });
    return keys;
}

// ---- writing back together -------------------------------------------------

// Changed elements whose places follow each other in the file, gathered to
// be written with one transfer. The records stay busy until then.
class WriteBatch {
public:
    bool fits(const ElementRecord& r) const {
        return records_.empty() ||
               (r.container == container_ && r.place == start_ + static_cast<std::int32_t>(bytes_.size()) &&
                bytes_.size() + static_cast<std::size_t>(r.length) <= kMaxBytes);
    }
    void add(ElementRecord& r) {
        if (records_.empty()) {
            container_ = r.container;
            start_ = r.place;
        }
        r.flags |= kBusy;
        bytes_.insert(bytes_.end(), r.data, r.data + r.length);
        records_.push_back(&r);
    }
    // Writes the batch; its records are clean afterwards unless the write
    // failed (then they stay changed, and the container is poisoned).
    bool flush() {
        if (records_.empty()) return true;
        bool ok = file_write(*container_at(container_), start_, bytes_.data(), static_cast<std::int32_t>(bytes_.size()));
        for (ElementRecord* r : records_) {
            r->flags &= ~kBusy;
            if (ok) r->flags &= ~kChanged;
        }
        records_.clear();
        bytes_.clear();
        return ok;
    }

private:
    static constexpr std::size_t kMaxBytes = 65536;
    int container_ = -1;
    std::int32_t start_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<ElementRecord*> records_;
};

// Can the element go through a batch: an element of a run of its array?
bool batchable(const ElementRecord& r) {
    const ArrayDescriptor& d = *array_at(r.container, r.array);
    return d.kind == 1 && r.length == d.element_size && r.length > 0;
}

bool key_order(const ElementRecord* x, const ElementRecord* y) {
    return std::tie(x->container, x->array, x->index) < std::tie(y->container, y->array, y->index);
}

// Writes back changed records, neighbours together. The records must not
// run write hooks: writing touches nothing but them and index pages, so no
// record is evicted meanwhile. False when any write failed (those records
// stay changed).
bool write_back_records(std::vector<ElementRecord*>& records) {
    std::sort(records.begin(), records.end(), key_order);
    bool ok = true;
    WriteBatch batch;
    for (ElementRecord* r : records) {
        if (!batchable(*r)) {
            if (!batch.flush()) ok = false;
            if (!write_back(*r)) ok = false;
            continue;
        }
        if (r->place == 0) {
            r->flags |= kBusy;
            KeyEntry e{r->index, 0, r->length, 0};
            const bool placed = V_create_way(r->container, r->array, e) == 0;
            r->flags &= ~kBusy;
            if (!placed) {
                ok = false;
                continue;
            }
            r->place = e.offset;
        }
        if (!batch.fits(*r) && !batch.flush()) ok = false;
        batch.add(*r);
    }
    if (!batch.flush()) ok = false;
    return ok;
}

// The changed records that `wanted` selects, for writing back; `hooked` is
// set when one of them has a write hook to run (which may touch other
// elements, so that records cannot be held across it).
template <typename Wanted>
std::vector<ElementRecord*> changed_records(Wanted wanted, bool& hooked) {
    std::vector<ElementRecord*> records;
    hooked = false;
    for (ElementRecord* head : table)
        for (ElementRecord* r = head; r; r = r->next)
            if ((r->flags & kChanged) && !(r->flags & kBusy) && wanted(*r)) {
                records.push_back(r);
                if (container_at(r->container)->write_hook) hooked = true;
            }
    return records;
}

// Writing back one element at a time, each found again by its key, for
// containers whose write hooks may load or evict other elements.
bool write_back_by_keys(const std::vector<ElementRecord*>& records) {
    std::vector<Key> keys;
    for (const ElementRecord* r : records) keys.push_back({r->container, r->array, r->index});
    std::sort(keys.begin(), keys.end(),
              [](const Key& x, const Key& y) { return std::tie(x.c, x.a, x.i) < std::tie(y.c, y.a, y.i); });
    bool ok = true;
    for (const Key& k : keys) {
        ElementRecord* r = find(k.c, k.a, k.i, false);
        if (r && (r->flags & kChanged) && !(r->flags & kBusy) && !write_back(*r)) ok = false;
    }
    return ok;
}

// Drops the records that `droppable` selects, in one pass over the chains.
template <typename Droppable>
void drop_records(Droppable droppable) {
    for (ElementRecord*& head : table) {
        ElementRecord** link = &head;
        while (ElementRecord* r = *link) {
            if (!droppable(*r)) {
                link = &r->next;
                continue;
            }
            *link = r->next;
            free_record(r);
        }
    }
    if (cached == 0) pools.clear();
}

// ---- loading --------------------------------------------------------------

void fill_fresh(std::uint8_t* data, std::int32_t length, int empty_code) {
    // An empty code of -1 asks for no fill; zeros keep such bytes defined.
    std::memset(data, empty_code == -1 ? 0 : empty_code, static_cast<std::size_t>(length));
}

void raise_end(ArrayDescriptor& d, std::int32_t i) {
    if (i >= d.end) d.end = i == std::numeric_limits<std::int32_t>::max() ? i : i + 1;
}

// A new record at the front of its chain, with no place. With `room` its
// allocation holds the array's element size of bytes behind it, which are
// its bytes; without, it has none yet. With `evict` false it is made only
// when the budget has room already.
ElementRecord* create_record(int c, int a, std::int32_t i, bool room, bool evict = true) {
    const std::int32_t bytes = room ? array_at(c, a)->element_size : 0;
    const long charge = kRecordCharge + bytes;
    if (evict) {
        if (!charge_budget(charge)) return nullptr;
    } else if (configuration().budget < charge) {
        return nullptr;
    } else {
        configuration().budget -= charge;
    }
    void* block = take_block(bytes);
    if (!block && evict) {
        evict_unfixed();
        block = take_block(bytes);
    }
    if (!block) {
        refund_budget(charge);
        hard_error(V_E_MEMORY);
        return nullptr;
    }
    auto* r = new (block) ElementRecord{};
    r->container = c;
    r->array = a;
    r->index = i;
    if (room) {
        r->flags = kInlineBytes;
        r->data = inline_bytes(*r);
        r->length = bytes;
    }
    ++cached;
    if (cached > 2 * table.size()) grow_table();
    ElementRecord*& head = table[bucket_of(c, a, i)];
    r->next = head;
    head = r;
    raise_end(*array_at(c, a), i);
    return r;
}

// Elements read with the one asked for, when elements are asked for in index
// order: the rest of a run, up to this many bytes, as far as the budget has
// room for them without evicting anything. Elements asked for out of order
// come alone: read ahead, they would fill the budget with elements nobody
// asks for and bring the next eviction closer (the file layer keeps the
// blocks read last, so a neighbour asked for soon costs no system call).
constexpr std::int32_t kSequentialReadAheadBytes = 4096;

// The element loaded from the file last, to tell reads in index order.
struct LastRead {
    int c = -1;
    int a = -1;
    std::int32_t i = -1;
};
LastRead last_read;
std::vector<std::uint8_t> read_ahead_bytes;

// Reads element r (of a run) from the file, and the elements after it in
// the same run that are not cached yet.
bool read_run(ElementRecord& r, const Location& where, const ArrayDescriptor& d) {
    const int c = r.container, a = r.array;
    const std::int32_t size = d.element_size;
    std::int32_t wanted = 1;
    if (where.run_count > 0 && size > 0) {
        const std::int64_t left_in_run = std::int64_t(where.run_first) + where.run_count - r.index;
        const std::int64_t budget_room = configuration().budget / (kRecordCharge + size);
        const bool in_order = last_read.c == c && last_read.a == a && std::int64_t(last_read.i) + 1 == r.index;
        const std::int32_t window = in_order ? kSequentialReadAheadBytes : 0;
        wanted = static_cast<std::int32_t>(
            std::max<std::int64_t>(1, std::min({left_in_run, std::int64_t(window / size), budget_room + 1})));
    }
    // The elements read now end where the next read in index order starts.
    last_read = {c, a, r.index + wanted - 1};
    if (wanted == 1) return file_read(*container_at(c), where.offset, r.data, size);
    std::vector<std::uint8_t>& bytes = read_ahead_bytes;
    bytes.resize(static_cast<std::size_t>(wanted) * static_cast<std::size_t>(size));
    if (!file_read(*container_at(c), where.offset, bytes.data(), static_cast<std::int32_t>(bytes.size()))) return false;
    std::memcpy(r.data, bytes.data(), static_cast<std::size_t>(size));
    for (std::int32_t k = 1; k < wanted; ++k) {
        const std::int32_t index = r.index + k;
        if (find(c, a, index, false)) continue;
        ElementRecord* n = create_record(c, a, index, true, false);
        if (!n) break;
        n->place = where.offset + k * size;
        std::memcpy(n->data, bytes.data() + static_cast<std::size_t>(k) * size, static_cast<std::size_t>(size));
    }
    return true;
}

// Loads or creates an element; the record stays busy until the caller is done.
ElementRecord* load(int c, int a, std::int32_t i) {
    VConf& conf = configuration();
    // Without argument checking an array that exists needs no further test
    // (containers exist only while the store is started).
    ArrayDescriptor* known = conf.check ? nullptr : array_at(c, a);
    if (!known && (conf.check ? V_test_er(c, a, i) < 0 : V_test_an(c, a) < 0)) return nullptr;
    ArrayDescriptor& d = known ? *known : *array_at(c, a);
    // An element at or past the end was never accessed, so never written:
    // it has no place in the file, and the index need not be asked.
    const bool never_stored = i >= d.end && d.end_bounds_places;
    raise_end(d, i);
    ElementRecord* r = find(c, a, i, true);
    if (r) {
        r->flags |= kBusy;
        return r;
    }
    Container& owner = *container_at(c);
    // A record of a run carries its bytes; an element of individual length,
    // or one a load hook may supply, gets its bytes when they are known.
    const bool room = d.kind == 1 && !owner.load_hook && d.element_size > 0;
    r = create_record(c, a, i, room);
    if (!r) return nullptr;
    r->flags |= kBusy;
    if (owner.load_hook && !(r->flags & kHookRunning)) {
        r->flags |= kHookRunning;
        owner.load_hook(c, a, i);
        r = find(c, a, i, true);
        if (!r) return nullptr;
        r->flags &= ~kHookRunning;
        if (r->data) return r;
    }
    Location where;
    if (!never_stored && V_look_for_elm(*r, where) < 0) {
        remove_record(r);
        return nullptr;
    }
    const std::int32_t length = where.offset ? where.length : d.element_size;
    if (!room && length > 0) {
        r->data = static_cast<std::uint8_t*>(V_incr_mem(static_cast<std::size_t>(length)));
        if (!r->data) {
            remove_record(r);
            return nullptr;
        }
        r->length = length;
    }
    if (where.offset) {
        // A failed read must not hand out bytes that are not the element.
        bool read = length <= 0 || (room ? read_run(*r, where, d) : file_read(owner, where.offset, r->data, length));
        if (!read) {
            remove_record(r);
            return nullptr;
        }
    } else if (length > 0) {
        fill_fresh(r->data, length, d.empty_code);
    }
    return r;
}

void done(ElementRecord& r) {
    r.flags &= ~kBusy;
    if (configuration().touch) r.flags |= kChanged;
}

}  // namespace

void element_cache_start() {
    if (table.empty()) table.assign(kPrimes[0], nullptr);
    demon_cursor = 0;
    last_read = {};
}

void element_cache_reset() {
    for (ElementRecord*& head : table) {
        while (head) {
            ElementRecord* r = head;
            head = r->next;
            free_record(r);
        }
    }
    table.clear();
    cached = 0;
    pools.clear();
    read_ahead_bytes = {};
}

// Makes room in the budget: cached elements go first, then index pages.
void make_room(long bytes) {
    VConf& conf = configuration();
    if (conf.budget < bytes) evict_unfixed();
    while (conf.budget < bytes && harry_buf() >= 0) {
    }
}

bool charge_budget(long bytes) {
    VConf& conf = configuration();
    make_room(bytes);
    if (conf.budget < bytes) {
        hard_error(V_E_MEMORY);
        return false;
    }
    conf.budget -= bytes;
    return true;
}

void refund_budget(long bytes) { configuration().budget += bytes; }

void evict_unfixed() {
    bool hooked = false;
    std::vector<ElementRecord*> changed = changed_records([](const ElementRecord& r) { return !pinned(r); }, hooked);
    if (hooked) write_back_by_keys(changed);
    else write_back_records(changed);
    // A changed element whose write failed stays cached: it is not lost,
    // and its container will refuse to be marked clean.
    drop_records([](const ElementRecord& r) { return !pinned(r) && !(r.flags & kChanged); });
}

void drop_array_elements(int container, int array) {
    drop_records([container, array](const ElementRecord& r) { return r.container == container && r.array == array; });
}

int drop_container_elements(int container, bool write) {
    int result = 0;
    if (write) {
        bool hooked = false;
        std::vector<ElementRecord*> changed =
            changed_records([container](const ElementRecord& r) { return r.container == container; }, hooked);
        if (!(hooked ? write_back_by_keys(changed) : write_back_records(changed))) result = -1;
    }
    // Only elements whose write failed stay behind.
    drop_records([container, write](const ElementRecord& r) {
        return r.container == container && !(write && (r.flags & kChanged));
    });
    assert(result < 0 || cached_keys(container).empty());
    return result;
}

int V_pump(ElementRecord& r) {
    Container& c = *container_at(r.container);
    const ArrayDescriptor& d = *array_at(r.container, r.array);
    if (c.write_hook && !(r.flags & kHookRunning)) {
        r.flags |= kHookRunning;
        c.write_hook(r.container, r.array, r.index);
        r.flags &= ~kHookRunning;
    }
    std::int32_t offset = 0;
    if (d.kind == 1) {
        if (r.place == 0) {
            KeyEntry e{r.index, 0, r.length, 0};
            if (V_create_way(r.container, r.array, e) < 0) return -1;
            r.place = e.offset;
        }
        offset = r.place;
        // A run slot holds exactly the element size; a resized element is
        // cut or padded rather than spilling into its neighbour.
        if (r.length != d.element_size) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(d.element_size), 0);
            std::memcpy(bytes.data(), r.data, static_cast<std::size_t>(std::min(r.length, d.element_size)));
            if (!file_write(c, offset, bytes.data(), d.element_size)) return -1;
            r.flags &= ~kChanged;
            return 0;
        }
    } else {
        KeyEntry entry;
        std::int32_t page = 0;
        int position = 0;
        int found = find_leaf_entry(r.container, r.array, r.index, entry, page, position);
        if (found < 0) return -1;
        if (found == 1) {
            KeyEntry e{r.index, 0, r.length, 0};
            if (V_create_way(r.container, r.array, e) < 0) return -1;
            offset = e.offset;
            if (find_leaf_entry(r.container, r.array, r.index, entry, page, position) != 0) return -1;
            r.place = page + kKeyEntrySize * position;
        } else {
            bool moved = entry.count < r.length;
            if (moved) {
                std::int32_t capacity = r.length + r.length / 10;
                entry.offset = take_space(c, capacity);
                if (entry.offset < 0) return -1;
                entry.count = capacity;
            }
            if (moved || entry.size != r.length) {
                entry.size = r.length;
                if (write_leaf_entry(r.container, r.array, page, position, entry) < 0) return -1;
            }
            offset = entry.offset;
        }
    }
    if (r.length > 0 && !file_write(c, offset, r.data, r.length)) return -1;
    r.flags &= ~kChanged;
    return 0;
}

ElementRecord* V_find_phash(int c, int a, std::int32_t i) { return find(c, a, i, false); }

int V_scan_hash(int (*fn)(ElementRecord&, void*), void* argument) {
    for (ElementRecord*& head : table) {
        ElementRecord** link = &head;
        while (*link) {
            ElementRecord* r = *link;
            int answer = fn(*r, argument);
            if (answer == 0) return 0;
            if (answer == -1) return -1;
            if (answer == 2) {
                *link = r->next;
                free_record(r);
                continue;
            }
            link = &r->next;
        }
    }
    return 0;
}

}  // namespace store

using namespace store;

std::uint8_t* V_access(int c, int a, std::int32_t i) {
    ElementRecord* r = load(c, a, i);
    if (!r) return nullptr;
    done(*r);
    return r->data;
}

std::uint8_t* V_fix_elm(int c, int a, std::int32_t i) {
    std::uint8_t** p = V_fix_elm2(c, a, i);
    return p ? *p : nullptr;
}

std::uint8_t** V_fix_elm2(int c, int a, std::int32_t i) {
    ElementRecord* r = load(c, a, i);
    if (!r) return nullptr;
    if (configuration().check && (r->flags & kFixed) && !soft_error_goes_on(V_E_ALREADY_FIXED)) {
        done(*r);
        return nullptr;
    }
    r->flags |= kFixed;
    done(*r);
    return &r->data;
}

int V_unfix_elm(int c, int a, std::int32_t i) {
    ElementRecord* r = find(c, a, i, false);
    if (!r) return soft_error_goes_on(V_E_NOT_IN_MEMORY) ? 0 : 1;
    if (configuration().check && !(r->flags & kFixed) && !soft_error_goes_on(V_E_NOT_FIXED)) return -1;
    r->flags &= ~kFixed;
    return 0;
}

int V_chg_elm(int c, int a, std::int32_t i) {
    ElementRecord* r = find(c, a, i, false);
    if (!r) return soft_error_goes_on(V_E_NOT_IN_MEMORY) ? 0 : 1;
    r->flags |= kChanged;
    return 0;
}

int V_set_elm(int c, int a, std::int32_t i, std::uint8_t* buffer, std::int32_t length, int free_old) {
    if (V_test_an(c, a) < 0) return -1;
    ElementRecord* r = find(c, a, i, true);
    if (!r && !(r = create_record(c, a, i, false))) return -1;
    if ((r->flags & kFixed) && !soft_error_goes_on(V_E_FIXED)) return -1;
    if (free_old) free_bytes(*r);
    r->data = buffer;
    r->length = length;
    configuration().budget -= length;
    return 0;
}

std::int32_t V_elm_size(int c, int a, std::int32_t i) {
    ElementRecord* r = load(c, a, i);
    if (!r) return 0;
    done(*r);
    return r->length;
}

int V_set_len(int c, int a, std::int32_t i, std::int32_t length) {
    if (length < 0) {
        hard_error(V_E_RANGE);
        return -1;
    }
    ElementRecord* r = load(c, a, i);
    if (!r) return -1;
    if ((r->flags & kFixed) && !soft_error_goes_on(V_E_FIXED)) {
        done(*r);
        return -1;
    }
    // The new bytes are the system allocator's, whatever held the old ones.
    std::uint8_t* bytes = nullptr;
    if (length > 0) {
        bytes = static_cast<std::uint8_t*>(V_malloc(static_cast<std::size_t>(length)));
        if (!bytes) {
            done(*r);
            return -1;
        }
        if (r->data) std::memcpy(bytes, r->data, static_cast<std::size_t>(std::min(length, r->length)));
        if (length > r->length) fill_fresh(bytes + r->length, length - r->length, array_at(c, a)->empty_code);
    }
    // The new bytes are charged by their length, as their release refunds
    // it; bytes of the record's own room stay charged with the record.
    free_bytes(*r);
    configuration().budget -= length;
    r->data = bytes;
    r->length = length;
    done(*r);
    return 0;
}

int V_wrel(int c, int a, std::int32_t i, const void* source) {
    ElementRecord* r = load(c, a, i);
    if (!r) return -1;
    if (r->length > 0) std::memcpy(r->data, source, static_cast<std::size_t>(r->length));
    r->flags |= kChanged;
    done(*r);
    return 0;
}

int V_rdel(int c, int a, std::int32_t i, void* target) {
    ElementRecord* r = load(c, a, i);
    if (!r) return -1;
    if (r->length > 0) std::memcpy(target, r->data, static_cast<std::size_t>(r->length));
    done(*r);
    return 0;
}

int V_elm_mstatus(int c, int a, std::int32_t i) { return find(c, a, i, false) ? 1 : 0; }

int V_elm_fstatus(int c, int a, std::int32_t i) {
    ElementRecord* r = load(c, a, i);
    if (!r) return -1;
    done(*r);
    return r->place != 0 ? 1 : 0;
}

int V_rej_elm(int c, int a, std::int32_t i) {
    ElementRecord* r = find(c, a, i, false);
    if (!r) return soft_error_goes_on(V_E_NOT_IN_MEMORY) ? 0 : 1;
    remove_record(r);
    return 0;
}

int V_exchange_elms(int c, int a, std::int32_t i, std::int32_t j) {
    ElementRecord* ri = load(c, a, i);
    if (!ri) return -1;
    std::uint32_t was_fixed = ri->flags & kFixed;
    ri->flags |= kFixed;
    done(*ri);
    ElementRecord* rj = load(c, a, j);
    ri = find(c, a, i, false);
    ri->flags = (ri->flags & ~kFixed) | was_fixed;
    if (!rj) return -1;
    if (bytes_inline(*ri) && bytes_inline(*rj) && ri->length == rj->length) {
        // Bytes that live in their records change places by their contents.
        std::vector<std::uint8_t> held(ri->data, ri->data + ri->length);
        std::memcpy(ri->data, rj->data, static_cast<std::size_t>(rj->length));
        std::memcpy(rj->data, held.data(), held.size());
    } else {
        // Otherwise each record's bytes move out of its room first, so that
        // no record keeps bytes that live in another one.
        for (ElementRecord* r : {ri, rj}) {
            if (!bytes_inline(*r)) continue;
            auto* own = static_cast<std::uint8_t*>(V_malloc(static_cast<std::size_t>(std::max(r->length, 1))));
            if (!own) return -1;
            std::memcpy(own, r->data, static_cast<std::size_t>(r->length));
            r->data = own;
            configuration().budget -= r->length;
        }
        std::swap(ri->data, rj->data);
        std::swap(ri->length, rj->length);
    }
    ri->flags |= kChanged;
    rj->flags |= kChanged;
    done(*rj);
    return 0;
}

std::int32_t V_get_flen(int c, int a, std::int32_t i) {
    ElementRecord* r = find(c, a, i, false);
    return r ? r->length : -1;
}

std::int32_t V_get_mlen(int c, int a, std::int32_t i) { return V_get_flen(c, a, i); }

long V_elms_mem(int mask) {
    long sum = 0;
    for (ElementRecord* head : table)
        for (ElementRecord* r = head; r; r = r->next) {
            if (!r->data) continue;
            bool take = mask == 0 || ((mask & 1) && (r->flags & kChanged)) || ((mask & 2) && (r->flags & kFixed));
            if (take) sum += r->length;
        }
    return sum;
}

int V_swap_demon() {
    if (table.empty()) return 0;
    for (std::size_t step = 0; step < table.size(); ++step) {
        std::size_t k = (demon_cursor + step) % table.size();
        for (ElementRecord* r = table[k]; r; r = r->next) {
            if (!(r->flags & kChanged) || (r->flags & kBusy)) continue;
            demon_cursor = k;
            return write_back(*r) ? 1 : 0;
        }
    }
    return 0;
}

int V_drop_memory() {
    evict_unfixed();
    return 0;
}

void* V_malloc(std::size_t n) {
    if (n == 0) return nullptr;
    void* p = allocate_raw(n);
    if (!p && V_started()) {
        evict_unfixed();
        p = allocate_raw(n);
    }
    if (!p) hard_error(V_E_MEMORY);
    return p;
}

void* V_calloc(std::size_t count, std::size_t size) {
    if (count == 0 || size == 0) return nullptr;
    if (count > std::numeric_limits<std::size_t>::max() / size) {
        hard_error(V_E_MEMORY);
        return nullptr;
    }
    void* p = V_malloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* V_realloc(void* p, std::size_t n) {
    VConf& conf = configuration();
    auto grow = [&]() { return conf.reallocate ? conf.reallocate(p, n) : std::realloc(p, n); };
    void* q = grow();
    if (!q && n > 0 && V_started()) {
        evict_unfixed();
        q = grow();
    }
    if (!q && n > 0) hard_error(V_E_MEMORY);
    return q;
}

void V_free(void* p) {
    if (p) release_raw(p);
}

void* V_incr_mem(std::size_t n) {
    if (n == 0) return nullptr;
    VConf& conf = configuration();
    std::size_t even = (n + 1) & ~std::size_t(1);
    auto attempt = [&]() -> void* { return conf.budget >= static_cast<long>(even) ? allocate_raw(even) : nullptr; };
    void* p = attempt();
    if (!p) {
        make_room(static_cast<long>(even));
        p = attempt();
    }
    if (!p) {
        hard_error(V_E_MEMORY);
        return nullptr;
    }
    conf.budget -= static_cast<long>(n);
    return p;
}

void* V_sys_incr(std::size_t n) {
    VConf& conf = configuration();
    if (n == 0 || conf.budget < static_cast<long>(n)) return nullptr;
    void* p = allocate_raw(n);
    if (p) conf.budget -= static_cast<long>(n);
    return p;
}

int VSPRINTF(char* buffer, std::size_t size, const char* format, std::va_list arguments) {
    if (!buffer || size == 0) return 0;
    int needed = std::vsnprintf(buffer, size, format, arguments);
    if (needed < 0) return -1;
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(needed), size - 1));
}

int SPRINTF(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    int n = VSPRINTF(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

void* N_malloc(std::size_t n) { return V_started() ? V_malloc(n) : std::malloc(n); }
void* N_calloc(std::size_t count, std::size_t size) {
    return V_started() ? V_calloc(count, size) : std::calloc(count, size);
}
void* N_realloc(void* p, std::size_t n) { return V_started() ? V_realloc(p, n) : std::realloc(p, n); }
void N_free(void* p) {
    if (V_started()) V_free(p);
    else std::free(p);
}

}  // namespace zarn
