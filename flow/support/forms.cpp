// The writer and reader of stored forms.
#include "flow/support/forms.h"

#include <algorithm>
#include <utility>

#include "base/berror.h"
#include "flow/support/unit.h"

namespace zarn {

namespace {

// Turns a record's fields into a byte stream and back, or only adds up their length. The writer
// gathers scalars in a buffer, while strings, bit sets, lists and arrays go straight to the stream
// through their library functions, so the buffer is emptied before each of those to keep the
// fields in order. Writer and reader each keep a failure flag that is never reset: the writer
// returns it from finish(), and the reader stops reading once it is down.
std::uint64_t strFormSize(const Str& s) { return 12 + static_cast<std::uint64_t>(Str_len(&s)); }
// A set with no member stores no data and takes 8 bytes whatever its width; one with 5 data bytes
// takes 13.
std::uint64_t vecFormSize(const Vec& v) { return 8 + (Vec_hasSet(&v) ? Vec_bytes(&v) : 0u); }

}  // namespace

void FormWriter::flush() {
    if (!fs_ || buf_.size() == 0) return;
    if (!FS_write(fs_, buf_.data().data(), buf_.size())) ok_ = false;
    buf_ = ByteWriter();
}

void FormWriter::str(const Str& s) {
    size_ += strFormSize(s);
    if (!fs_) return;
    flush();
    if (!Str_wrt(&s, fs_)) ok_ = false;
}

void FormWriter::vec(const Vec& v) {
    size_ += vecFormSize(v);
    if (!fs_) return;
    flush();
    if (!Vec_wrt(&v, fs_)) ok_ = false;
}

// With a stream this returns before size_ is touched, which is why size() is exact only when
// counting.
void FormWriter::list(const Lst* lst, ObjWrtFunc writer, ObjFormSizeFunc size) {
    if (fs_) {
        flush();
        if (!Lst_wrt(lst, fs_, writer)) ok_ = false;
        return;
    }
    size_ += 8;
    Lst_each(lst, [&](const Obj* record) { size_ += size(record); });
}

void FormWriter::arr(const Arr* arr, ObjWrtFunc writer, ObjFormSizeFunc size) {
    if (fs_) {
        flush();
        if (!Arr_wrt(arr, fs_, writer)) ok_ = false;
        return;
    }
    // A null slot adds nothing: three slots holding a single 10-byte record count 20 + 4 + 10 =
    // 34.
    size_ += 20;
    for (Obj* record : arr->array)
        if (record) size_ += 4 + size(record);
}

// Trailing scalars may still sit in the buffer, so a form is complete on the stream only after
// this call.
bool FormWriter::finish() {
    flush();
    return ok_;
}

bool FormReader::bytes(void* buffer, std::size_t n) {
    if (!ok_) return false;
    if (!FS_read(fs_, buffer, n)) ok_ = false;
    return ok_;
}

// For n = 150000 the pieces are 65536, 65536 and 18928 bytes. After a failure `out` still holds
// the piece that was not filled, so its contents count only when the result is true.
bool FormReader::bytes(std::size_t n, std::vector<std::uint8_t>& out) {
    constexpr std::size_t piece = 1 << 16;
    out.clear();
    while (ok_ && out.size() < n) {
        std::size_t at = out.size();
        out.resize(at + std::min(piece, n - at));
        bytes(out.data() + at, out.size() - at);
    }
    return ok_;
}

std::int32_t FormReader::i32() {
    std::uint8_t b[4];
    if (!bytes(b, sizeof b)) return 0;
    ByteReader in(b);
    return in.i32();
}

double FormReader::f64() {
    std::uint8_t b[8];
    if (!bytes(b, sizeof b)) return 0;
    ByteReader in(b);
    return in.f64();
}

std::uint8_t FormReader::u8() {
    std::uint8_t b = 0;
    return bytes(&b, 1) ? b : 0;
}

// `into` changes only after a successful read; the temporary's buffer is moved out before its
// shell is deleted.
bool FormReader::str(Str& into) {
    if (!ok_) return false;
    Str* read = Str_rd(fs_);
    if (!read) return ok_ = false;
    into.buf = std::move(read->buf);
    Str_del(read);
    return true;
}

bool FormReader::vec(Vec& into) {
    if (!ok_) return false;
    Vec* read = Vec_rd(fs_);
    if (!read) return ok_ = false;
    into.bits = read->bits;
    into.data = std::move(read->data);
    Vec_del(read);
    return true;
}

Lst* FormReader::list(ObjRdFunc reader, ObjDelFunc destructor) {
    if (!ok_) return nullptr;
    Lst* lst = Lst_rdStored(fs_, reader, destructor);
    if (!lst) ok_ = false;
    return lst;
}

void FormReader::damaged() {
    ok_ = false;
    Err_prn(ErrReadFile, fs_->path.c_str());
}

}  // namespace zarn
