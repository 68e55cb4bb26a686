// The working store: in-memory arrays of fixed-size elements in 64 KB
// blocks, and the start and end of the store for a run.
#include "san/store.h"

#include <filesystem>
#include <new>

#include "san/messages.h"

namespace zarn {

std::int32_t WorkingStore::append(StoreArray array) {
    auto& next = next_[static_cast<int>(array)];
    std::int32_t index = next;
    // Touch the element so that capacity errors surface where it is made.
    element(array, index);
    ++next;
    return index;
}

InMemoryStore::InMemoryStore(Diagnostics& diag) : WorkingStore(diag) {
    for (auto& table : blocks_) table.resize(kStoreMaxBlocks);
}

std::uint8_t* InMemoryStore::element(StoreArray array, std::int32_t index) {
    int a = static_cast<int>(array);
    if (a < 0 || a >= kStoreArrayCount || index < 0) diag_.fatal(san_msg::internalError2);
    std::size_t perBlock = elementsPerBlock(array);
    std::size_t block = static_cast<std::size_t>(index) / perBlock;
    if (block >= kStoreMaxBlocks) diag_.fatal(san_msg::spaceOverflow);
    auto& slot = blocks_[a][block];
    if (!slot) {
        slot.reset(new (std::nothrow) std::uint8_t[kStoreBlockBytes]());
        if (!slot) diag_.fatal(san_msg::notEnoughMemory);
    }
    return slot.get() + (static_cast<std::size_t>(index) % perBlock) * kElementSize[a];
}

namespace {

std::filesystem::path storePath(const std::string& databaseDirectory) {
    // A database file name is the directory, one '/' and the name.
    return std::filesystem::path(databaseDirectory + "/" + kWorkingStoreFile);
}

}  // namespace

std::unique_ptr<WorkingStore> createStore(Diagnostics& diag, const std::string& databaseDirectory, bool paged) {
    std::error_code ignored;
    std::filesystem::remove(storePath(databaseDirectory), ignored);
    if (paged) {
        // The paged form is not available in this build; the in-memory form
        // holds every project that fits its capacity.
        (void)paged;
    }
    return std::make_unique<InMemoryStore>(diag);
}

void closeStore(std::unique_ptr<WorkingStore>& store, const std::string& databaseDirectory) {
    store.reset();
    std::error_code ignored;
    std::filesystem::remove(storePath(databaseDirectory), ignored);
}

std::string loadText(const std::uint8_t* p, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

void storeText(std::uint8_t* p, std::size_t width, std::string_view text) {
    std::size_t n = text.size() < width ? text.size() : width;
    for (std::size_t i = 0; i < width; ++i) p[i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
}

}  // namespace zarn
