// The location index of each array: a multi-level tree of small key pages in
// the container file that maps element indices to the places of their bytes,
// and the page cache those pages are read and written through.
//
// Index page: P+1 key entries of 16 bytes, sorted by key; only positions
// 0..last are valid (last is kept in the entry that points at the page) and
// the key at position 0 is never compared. Key entry (four int32):
//   above the leaf level:  key of the child's position 0, child page offset,
//                          (not used), child's last position
//   leaf, kind-1 array:    first index of a run, run offset, capacity, count
//   leaf, other kinds:     element index, slot offset, length, slot capacity
//
// Page cache: 128 direct slots, where the page at file offset o can only sit
// in the slot a hash of o picks (direct_slot), and 3 locked slots.
// Invariants:
// - a page is in at most one slot; a locked page is never evicted, so an
//   update keeps every page it changes across further loads by locking it
//   (at most three at a time); the buffer of an unlocked page is valid only
//   until the next load or creation of a page;
// - a dirty page is written before its buffer is given up (eviction,
//   unlocking into an occupied slot, demount);
// - every page buffer but the three spares is charged to the budget; the
//   spares, allocated when the store starts, give every load a buffer when
//   the budget and memory are exhausted, since an update holds at most three
//   pages: a spare stays with the slot that last used it until another slot
//   takes it.
// State changes: free -> in use (V_find_page, make_page) -> dirty (an
// update) -> free (save_flat, harry_buf, V_drop_buf); direct <-> locked
// (Lock_Page, UnLock_Page).
#include "zivid/endian.h"
#include "zivid/nfile_os.h"
#include "zivid/vstore_internal.h"

#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <vector>

namespace zarn::store {
namespace {

constexpr int kDirectSlots = 128;
constexpr int kLockedSlots = 3;
constexpr int kSlotCount = kDirectSlots + kLockedSlots;
constexpr int kSpareCount = 3;
constexpr std::int32_t kSpareBytes = 320;

enum SlotFlag : std::uint8_t {
    kSlotSpare = 1,  // the buffer is one of the spares
    kSlotInUse = 2,
    kSlotDirty = 4,
    kSlotParked = 8,  // in the external area; this platform has none
};

struct PageSlot {
    std::int32_t offset = 0;
    std::uint8_t* buffer = nullptr;
    std::int32_t size = 0;
    std::uint8_t flags = 0;
    int container = -1;

