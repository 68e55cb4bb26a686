// The working store: in-memory arrays of fixed-size elements in 64 KB
// blocks, and the start and end of the store for a run.
#include "san/core/store.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "san/core/messages.h"
#include "zivid/vstore.h"

namespace zarn {

// Hands out indexes from 1, because the counters start there; index 0 stays free to mean "none" in
// records that refer to each other.
std::int32_t WorkingStore::append(StoreArray array) {
    auto& next = next_[static_cast<int>(array)];
    std::int32_t index = next;
    // Touch the element so that capacity errors surface where it is made.
    element(array, index);
    // The counter moves only after element() has returned, so an index whose element could not be
    // reached is not counted as used.
    ++next;
    return index;
}

// Makes room for block addresses only; the blocks themselves are allocated by element() when an
// index first falls into them.
InMemoryStore::InMemoryStore(Diagnostics& diag) : WorkingStore(diag) {
    for (auto& table : blocks_) table.resize(kStoreMaxBlocks);
}

// Splits the index into a block number and a position in that block. Cells of 8 bytes fit 8192 to
// a block, so cell 10000 is in block 1 at position 1808, byte offset 14464. The division rounds
// down, so no element straddles two blocks: 1285 chunks of 51 bytes leave the last byte of a block
// unused.
std::uint8_t* InMemoryStore::element(StoreArray array, std::int32_t index) {
    int a = static_cast<int>(array);
    if (a < 0 || a >= kStoreArrayCount || index < 0) diag_.fatal(SanMessage::InternalError2);
    std::size_t perBlock = elementsPerBlock(array);
    std::size_t block = static_cast<std::size_t>(index) / perBlock;
    auto& table = blocks_[a];
    // At least doubling keeps regrowth rare as indexes climb. Only the owning pointers move;
    // blocks already allocated keep their addresses.
    if (block >= table.size()) table.resize(std::max(block + 1, table.size() * 2));
    auto& slot = table[block];
    if (!slot) {
        // The trailing () zero-fills the block, so every field of a new element reads as 0 until
        // it is stored. The nothrow form gives null on failure, which lets the next line report it
        // as a coded message.
        slot.reset(new (std::nothrow) std::uint8_t[kStoreBlockBytes]());
        if (!slot) diag_.fatal(SanMessage::NotEnoughMemory);
    }
    return slot.get() + (static_cast<std::size_t>(index) % perBlock) * kElementSize[a];
}

namespace {

// The element store calls back without context; one run has one store.
Diagnostics* storeDiagnostics = nullptr;

int storeErrorHook() {
    if (storeDiagnostics) storeDiagnostics->fatal(SanMessage::StoreInternal, storeErrorText(V_error));
    return 0;
}

// Soft errors of the store end the run as well.
int storeFatalQuery() {
    storeErrorHook();
    return 0;
}

constexpr long kPagedBudget = 10000000;
constexpr int kPagedExternalSize = 4000;

}  // namespace

const char* storeErrorText(int code) {
    static const char* const texts[] = {
        nullptr,
        "File does not look like DAVA 2.1 database.",
        "Try to demount common file.",
        "Try to change size of page for existing array.",
        "Warnings handler returns non-zero.",
        "System input/output function fails.",
        "There is no such file's number.",
        "There is no such array's number.",
        "Not enough memory.",
        "Element number out of range.",
        "DAVA internal algorithm error.",
        "Erase ZARN 77 temporary directory before run.",
        "File can not be marked as mounted.",
        "DAVA 2.1 was not initialize.",
        "Demanded element was not found.",
        "Try to fix some element twice.",
        "Try to unfix non-fixed element.",
        "Try to change length, body, etc. of fixed element.",
        "Range of element numbers is less than existing.",
    };
    // Entry 0 is a null placeholder that lets codes 1 to 18 index the table directly; the range
    // check keeps it from being returned.
    if (code >= 1 && code <= 18) return texts[code];
    return "Unknown error code.";
}

PagedStore::PagedStore(Diagnostics& diag, const std::string& path) : WorkingStore(diag) {
    // Set before the first store call, since the hooks take no context and find the message door
    // only through this pointer.
    storeDiagnostics = &diag;
    VConf* conf = V_conf_ptr();
    conf->budget = kPagedBudget;
    conf->external_size = kPagedExternalSize;
    conf->error_hook = storeErrorHook;
    conf->fatal_query = storeFatalQuery;
    container_ = V_mount(path.c_str());
    if (container_ < 0) storeErrorHook();
    // Keeps the handle of each array at its StoreArray number, which is how element() and
    // elementChanged() look it up.
    for (int a = 0; a < kStoreArrayCount; ++a) {
        arrays_[a] = V_newarr(container_, 1, static_cast<std::int32_t>(kElementSize[a]));
        if (arrays_[a] < 0 || V_set_empt_code(container_, arrays_[a], 0) != 0) storeErrorHook();
    }
}

PagedStore::~PagedStore() {
    // Nothing is written back: the contents are not needed after the run.
    if (V_started()) V_exit();
    // Clears the pointer only if it still refers to this store's diagnostics, so that a store set
    // up later with different ones keeps its own.
    if (storeDiagnostics == &diag_) storeDiagnostics = nullptr;
}

std::uint8_t* PagedStore::element(StoreArray array, std::int32_t index) {
    int a = static_cast<int>(array);
    if (a < 0 || a >= kStoreArrayCount || index < 0) diag_.fatal(SanMessage::InternalError2);
    std::uint8_t* p = V_access(container_, arrays_[a], index);
    if (!p) diag_.fatal(SanMessage::StoreInternal, storeErrorText(V_error));
    return p;
}

void PagedStore::elementChanged(StoreArray array, std::int32_t index) {
    V_chg_elm(container_, arrays_[static_cast<int>(array)], index);
}

namespace {

std::filesystem::path storePath(const std::string& databaseDirectory) {
    // A database file name is the directory, one '/' and the name.
    return std::filesystem::path(databaseDirectory + "/" + kWorkingStoreFile);
}

}  // namespace

std::unique_ptr<WorkingStore> createStore(Diagnostics& diag, const std::string& databaseDirectory, bool paged) {
    std::error_code ignored;
    // The error_code overload does not throw, and a file that does not exist is no error. The
    // removal has to come before the paged form mounts the same path.
    std::filesystem::remove(storePath(databaseDirectory), ignored);
    if (paged) return std::make_unique<PagedStore>(diag, storePath(databaseDirectory).string());
    return std::make_unique<InMemoryStore>(diag);
}

void closeStore(std::unique_ptr<WorkingStore>& store, const std::string& databaseDirectory) {
    // Destroying the store first lets the paged form shut down its element store before the
    // container file is deleted. The caller's pointer is null afterwards.
    store.reset();
    std::error_code ignored;
    std::filesystem::remove(storePath(databaseDirectory), ignored);
}

std::string loadText(const std::uint8_t* p, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    // The width bounds the scan, so a field filled to its last byte without a NUL is read whole.
    return std::string(reinterpret_cast<const char*>(p), n);
}

void storeText(std::uint8_t* p, std::size_t width, std::string_view text) {
    std::size_t n = text.size() < width ? text.size() : width;
    // Writes the full width, so no tail of a longer earlier text survives: "abc" in a 33-byte
    // field is 3 characters and 30 zeros. Text as long as the field or longer is cut at the width
    // and leaves no NUL.
    for (std::size_t i = 0; i < width; ++i) p[i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace zarn
