// The location index of each array: a multi-level tree of small key pages in
// the container file that maps element indices to the places of their bytes,
// and the direct-mapped cache those pages are read and written through.
//
// Index page: P+1 key entries of 16 bytes, sorted by key; only positions
// 0..last are valid (last is kept in the entry that points at the page) and
// the key at position 0 is never compared. Key entry (four int32):
//   above the leaf level:  key of the child's position 0, child page offset,
//                          (not used), child's last position
//   leaf, kind-1 array:    first index of a run, run offset, capacity, count
//   leaf, other kinds:     element index, slot offset, length, slot capacity
// An update works on copies of the pages it touches and stores them back, so
// no page needs to stay locked in the cache while others are loaded.
#include "zivid/endian.h"
#include "zivid/vstore_internal.h"

#include <cstring>
#include <vector>

namespace zarn::store {
namespace {

using Page = std::vector<std::uint8_t>;

struct PageSlot {
    bool in_use = false;
    bool dirty = false;
    int container = -1;
    std::int32_t offset = 0;
    bool charged = false;  // the buffer is charged to the budget
    Page bytes;
};

PageSlot slots[kPageSlots];

struct WayStep {
    int position = 0;
    KeyEntry entry;
};
using Way = std::vector<WayStep>;

// Pages start at even offsets, so the offset is halved before it picks a
// slot; otherwise half of the slots could never be used.
PageSlot& slot_for(std::int32_t offset) { return slots[(static_cast<std::uint32_t>(offset) / 2) % kPageSlots]; }

// Writes a dirty page out and frees the slot. A failed write poisons the
// container (it will never be marked clean) and is reported through V_error.
bool release_slot(PageSlot& s, bool write) {
    bool ok = true;
    if (s.in_use && s.dirty && write) {
        Container* c = container_at(s.container);
        ok = c && file_write(*c, s.offset, s.bytes.data(), static_cast<std::int32_t>(s.bytes.size()));
    }
    if (s.charged) refund_budget(static_cast<long>(s.bytes.size()));
    s = PageSlot{};
    return ok;
}

// Puts a page into a free slot. Its buffer is charged to the budget when the
// budget has room; otherwise it serves uncharged, as a spare buffer would,
// since evicting elements here could re-enter the index mid-update.
void occupy(PageSlot& s, int container, std::int32_t offset, Page bytes) {
    VConf& conf = *V_conf_ptr();
    long size = static_cast<long>(bytes.size());
    s.charged = conf.budget >= size;
    if (s.charged) conf.budget -= size;
    s.in_use = true;
    s.container = container;
    s.offset = offset;
    s.bytes = std::move(bytes);
}

bool load_page(int container, std::int32_t offset, std::int32_t size, Page& out) {
    Container& c = *container_at(container);
    if (offset < kHeaderSize || offset > c.end - size) {
        hard_error(V_E_NOT_CONTAINER);  // an index entry points outside the file
        return false;
    }
    PageSlot& s = slot_for(offset);
    if (!(s.in_use && s.container == container && s.offset == offset)) {
        release_slot(s, true);
        Page bytes(static_cast<std::size_t>(size));
        if (!file_read(c, offset, bytes.data(), size)) return false;
        occupy(s, container, offset, std::move(bytes));
    }
    if (static_cast<std::int32_t>(s.bytes.size()) != size) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    out = s.bytes;
    return true;
}

void store_page(int container, std::int32_t offset, const Page& bytes) {
    PageSlot& s = slot_for(offset);
    if (s.in_use && s.container == container && s.offset == offset) {
        s.bytes = bytes;
    } else {
        release_slot(s, true);
        occupy(s, container, offset, bytes);
    }
    s.dirty = true;
}

// A new, zeroed page at the container's end, already dirty in the cache.
std::int32_t make_page(int container, std::int32_t size) {
    std::int32_t offset = take_space(*container_at(container), size);
    if (offset < 0) return -1;
    store_page(container, offset, Page(static_cast<std::size_t>(size), 0));
    return offset;
}

bool valid_last(std::int32_t last, const ArrayDescriptor& d) { return last >= 0 && last <= d.page_size; }

// Fills way[from..to] from the root downwards for `key`.
bool show_way(int container, const ArrayDescriptor& d, std::int32_t key, Way& way) {
    way.assign(static_cast<std::size_t>(d.levels) + 1, WayStep{});
    way[0].entry = d.root;
    Page page;
    for (int l = 1; l <= d.levels; ++l) {
        const KeyEntry& parent = way[l - 1].entry;
        if (!valid_last(parent.count, d)) {
            hard_error(V_E_NOT_CONTAINER);
            return false;
        }
        if (!load_page(container, parent.offset, d.page_bytes(), page)) return false;
        int p = search_key(page.data(), parent.count, key);
        way[l] = {p, get_key(page.data(), p)};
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

bool set_parent_entry(int container, const ArrayDescriptor& d, std::int32_t page_offset,
                      int position, std::int32_t count, std::int32_t key) {
    Page parent;
    if (!load_page(container, page_offset, d.page_bytes(), parent)) return false;
    KeyEntry e = get_key(parent.data(), position);
    e.count = count;
    e.key = key;
    put_key(parent.data(), position, e);
    store_page(container, page_offset, parent);
    return true;
}

// Evens out two neighbouring children of one parent page (held by the caller).
bool flow_keys(int container, const ArrayDescriptor& d, Page& parent, int left_pos, int right_pos) {
    KeyEntry le = get_key(parent.data(), left_pos), re = get_key(parent.data(), right_pos);
    if (!valid_last(le.count, d) || !valid_last(re.count, d)) {
        hard_error(V_E_NOT_CONTAINER);
        return false;
    }
    Page left, right;
    if (!load_page(container, le.offset, d.page_bytes(), left) ||
        !load_page(container, re.offset, d.page_bytes(), right))
        return false;
    const std::size_t k = kKeyEntrySize;
    if (le.count == d.page_size) {
        int n = (d.page_size - re.count + 1) / 2;
        std::memmove(right.data() + n * k, right.data(), (re.count + 1) * k);
        std::memcpy(right.data(), left.data() + (le.count + 1 - n) * k, n * k);
        le.count -= n;
        re.count += n;
    } else {
        int n = (d.page_size - le.count + 1) / 2;
        std::memcpy(left.data() + (le.count + 1) * k, right.data(), n * k);
        std::memmove(right.data(), right.data() + n * k, (re.count + 1 - n) * k);
        le.count += n;
        re.count -= n;
    }
    re.key = get_key(right.data(), 0).key;
    put_key(parent.data(), left_pos, le);
    put_key(parent.data(), right_pos, re);
    store_page(container, le.offset, left);
    store_page(container, re.offset, right);
    return true;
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
        Page page;
        if (!load_page(container, here.offset, bytes, page)) return false;
        if (here.count < P) {
            insert_key(page.data(), here.count, pending, leaf);
            store_page(container, here.offset, page);
            if (l == 0) {
                d.root.count += 1;
                return true;
            }
            return set_parent_entry(container, d, way[l - 1].entry.offset, way[l].position,
                                    here.count + 1, get_key(page.data(), 0).key);
        }
        if (l > 0) {
            const KeyEntry& above = way[l - 1].entry;
            Page parent;
            if (!load_page(container, above.offset, bytes, parent)) return false;
            const int pos = way[l].position;
            int flow_left = -1, flow_right = -1;
            if (pos < above.count && get_key(parent.data(), pos + 1).count < P - 1) {
                flow_left = pos;
                flow_right = pos + 1;
            } else if (pos > 0 && get_key(parent.data(), pos - 1).count < P - 1) {
                flow_left = pos - 1;
                flow_right = pos;
            }
            if (flow_left >= 0) {
                if (!flow_keys(container, d, parent, flow_left, flow_right)) return false;
                int p = search_key(parent.data(), above.count, pending.key);
                KeyEntry child = get_key(parent.data(), p);
                Page target;
                if (!load_page(container, child.offset, bytes, target)) return false;
                insert_key(target.data(), child.count, pending, leaf);
                child.count += 1;
                child.key = get_key(target.data(), 0).key;
                put_key(parent.data(), p, child);
                store_page(container, child.offset, target);
                store_page(container, above.offset, parent);
                return true;
            }
        }
        // Split: the old page keeps the first half, the new page the rest.
        if (l == 0) old_root_key = get_key(page.data(), 0).key;
        std::int32_t fresh_offset = make_page(container, bytes);
        if (fresh_offset < 0) return false;
        Page fresh(static_cast<std::size_t>(bytes), 0);
        split_page(page.data(), P + 1, fresh.data());
        std::int32_t old_last = half - 1, new_last = P / 2;
        if (way[l + 1].position < half) {
            insert_key(page.data(), old_last, pending, leaf);
            old_last += 1;
        } else {
            insert_key(fresh.data(), new_last, pending, leaf);
            new_last += 1;
        }
        store_page(container, here.offset, page);
        store_page(container, fresh_offset, fresh);
        if (l == 0) {
            d.root.count = old_last;
        } else if (!set_parent_entry(container, d, way[l - 1].entry.offset, way[l].position, old_last,
                                     get_key(page.data(), 0).key)) {
            return false;
        }
        pending = {get_key(fresh.data(), 0).key, fresh_offset, pending.size, new_last};
    }
    // Past the root: a new root over the old root and the pending page.
    std::int32_t root_offset = make_page(container, bytes);
    if (root_offset < 0) return false;
    Page root(static_cast<std::size_t>(bytes), 0);
    put_key(root.data(), 0, {old_root_key, d.root.offset, pending.size, d.root.count});
    put_key(root.data(), 1, pending);
    store_page(container, root_offset, root);
    d.root.offset = root_offset;
    d.root.count = 1;
    d.levels += 1;
    return true;
}

int create_way(int container, int array, KeyEntry& entry);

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
    ByteWriter w;
    w.i32(e.key);
    w.i32(e.offset);
    w.i32(e.size);
    w.i32(e.count);
    std::memcpy(page + position * kKeyEntrySize, w.data().data(), kKeyEntrySize);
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
            result = {static_cast<std::int32_t>(at), d.element_size};
            record.place = result.offset;
        }
    } else if (i == w.key) {
        if (w.offset < kHeaderSize || w.size < 0) {
            hard_error(V_E_NOT_CONTAINER);
            return -1;
        }
        result = {w.offset, w.size};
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

namespace {

int create_way(int container, int array, KeyEntry& entry) {
    Container& c = *container_at(container);
    ArrayDescriptor& d = *array_at(container, array);
    if (d.levels == 0) {
        std::int32_t root = make_page(container, d.page_bytes());
        if (root < 0) return -1;
        KeyEntry first;
        if (!set_page(c, d, entry, first)) return -1;
        Page page(static_cast<std::size_t>(d.page_bytes()), 0);
        put_key(page.data(), 0, first);
        store_page(container, root, page);
        d.root.offset = root;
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
        if (run_end == c.end) {
            entry.offset = take_space(c, d.element_size);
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
            Page leaf;
            std::int32_t leaf_offset = way[L - 1].entry.offset;
            if (!load_page(container, leaf_offset, d.page_bytes(), leaf)) return -1;
            put_key(leaf.data(), way[L].position, w);
            store_page(container, leaf_offset, leaf);
            return 0;
        }
    }
    if (!set_page(c, d, entry, entry)) return -1;
    return add_key(container, d, way, entry) ? 0 : -1;
}

}  // namespace

int find_leaf_entry(int container, int array, std::int32_t index, KeyEntry& entry,
                    std::int32_t& page_offset, int& position) {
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

int write_leaf_entry(int container, int array, std::int32_t page_offset, int position,
                     const KeyEntry& entry) {
    Page page;
    if (!load_page(container, page_offset, array_at(container, array)->page_bytes(), page)) return -1;
    put_key(page.data(), position, entry);
    store_page(container, page_offset, page);
    return 0;
}

int V_drop_buf(int container, bool write) {
    int result = 0;
    for (PageSlot& s : slots)
        if (s.in_use && (container < 0 || s.container == container))
            if (!release_slot(s, write)) result = -1;
    return result;
}

}  // namespace zarn::store