    bool in_use() const { return (flags & kSlotInUse) != 0; }
    bool holds_spare() const { return (flags & kSlotSpare) != 0; }
};

struct PageCache {
    std::array<PageSlot, kSlotCount> slots;
    std::array<std::unique_ptr<std::uint8_t[]>, kSpareCount> spares;
    std::array<int, kSpareCount> spare_owner{-1, -1, -1};  // slot that holds each spare, -1 = none
    int last_eviction = kDirectSlots - 1;
};

PageCache cache;

// Page offsets share their low bits (element and page sizes are mostly
// multiples of four), so the offset is mixed before its slot is taken: the
// top seven bits of a multiplicative hash spread pages over all 128 slots.
static_assert(kDirectSlots == 128);
int direct_slot(std::int32_t offset) {
    return static_cast<int>((static_cast<std::uint32_t>(offset) * 2654435761u) >> 25);
}

int spare_of(int slot) {
    for (int k = 0; k < kSpareCount; ++k)
        if (cache.spare_owner[k] == slot) return k;
    return -1;
}

void mark_dirty(int slot) { cache.slots[slot].flags |= kSlotDirty; }
std::uint8_t* buffer_of(int slot) { return cache.slots[slot].buffer; }

// A buffer of `size` bytes charged to the budget, without evicting any
// element: eviction writes elements back, which would re-enter the index.
std::uint8_t* charged_buffer(std::int32_t size) {
    VConf& conf = *V_conf_ptr();
    if (conf.budget < size) return nullptr;
    auto* p = static_cast<std::uint8_t*>(allocate_raw(static_cast<std::size_t>(size)));
    if (p) conf.budget -= size;
    return p;
}

// Gives a slot one of the spares: from the first holder that is a direct
// slot or not in use (its page written first). False when all three are
// held by locked pages.
bool take_spare(int slot) {
    for (int k = 0; k < kSpareCount; ++k) {
        int owner = cache.spare_owner[k];
        if (owner >= kDirectSlots && cache.slots[owner].in_use()) continue;
        if (owner >= 0) {
            if (cache.slots[owner].in_use()) save_flat(owner);
            cache.slots[owner].flags &= static_cast<std::uint8_t>(~kSlotSpare);
            cache.slots[owner].buffer = nullptr;
        }
        cache.spare_owner[k] = slot;
        cache.slots[slot].flags |= kSlotSpare;
        cache.slots[slot].buffer = cache.spares[k].get();
        return true;
    }
    return false;
}

// Puts a buffer into a free slot: its own spare, a charged buffer (evicting
// other pages while the budget is short, when `evict` allows), or a spare.
bool give_buffer(int slot, std::int32_t size, bool evict) {
    PageSlot& s = cache.slots[slot];
    assert(!s.in_use());
    if (s.holds_spare()) return size <= kSpareBytes;
    for (;;) {
        if ((s.buffer = charged_buffer(size)) != nullptr) return true;
        if (!evict || harry_buf() < 0) break;
    }
    if (size > kSpareBytes || !take_spare(slot)) {
        hard_error(V_E_MEMORY);
        return false;
    }
    return true;
}

void occupy(int slot, int container, std::int32_t offset, std::int32_t size) {
    PageSlot& s = cache.slots[slot];
    s.container = container;
    s.offset = offset;
    s.size = size;
    s.flags = static_cast<std::uint8_t>((s.flags & kSlotSpare) | kSlotInUse);
}

bool valid_last(std::int32_t last, const ArrayDescriptor& d) { return last >= 0 && last <= d.page_size; }

struct WayStep {
    int position = 0;
    KeyEntry entry;
};
using Way = std::vector<WayStep>;

// Fills way[1..L] from the root downwards for `key`; way[0] is the root key.
bool show_way(int container, const ArrayDescriptor& d, std::int32_t key, Way& way) {
    way.assign(static_cast<std::size_t>(d.levels) + 1, WayStep{});
    way[0].entry = d.root;
    for (int l = 1; l <= d.levels; ++l) {
        const KeyEntry& parent = way[l - 1].entry;
        if (!valid_last(parent.count, d)) {
            hard_error(V_E_NOT_CONTAINER);
            return false;
        }
        int slot = find_page(container, parent.offset, d.page_bytes());
        if (slot < 0) return false;
        int p = search_key(buffer_of(slot), parent.count, key);
        way[l] = {p, get_key(buffer_of(slot), p)};
    }
    return true;
}

// Gives a new element its first place at the container's end.
bool set_page(Container& c, const ArrayDescriptor& d, KeyEntry& entry, KeyEntry& target) {
    target.key = entry.key;
    std::int32_t length = d.kind == 1 ? d.element_size : entry.size;
    std::int32_t at = take_space(c, length);
    if (at < 0) return false;
    entry.offset = target.offset = at;
    if (d.kind == 1) {
        target.size = target.count = 1;
        entry.size = entry.count = 1;
    } else {
        target.size = target.count = entry.size;
    }
    return true;
}

bool set_parent_entry(int container, const ArrayDescriptor& d, std::int32_t page_offset, int position,
                      std::int32_t count, std::int32_t key) {
    int slot = find_page(container, page_offset, d.page_bytes());
    if (slot < 0) return false;
    KeyEntry e = get_key(buffer_of(slot), position);
    e.count = count;
    e.key = key;
    put_key(buffer_of(slot), position, e);
    mark_dirty(slot);
    return true;
}

// Evens out two neighbouring children of the locked parent page.
bool flow_keys(int container, const ArrayDescriptor& d, int parent, int left_pos, int right_pos) {
    KeyEntry le = get_key(buffer_of(parent), left_pos), re = get_key(buffer_of(parent), right_pos);
    if (!valid_last(le.count, d) || !valid_last(re.count, d)) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    int left = find_page(container, le.offset, d.page_bytes());
    if (left < 0) return false;
    left = Lock_Page(left);
    int right = find_page(container, re.offset, d.page_bytes());
    if (right < 0) {
        UnLock_Page(left);
        return false;
    }
    std::uint8_t* lp = buffer_of(left);
    std::uint8_t* rp = buffer_of(right);
    const std::size_t k = kKeyEntrySize;
    if (le.count == d.page_size) {
        int n = (d.page_size - re.count + 1) / 2;
        std::memmove(rp + n * k, rp, (re.count + 1) * k);
        std::memcpy(rp, lp + (le.count + 1 - n) * k, n * k);
        le.count -= n;
        re.count += n;
    } else {
        int n = (d.page_size - le.count + 1) / 2;
        std::memcpy(lp + (le.count + 1) * k, rp, n * k);
        std::memmove(rp, rp + n * k, (re.count + 1 - n) * k);
        le.count += n;
        re.count -= n;
    }
    re.key = get_key(rp, 0).key;
    put_key(buffer_of(parent), left_pos, le);
    put_key(buffer_of(parent), right_pos, re);
    mark_dirty(left);
    mark_dirty(right);
    mark_dirty(parent);
    UnLock_Page(left);
    return true;
}

// A full page with a parent: moves keys to a neighbour with room and
// inserts there. False (nothing changed) when neither neighbour has room.
bool insert_by_flow(int container, const ArrayDescriptor& d, const Way& way, int l, const KeyEntry& pending,
                    bool leaf, bool& failed) {
    const int P = d.page_size;
    const KeyEntry& above = way[l - 1].entry;
    int parent = find_page(container, above.offset, d.page_bytes());
    if (parent < 0) {
        failed = true;
        return false;
    }
    parent = Lock_Page(parent);
    const int pos = way[l].position;
    int flow_left = -1, flow_right = -1;
    if (pos < above.count && get_key(buffer_of(parent), pos + 1).count < P - 1) {
        flow_left = pos;
        flow_right = pos + 1;
    } else if (pos > 0 && get_key(buffer_of(parent), pos - 1).count < P - 1) {
        flow_left = pos - 1;
        flow_right = pos;
    }
    bool done = false;
    if (flow_left >= 0) {
        if (!flow_keys(container, d, parent, flow_left, flow_right)) {
            failed = true;
        } else {
            int p = search_key(buffer_of(parent), above.count, pending.key);
            KeyEntry child = get_key(buffer_of(parent), p);
            int target = find_page(container, child.offset, d.page_bytes());
            if (target < 0) {
                failed = true;
            } else {
                insert_key(buffer_of(target), child.count, pending, leaf);
                mark_dirty(target);
                child.count += 1;
                child.key = get_key(buffer_of(target), 0).key;
                put_key(buffer_of(parent), p, child);
                mark_dirty(parent);
                done = true;
            }
        }
    }
    UnLock_Page(parent);
    return done;
}

// Inserts a new leaf entry, splitting pages and growing the tree as needed.
bool add_key(int container, ArrayDescriptor& d, const Way& way, KeyEntry pending) {
    const int P = d.page_size, L = d.levels, half = (P + 1) / 2;
    const std::int32_t bytes = d.page_bytes();
    std::int32_t old_root_key = 0;
    for (int l = L - 1; l >= 0; --l) {
        const bool leaf = l == L - 1;
        const KeyEntry& here = way[l].entry;
        if (!valid_last(here.count, d)) {
            hard_error(V_E_NOT_CONTAINER);
            return false;
        }
        if (here.count < P) {
            int slot = find_page(container, here.offset, bytes);
            if (slot < 0) return false;
            insert_key(buffer_of(slot), here.count, pending, leaf);
            mark_dirty(slot);
            if (l == 0) {
                d.root.count += 1;
                return true;
            }
            std::int32_t first = get_key(buffer_of(slot), 0).key;
            return set_parent_entry(container, d, way[l - 1].entry.offset, way[l].position, here.count + 1, first);
        }
        if (l > 0) {
            bool failed = false;
            if (insert_by_flow(container, d, way, l, pending, leaf, failed)) return true;
            if (failed) return false;
        }
        // Split: the old page keeps the first half, the new page the rest.
        int full = find_page(container, here.offset, bytes);
        if (full < 0) return false;
        full = Lock_Page(full);
        if (l == 0) old_root_key = get_key(buffer_of(full), 0).key;
        int fresh = make_page(container, bytes);
        if (fresh < 0) {
            UnLock_Page(full);
            return false;
        }
        const std::int32_t fresh_offset = cache.slots[fresh].offset;
        split_page(buffer_of(full), P + 1, buffer_of(fresh));
        std::int32_t old_last = half - 1, new_last = P / 2;
        if (way[l + 1].position < half) {
            insert_key(buffer_of(full), old_last, pending, leaf);
            old_last += 1;
        } else {
            insert_key(buffer_of(fresh), new_last, pending, leaf);
            new_last += 1;
        }
        mark_dirty(full);
        const std::int32_t fresh_first = get_key(buffer_of(fresh), 0).key;
        const std::int32_t old_first = get_key(buffer_of(full), 0).key;
        UnLock_Page(full);
        if (l == 0) {
            d.root.count = old_last;
        } else if (!set_parent_entry(container, d, way[l - 1].entry.offset, way[l].position, old_last, old_first)) {
            return false;
        }
        pending = {fresh_first, fresh_offset, pending.size, new_last};
    }
    // Past the root: a new root over the old root and the pending page.
    int root = make_page(container, bytes);
    if (root < 0) return false;
    put_key(buffer_of(root), 0, {old_root_key, d.root.offset, pending.size, d.root.count});
    put_key(buffer_of(root), 1, pending);
    d.root.offset = cache.slots[root].offset;
    d.root.count = 1;
    d.levels += 1;
    return true;
}

// Extends the run that was extended last, when the element follows it at
// the container's end. False when that is not so (nothing changed).
bool extend_last_run(int container, Container& c, ArrayDescriptor& d, KeyEntry& entry) {
    ArrayDescriptor::RunHint& hint = d.run_hint;
    if (!hint.valid || d.kind != 1) return false;
    KeyEntry w = hint.entry;
    const std::int64_t run_end = w.offset + std::int64_t(d.element_size) * w.count;
    if (std::int64_t(w.key) + w.count != entry.key || !ends_at_end(c, run_end)) return false;
    int leaf = find_page(container, hint.page, d.page_bytes());
    if (leaf < 0) return false;
    entry.offset = take_space_from(c, run_end, d.element_size);
    if (entry.offset < 0) return false;
    w.count += 1;
    w.size = w.count;
    put_key(buffer_of(leaf), hint.position, w);
    mark_dirty(leaf);
    hint.entry = w;
    return true;
}

int create_way(int container, int array, KeyEntry& entry) {
    Container& c = *container_at(container);
    ArrayDescriptor& d = *array_at(container, array);
    if (extend_last_run(container, c, d, entry)) return 0;
    d.run_hint.valid = false;
    if (d.levels == 0) {
        int root = make_page(container, d.page_bytes());
        if (root < 0) return -1;
        KeyEntry first;
        if (!set_page(c, d, entry, first)) return -1;
        put_key(buffer_of(root), 0, first);
        d.root.offset = cache.slots[root].offset;
        d.root.count = 0;
        d.levels = 1;
        return 0;
    }
    Way way;
    if (!show_way(container, d, entry.key, way)) return -1;
    const int L = d.levels;
    KeyEntry w = way[L].entry;
    if (d.kind == 1 && std::int64_t(w.key) + w.count == entry.key) {
        std::int64_t run_end = w.offset + std::int64_t(d.element_size) * w.count;
        bool placed = false;
        if (ends_at_end(c, run_end)) {
            entry.offset = take_space_from(c, run_end, d.element_size);
            if (entry.offset < 0) return -1;
            w.count += 1;
            w.size = w.count;
            placed = true;
        } else if (w.count < w.size) {
            entry.offset = static_cast<std::int32_t>(run_end);
            w.count += 1;
            placed = true;
        }
        if (placed) {
            int leaf = find_page(container, way[L - 1].entry.offset, d.page_bytes());
            if (leaf < 0) return -1;
            put_key(buffer_of(leaf), way[L].position, w);
            mark_dirty(leaf);
            d.run_hint = {true, way[L - 1].entry.offset, way[L].position, w};
            return 0;
        }
    }
    if (!set_page(c, d, entry, entry)) return -1;
    return add_key(container, d, way, entry) ? 0 : -1;
}

}  // namespace

KeyEntry get_key(const std::uint8_t* page, int position) {
    ByteReader r({page + position * kKeyEntrySize, static_cast<std::size_t>(kKeyEntrySize)});
    KeyEntry e;
    e.key = r.i32();
    e.offset = r.i32();
    e.size = r.i32();
    e.count = r.i32();
    return e;
}

void put_key(std::uint8_t* page, int position, const KeyEntry& e) {
    std::uint8_t* p = page + position * kKeyEntrySize;
    for (std::int32_t v : {e.key, e.offset, e.size, e.count}) {
        auto u = static_cast<std::uint32_t>(v);
        p[0] = static_cast<std::uint8_t>(u);
        p[1] = static_cast<std::uint8_t>(u >> 8);
        p[2] = static_cast<std::uint8_t>(u >> 16);
        p[3] = static_cast<std::uint8_t>(u >> 24);
        p += 4;
    }
}

int search_key(const std::uint8_t* page, std::int32_t last, std::int32_t key) {
    for (int p = last; p >= 1; --p)
        if (get_key(page, p).key <= key) return p;
    return 0;
}

int insert_key(std::uint8_t* page, std::int32_t last, const KeyEntry& entry, bool leaf) {
    int p = search_key(page, last, entry.key);
    if (!(p == 0 && leaf && get_key(page, 0).key >= entry.key)) p += 1;
    std::memmove(page + (p + 1) * kKeyEntrySize, page + p * kKeyEntrySize,
                 static_cast<std::size_t>(last + 1 - p) * kKeyEntrySize);
    put_key(page, p, entry);
    return p;
}

void split_page(const std::uint8_t* page, int keys, std::uint8_t* new_page) {
    std::memcpy(new_page, page + (keys / 2) * kKeyEntrySize,
                static_cast<std::size_t>(keys - keys / 2) * kKeyEntrySize);
}

// ---- the page cache -------------------------------------------------------

void page_cache_start() {
    if (cache.spares[0]) return;
    for (auto& spare : cache.spares) spare = std::make_unique<std::uint8_t[]>(kSpareBytes);
}

void page_cache_release() {
    V_drop_buf(-1, false);
    cache = PageCache{};
}

int save_flat(int slot) {
    PageSlot& s = cache.slots[slot];
    if (s.in_use() && (s.flags & kSlotDirty)) {
        Container* c = container_at(s.container);
        // A failed write poisons the container (it will never be marked
        // clean) and leaves its code in V_error; the eviction goes on.
        if (!c || !file_write(*c, s.offset, s.buffer, s.size)) V_error = V_E_IO;
    }
    if (s.buffer && !s.holds_spare()) {
        release_raw(s.buffer);
        refund_budget(s.size);
        s.buffer = nullptr;
    }
    s.flags &= kSlotSpare;
    s.container = -1;
    return 0;
}

int harry_buf() {
    for (int step = 1; step <= kDirectSlots; ++step) {
        int slot = (cache.last_eviction + step) % kDirectSlots;
        const PageSlot& s = cache.slots[slot];
        if (!s.in_use() || s.holds_spare() || (s.flags & kSlotParked)) continue;
        save_flat(slot);
        cache.last_eviction = slot;
        return slot;
    }
    return -1;
}

int find_page(int container, std::int32_t offset, std::int32_t size) {
    Container* c = container_at(container);
    if (!c || offset < kHeaderSize || size <= 0 || offset > c->end - size) {
        hard_error(V_E_NOT_CONTAINER);  // an index entry points outside the file
        return -1;
    }
    const int slot = direct_slot(offset);
    const PageSlot& s = cache.slots[slot];
    auto holds = [&](const PageSlot& p) {
        return p.in_use() && p.container == container && p.offset == offset && !(p.flags & kSlotParked);
    };
    if (holds(s)) return s.size == size ? slot : (hard_error(V_E_NOT_CONTAINER), -1);
    for (int l = kDirectSlots; l < kSlotCount; ++l)
        if (holds(cache.slots[l])) return cache.slots[l].size == size ? l : (hard_error(V_E_NOT_CONTAINER), -1);
    save_flat(slot);
    if (!give_buffer(slot, size, true)) return -1;
    occupy(slot, container, offset, size);
    if (!file_read(*c, offset, cache.slots[slot].buffer, size)) {
        cache.slots[slot].flags &= static_cast<std::uint8_t>(~kSlotDirty);
        save_flat(slot);
        return -1;
    }
    return slot;
}

int V_find_page(int container, int array, std::int32_t offset) {
    const ArrayDescriptor* d = array_at(container, array);
    if (!d) {
        hard_error(V_E_ARRAY);
        return -1;
    }
    return find_page(container, offset, d->page_bytes());
}

std::uint8_t* V_show_page(int container, int array, std::int32_t offset) {
    int slot = V_find_page(container, array, offset);
    return slot < 0 ? nullptr : buffer_of(slot);
}

int make_page(int container, std::int32_t size) {
    Container& c = *container_at(container);
    const int slot = direct_slot(c.end);
    save_flat(slot);
    if (!give_buffer(slot, size, false)) return -1;
    std::int32_t offset = take_space(c, size);
    if (offset < 0) {
        save_flat(slot);
        return -1;
    }
    assert(direct_slot(offset) == slot);
    occupy(slot, container, offset, size);
    std::memset(cache.slots[slot].buffer, 0, static_cast<std::size_t>(size));
    mark_dirty(slot);
    return slot;
}

int Lock_Page(int slot) {
    if (slot >= kDirectSlots) return slot;
    for (int l = kDirectSlots; l < kSlotCount; ++l) {
        if (cache.slots[l].in_use()) continue;
        // A free locked slot keeps no spare of its own: UnLock_Page passes it on.
        assert(!cache.slots[l].holds_spare());
        cache.slots[l] = cache.slots[slot];
        if (int k = spare_of(slot); k >= 0) cache.spare_owner[k] = l;
        cache.slots[slot] = PageSlot{};
        return l;
    }
    assert(false && "an update locks at most three pages");
    return slot;
}

void UnLock_Page(int slot) {
    if (slot < kDirectSlots || !cache.slots[slot].in_use()) return;
    PageSlot& page = cache.slots[slot];
    const int home = direct_slot(page.offset);
    if (cache.slots[home].in_use() || cache.slots[home].holds_spare()) {
        save_flat(slot);
        if (int k = spare_of(slot); k >= 0) {
            page.flags &= static_cast<std::uint8_t>(~kSlotSpare);
            page.buffer = nullptr;
            cache.spare_owner[k] = -1;
            for (int d = 0; d < kDirectSlots; ++d) {
                PageSlot& free = cache.slots[d];
                if (free.in_use() || free.holds_spare()) continue;
                free.flags |= kSlotSpare;
                free.buffer = cache.spares[k].get();
                cache.spare_owner[k] = d;
                break;
            }
        }
        return;
    }
    cache.slots[home] = page;
    if (int k = spare_of(slot); k >= 0) cache.spare_owner[k] = home;
    page = PageSlot{};
}

int V_drop_buf(int container, bool write) {
    int result = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        PageSlot& s = cache.slots[slot];
        if (!s.in_use() || (container >= 0 && s.container != container)) continue;
        if (!write) s.flags &= static_cast<std::uint8_t>(~kSlotDirty);
        Container* c = container_at(s.container);
        const bool poisoned_before = c && c->write_failed;
        save_flat(slot);
        if (write && c && c->write_failed && !poisoned_before) result = -1;
    }
    return result;
}

