// Field-by-field stored forms of the model's records on file streams. A
// record's form is written by one function against FormWriter, which either
// writes to a stream or only counts the bytes, so the swap file can learn a
// form's length before writing it without a second description of the form.
// Integers are 32-bit and doubles 64-bit, little-endian; strings, bit sets,
// lists and arrays take the foundation library's forms.
#pragma once

#include <cstdint>
#include <vector>

#include "base/arr.h"
#include "base/fs.h"
#include "base/lst.h"
#include "base/str.h"
#include "base/vec.h"
#include "zivid/endian.h"

namespace zarn {

// Length of a record's form, for counting writers.
using ObjFormSizeFunc = std::uint64_t (*)(const Obj* record);

class FormWriter {
public:
    explicit FormWriter(FS* fs) : fs_(fs) {}
    FormWriter() = default;  // counts only

    void i32(std::int32_t v) { put(4, [&] { buf_.i32(v); }); }
    void u32(std::uint32_t v) { put(4, [&] { buf_.u32(v); }); }
    void f64(double v) { put(8, [&] { buf_.f64(v); }); }
    void u8(std::uint8_t v) { put(1, [&] { buf_.u8(v); }); }
    void str(const Str& s);
    void vec(const Vec& v);
    // A list or an array of records, each by its writer (or its size).
    void list(const Lst* lst, ObjWrtFunc writer, ObjFormSizeFunc size);
    void arr(const Arr* arr, ObjWrtFunc writer, ObjFormSizeFunc size);

    // Writes what is buffered; true when every write succeeded.
    bool finish();
    bool counting() const { return fs_ == nullptr; }
    // The length of what was written; exact for counting writers.
    std::uint64_t size() const { return size_; }

private:
    template <class F>
    void put(std::uint64_t n, F&& encode) {
        size_ += n;
        if (fs_) encode();
    }
    void flush();

    FS* fs_ = nullptr;
    ByteWriter buf_;
    std::uint64_t size_ = 0;
    bool ok_ = true;
};

// Reads a form field by field; after the first failed read (reported by the
// stream) every further read yields zero and good() is false.
class FormReader {
public:
    explicit FormReader(FS* fs) : fs_(fs) {}

    std::int32_t i32();
    std::uint32_t u32() { return static_cast<std::uint32_t>(i32()); }
    double f64();
    std::uint8_t u8();
    // n bytes, read in pieces so that a damaged count costs no more memory
    // than the file holds.
    bool bytes(std::size_t n, std::vector<std::uint8_t>& out);
    // A stored string or bit set moved into `into`.
    bool str(Str& into);
    bool vec(Vec& into);
    // A stored list, each record by `reader`; null when it cannot be read,
    // every refusal reported (another stamp in its place too).
    Lst* list(ObjRdFunc reader, ObjDelFunc destructor);

    bool good() const { return ok_; }
    void fail() { ok_ = false; }
    // The bytes read make no sense together: reported as a failed read of
    // the file (code 18), and every further read fails.
    void damaged();
    FS* fs() const { return fs_; }

private:
    bool bytes(void* buffer, std::size_t n);

    FS* fs_;
    bool ok_ = true;
};

}  // namespace zarn
