// The working store of zarn.san: eight numbered arrays of fixed-size
// elements that hold everything the front end learns while it parses, until
// the database is written. Records refer to each other by index (0 = none),
// never by address, so the arrays may live in memory or be paged to disk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

class Diagnostics;

// The arrays, in the order they are created.
enum class StoreArray : int {
    expression = 0,  // 16-byte expression nodes
    name = 1,        // 64-byte name records
    unit = 2,        // 36-byte program unit records
    cell = 3,        // 8-byte list cells
    common = 4,      // 44-byte COMMON records
    statement = 5,   // 44-byte statement records
    fileName = 6,    // 100-byte source file names
    chunk = 7,       // 51-byte string chunks
};
inline constexpr int kStoreArrayCount = 8;
inline constexpr std::array<std::size_t, kStoreArrayCount> kElementSize = {16, 64, 36, 8, 44, 44, 100, 51};

// In-memory blocks are 64 KB. An array starts with room for this many
// block addresses and grows as large projects need; memory is the limit.
inline constexpr std::size_t kStoreBlockBytes = 65536;
inline constexpr std::size_t kStoreMaxBlocks = 100;

inline constexpr const char* kWorkingStoreFile = "COMMON.ZRN";

// All of zarn.san reaches its records only through element()
// and elementChanged(). Errors are fatal coded messages.
class WorkingStore {
public:
    explicit WorkingStore(Diagnostics& diag) : diag_(diag) { next_.fill(1); }
    virtual ~WorkingStore() = default;
    WorkingStore(const WorkingStore&) = delete;
    WorkingStore& operator=(const WorkingStore&) = delete;

    // The element's bytes, valid until the next call into the store.
    virtual std::uint8_t* element(StoreArray array, std::int32_t index) = 0;
    // Must follow every change of an element's bytes.
    virtual void elementChanged(StoreArray array, std::int32_t index) = 0;

    // Next free index of an array; append() hands it out and advances it.
    std::int32_t nextFree(StoreArray array) const { return next_[static_cast<int>(array)]; }
    std::int32_t append(StoreArray array);

protected:
    Diagnostics& diag_;

private:
    std::array<std::int32_t, kStoreArrayCount> next_;
};

// The default form: arrays in zero-filled 64 KB blocks allocated on first use.
class InMemoryStore final : public WorkingStore {
public:
    explicit InMemoryStore(Diagnostics& diag);
    std::uint8_t* element(StoreArray array, std::int32_t index) override;
    void elementChanged(StoreArray, std::int32_t) override {}

    static std::size_t elementsPerBlock(StoreArray array) {
        return kStoreBlockBytes / kElementSize[static_cast<int>(array)];
    }

private:
    std::array<std::vector<std::unique_ptr<std::uint8_t[]>>, kStoreArrayCount> blocks_;
};

// The -fp- form: the arrays live in the element store inside the container
// COMMON.ZRN of the database directory, under the store's memory budget.
// Every store error ends the run with a coded message.
class PagedStore final : public WorkingStore {
public:
    PagedStore(Diagnostics& diag, const std::string& path);
    ~PagedStore() override;
    std::uint8_t* element(StoreArray array, std::int32_t index) override;
    void elementChanged(StoreArray array, std::int32_t index) override;

private:
    int container_ = -1;
    std::array<int, kStoreArrayCount> arrays_{};
};

// Text of an element-store error code in the store's fatal message.
const char* storeErrorText(int code);

// Starts the working store for a run: deletes a COMMON.ZRN left in the
// database directory by an earlier run, then builds the in-memory form, or
// the paged form when `paged` is set.
std::unique_ptr<WorkingStore> createStore(Diagnostics& diag, const std::string& databaseDirectory, bool paged);
// Releases the store and deletes COMMON.ZRN.
void closeStore(std::unique_ptr<WorkingStore>& store, const std::string& databaseDirectory);

// Field access inside an element: little-endian int32 at a byte offset.
inline std::int32_t loadI32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}
inline void storeI32(std::uint8_t* p, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// A NUL-padded text field of `width` bytes; the caller has checked the length.
std::string loadText(const std::uint8_t* p, std::size_t width);
void storeText(std::uint8_t* p, std::size_t width, std::string_view text);

}  // namespace zarn