long page_cache_charged() {
    long charged = 0;
    for (const PageSlot& s : cache.slots)
        if (s.buffer && !s.holds_spare()) charged += s.size;
    return charged;
}

int V_look_for_elm(ElementRecord& record, Location& result) {
    result = {};
    record.place = 0;
    const ArrayDescriptor& d = *array_at(record.container, record.array);
    if (d.levels == 0) return 0;
    Way way;
    if (!show_way(record.container, d, record.index, way)) return -1;
    const KeyEntry& w = way[d.levels].entry;
    const std::int64_t i = record.index;
    if (d.kind == 1) {
        if (static_cast<std::uint32_t>(i - w.key) < static_cast<std::uint32_t>(w.count)) {
            std::int64_t at = w.offset + std::int64_t(d.element_size) * (i - w.key);
            if (at < kHeaderSize || at > INT32_MAX) {
                hard_error(V_E_NOT_CONTAINER);
                return -1;
            }
            result = {static_cast<std::int32_t>(at), d.element_size, w.key, w.count};
            record.place = result.offset;
        }
    } else if (i == w.key) {
        if (w.offset < kHeaderSize || w.size < 0) {
            hard_error(V_E_NOT_CONTAINER);
            return -1;
        }
        result = {w.offset, w.size, 0, 0};
        record.place = way[d.levels - 1].entry.offset + kKeyEntrySize * way[d.levels].position;
    }
    return 0;
}

// An update that fails part-way may leave the index half changed: the
// container is then never marked clean, so the damage is seen at next mount.
int V_create_way(int container, int array, KeyEntry& entry) {
    int result = create_way(container, array, entry);
    if (result < 0) container_at(container)->write_failed = true;
    return result;
}

int find_leaf_entry(int container, int array, std::int32_t index, KeyEntry& entry, std::int32_t& page_offset,
                    int& position) {
    const ArrayDescriptor& d = *array_at(container, array);
    if (d.levels == 0) return 1;
    Way way;
    if (!show_way(container, d, index, way)) return -1;
    if (way[d.levels].entry.key != index) return 1;
    entry = way[d.levels].entry;
    page_offset = way[d.levels - 1].entry.offset;
    position = way[d.levels].position;
    return 0;
}

int write_leaf_entry(int container, int array, std::int32_t page_offset, int position, const KeyEntry& entry) {
    int slot = find_page(container, page_offset, array_at(container, array)->page_bytes());
    if (slot < 0) return -1;
    put_key(buffer_of(slot), position, entry);
    mark_dirty(slot);
    return 0;
}

}  // namespace zarn::store
