// The element cache: elements are loaded into memory on access, created with
// the array's empty code when never stored, written back when evicted or on
// demount, and all of it charged to the byte budget of the configuration.
// Also the store's allocators, which evict cached elements before giving up.
#include "zivid/vstore.h"

#include "zivid/vstore_internal.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

namespace zarn {
namespace store {

VConf& configuration();

namespace {

// A prime large enough that a full cache under the 10000000-byte budget
// (about a hundred thousand blocks) still has short chains.
constexpr std::size_t kBucketCount = 16381;

using Bucket = std::vector<std::unique_ptr<ElementRecord>>;
std::vector<Bucket> buckets;
std::size_t demon_cursor = 0;

std::size_t bucket_of(int c, int a, std::int32_t i) {
    std::uint32_t h = (static_cast<std::uint32_t>(a) << 20) ^ static_cast<std::uint32_t>(i) ^
                      (static_cast<std::uint32_t>(c) << 27);
    return h % kBucketCount;
}

// Finds a cached record; with `to_front` it moves to the front of its chain.
ElementRecord* find(int c, int a, std::int32_t i, bool to_front) {
    if (buckets.empty()) return nullptr;
    Bucket& b = buckets[bucket_of(c, a, i)];
    for (std::size_t k = 0; k < b.size(); ++k) {
        ElementRecord& r = *b[k];
        if (r.container == c && r.array == a && r.index == i) {
            if (to_front && k > 0) std::rotate(b.begin(), b.begin() + k, b.begin() + k + 1);
            return &r;  // records live on the heap: rotating the chain keeps them in place
        }
    }
    return nullptr;
}

void free_bytes(ElementRecord& r) {
    if (r.data) {
        release_raw(r.data);
        refund_budget(r.length);
    }
    r.data = nullptr;
}

void remove_record(ElementRecord* r) {
    Bucket& b = buckets[bucket_of(r->container, r->array, r->index)];
    auto it = std::find_if(b.begin(), b.end(), [r](const auto& p) { return p.get() == r; });
    assert(it != b.end());
    free_bytes(*r);
    b.erase(it);
    refund_budget(kRecordCharge);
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

// Keys of the cached elements (of one container, or all), in index order:
// writing back in that order lets the runs of the location index grow
// instead of starting a new run for nearly every element.
std::vector<Key> cached_keys(int container) {
    std::vector<Key> keys;
    for (const Bucket& b : buckets)
        for (const auto& r : b)
            if (container < 0 || r->container == container)
                keys.push_back({r->container, r->array, r->index});
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        return std::tie(x.c, x.a, x.i) < std::tie(y.c, y.a, y.i);
    });
    return keys;
}

void fill_fresh(std::uint8_t* data, std::int32_t length, int empty_code) {
    // An empty code of -1 asks for no fill; zeros keep such bytes defined.
    std::memset(data, empty_code == -1 ? 0 : empty_code, static_cast<std::size_t>(length));
}

void raise_end(ArrayDescriptor& d, std::int32_t i) {
    if (i >= d.end) d.end = i == std::numeric_limits<std::int32_t>::max() ? i : i + 1;
}

// A new record, with no bytes and no place, at the front of its chain.
ElementRecord* create_record(int c, int a, std::int32_t i) {
    if (!charge_budget(kRecordCharge)) return nullptr;
    auto fresh = std::make_unique<ElementRecord>();
    fresh->container = c;
    fresh->array = a;
    fresh->index = i;
    Bucket& b = buckets[bucket_of(c, a, i)];
    b.insert(b.begin(), std::move(fresh));
    raise_end(*array_at(c, a), i);
    return b.front().get();
}

// Loads or creates an element; the record stays busy until the caller is done.
ElementRecord* load(int c, int a, std::int32_t i) {
    VConf& conf = configuration();
    if (conf.check ? V_test_er(c, a, i) < 0 : V_test_an(c, a) < 0) return nullptr;
    ArrayDescriptor& d = *array_at(c, a);
    raise_end(d, i);
    ElementRecord* r = find(c, a, i, true);
    if (!r) {
        r = create_record(c, a, i);
        if (!r) return nullptr;
        r->flags |= kBusy;
        Container& owner = *container_at(c);
        if (owner.load_hook && !(r->flags & kHookRunning)) {
            r->flags |= kHookRunning;
            owner.load_hook(c, a, i);
            r = find(c, a, i, true);
            if (!r) return nullptr;
            r->flags &= ~kHookRunning;
        }
        if (!r->data) {
            Location where;
            if (V_look_for_elm(*r, where) < 0) {
                remove_record(r);
                return nullptr;
            }
            std::int32_t length = where.offset ? where.length : d.element_size;
            if (length > 0) {
                r->data = static_cast<std::uint8_t*>(V_incr_mem(static_cast<std::size_t>(length)));
                if (!r->data) {
                    remove_record(r);
                    return nullptr;
                }
            }
            r->length = length;
            if (where.offset) {
                // A failed read must not hand out bytes that are not the element.
                if (length > 0 && !file_read(*container_at(c), where.offset, r->data, length)) {
                    remove_record(r);
                    return nullptr;
                }
            } else if (length > 0) {
                fill_fresh(r->data, length, d.empty_code);
            }
        }
    }
    r->flags |= kBusy;
    return r;
}

void done(ElementRecord& r) {
    r.flags &= ~kBusy;
    if (configuration().touch) r.flags |= kChanged;
}

}  // namespace

// A store still holding elements when the process ends gives their memory
// back here rather than leaking it.
ElementRecord::~ElementRecord() {
    if (data) release_raw(data);
}

void element_cache_start() {
    if (buckets.empty()) buckets.resize(kBucketCount);
    demon_cursor = 0;
}

void element_cache_reset() {
    for (Bucket& b : buckets)
        while (!b.empty()) remove_record(b.back().get());
    buckets.clear();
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
    for (const Key& k : cached_keys(-1)) {
        ElementRecord* r = find(k.c, k.a, k.i, false);
        if (!r || pinned(*r)) continue;
        // A changed element whose write failed stays cached: it is not lost,
        // and its container will refuse to be marked clean.
        if (!write_back(*r)) continue;
        r = find(k.c, k.a, k.i, false);
        if (r && !pinned(*r)) remove_record(r);
    }
}

void drop_array_elements(int container, int array) {
    for (const Key& k : cached_keys(container))
        if (k.a == array)
            if (ElementRecord* r = find(k.c, k.a, k.i, false)) remove_record(r);
}

int drop_container_elements(int container, bool write) {
    int result = 0;
    for (const Key& k : cached_keys(container)) {
        ElementRecord* r = find(k.c, k.a, k.i, false);
        if (!r) continue;
        if (write && !write_back(*r)) {
            result = -1;
            continue;
        }
        r = find(k.c, k.a, k.i, false);
        if (r) remove_record(r);
    }
    // Only elements whose write failed may stay behind.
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
            std::memcpy(bytes.data(), r.data,
                        static_cast<std::size_t>(std::min(r.length, d.element_size)));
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
            if (find_leaf_entry(r.container, r.array, r.index, entry, page, position) != 0)
                return -1;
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
    for (Bucket& b : buckets) {
        for (std::size_t k = 0; k < b.size();) {
            int answer = fn(*b[k], argument);
            if (answer == 0) return 0;
            if (answer == -1) return -1;
            if (answer == 2) {
                ElementRecord* r = b[k].get();
                free_bytes(*r);
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(k));
                refund_budget(kRecordCharge);
                continue;
            }
            ++k;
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
    if (configuration().check && !(r->flags & kFixed) && !soft_error_goes_on(V_E_NOT_FIXED))
        return -1;
    r->flags &= ~kFixed;
    return 0;
}

int V_chg_elm(int c, int a, std::int32_t i) {
    ElementRecord* r = find(c, a, i, false);
    if (!r) return soft_error_goes_on(V_E_NOT_IN_MEMORY) ? 0 : 1;
    r->flags |= kChanged;
    return 0;
}

int V_set_elm(int c, int a, std::int32_t i, std::uint8_t* buffer, std::int32_t length,
              int free_old) {
    if (V_test_an(c, a) < 0) return -1;
    ElementRecord* r = find(c, a, i, true);
    if (!r && !(r = create_record(c, a, i))) return -1;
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
    auto* bytes = static_cast<std::uint8_t*>(V_realloc(r->data, static_cast<std::size_t>(length)));
    if (!bytes && length > 0) {
        done(*r);
        return -1;
    }
    if (length > r->length)
        fill_fresh(bytes + r->length, length - r->length, array_at(c, a)->empty_code);
    r->data = length > 0 ? bytes : nullptr;
    if (length == 0 && bytes) V_free(bytes);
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
    std::swap(ri->data, rj->data);
    std::swap(ri->length, rj->length);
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
    for (const Bucket& b : buckets)
        for (const auto& r : b) {
            if (!r->data) continue;
            bool take = mask == 0 || ((mask & 1) && (r->flags & kChanged)) ||
                        ((mask & 2) && (r->flags & kFixed));
            if (take) sum += r->length;
        }
    return sum;
}

int V_swap_demon() {
    if (buckets.empty()) return 0;
    for (std::size_t step = 0; step < kBucketCount; ++step) {
        std::size_t k = (demon_cursor + step) % kBucketCount;
        for (const auto& r : buckets[k]) {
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
    auto attempt = [&]() -> void* {
        return conf.budget >= static_cast<long>(even) ? allocate_raw(even) : nullptr;
    };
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
