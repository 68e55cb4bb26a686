// Binary forms of strings, lists, arrays and bit vectors: the pieces of a
// saved program model. Every integer is a little-endian int32 and every form
// begins with its class stamp. Readers trust nothing: a damaged count or
// size is reported as a failed read (code 18) rather than used.
//
// Str   | 0 stamp 6 | 4 capacity l | 8 length n | 12 n bytes of text, no terminator
// Vec   | 0 stamp 7 | 4 bit count (0 when no bit is set) | 8 (count + 7) / 8 bytes
// Lst   | 0 stamp 2 | 4 count | 8 count records, each by the element writer
// Arr   | 0 stamp 4 | 4 delta | 8 low | 12 up | 16 count of occupied slots |
//       | 20 per occupied slot, ascending: int32 index, the record by the writer
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/arr.h"
#include "base/fs.h"
#include "base/lst.h"
#include "base/str.h"
#include "base/vec.h"
#include "zivid/endian.h"

namespace zarn {

namespace {

// Room that a form may claim beyond the data it carries (a string's spare
// capacity, an array's empty slots). Claims above it come from damage.
constexpr std::int64_t maxUnbackedRoom = std::int64_t{1} << 24;
// Texts and bit data are read in pieces, so a damaged length costs no
// more memory than the file really holds.
constexpr std::size_t readPiece = 1 << 16;

bool writeAll(FS* fs, const ByteWriter& out) { return FS_write(fs, out.data().data(), out.size()) == 1; }

bool readI32(FS* fs, std::int32_t& value) {
    std::uint8_t bytes[4];
    if (!FS_read(fs, bytes, sizeof bytes)) return false;
    ByteReader in(bytes);
    value = in.i32();
    return true;
}

bool readBytes(FS* fs, std::size_t n, std::vector<std::uint8_t>& out) {
    out.clear();
    while (out.size() < n) {
        std::size_t piece = std::min(readPiece, n - out.size());
        std::size_t at = out.size();
        out.resize(at + piece);
        if (!FS_read(fs, out.data() + at, piece)) return false;
    }
    return true;
}

void damaged(FS* fs) { Err_prn(ErrReadFile, fs->path.c_str()); }

}  // namespace

int Str_wrt(const Str* str, FS* fs) {
    if (!Str_check(str) || !FS_check(fs)) return 0;
    long length = Str_len(str);
    if (!(length < Str_length(str)) || Str_length(str) > INT32_MAX) {
        internalError("Str_len(str) < Str_length(str)");
        return 0;
    }
    ByteWriter out;
    out.i32(StrClass);
    out.i32(static_cast<std::int32_t>(Str_length(str)));
    out.i32(static_cast<std::int32_t>(length));
    out.bytes(std::string_view(str->buf.data(), static_cast<std::size_t>(length)));
    return writeAll(fs, out) ? 1 : 0;
}

Str* Str_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    std::int32_t stamp, capacity, length;
    if (!readI32(fs, stamp)) return nullptr;
    if (stamp != StrClass) {
        internalError("");
        return nullptr;
    }
    if (!readI32(fs, capacity) || !readI32(fs, length)) return nullptr;
    if (length < 0 || capacity < length || capacity - std::int64_t{length} > maxUnbackedRoom) {
        damaged(fs);
        return nullptr;
    }
    std::vector<std::uint8_t> text;
    if (!readBytes(fs, static_cast<std::size_t>(length), text)) return nullptr;
    Str* str = Str_new_length(capacity);
    if (!str) return nullptr;
    std::copy(text.begin(), text.end(), str->buf.begin());
    return str;
}

int Vec_wrt(const Vec* v, FS* fs) {
    if (!Vec_check(v) || !FS_check(fs)) return 0;
    ByteWriter out;
    out.i32(VecClass);
    if (Vec_hasSet(v)) {
        out.u32(v->bits);
        out.bytes(std::span<const std::uint8_t>(v->data));
    } else {
        out.i32(0);
    }
    return writeAll(fs, out) ? 1 : 0;
}

Vec* Vec_rd(FS* fs) {
    if (!FS_check(fs)) return nullptr;
    std::int32_t stamp, count;
    if (!readI32(fs, stamp)) return nullptr;
    if (stamp != VecClass) {
        internalError("");
        return nullptr;
    }
    if (!readI32(fs, count)) return nullptr;
    auto bits = static_cast<std::uint32_t>(count);
    std::vector<std::uint8_t> data;
    if (!readBytes(fs, (std::uint64_t{bits} + 7) / 8, data)) return nullptr;
    Vec* v = Vec_new_bits(bits);
    if (v) v->data = std::move(data);
    return v;
}

int Lst_wrt(const Lst* lst, FS* fs, ObjWrtFunc writer) {
    if (!Lst_check(lst) || !FS_check(fs)) return 0;
    if (!writer) {
        internalError("writeFunc != NULL");
        return 0;
    }
    ByteWriter out;
    out.i32(LstClass);
    out.u32(lst->len);
    if (!writeAll(fs, out)) return 0;
    for (LstElem* e = lst->last ? lst->last->next : nullptr; e; e = e == lst->last ? nullptr : e->next)
        if (!writer(e->data, fs)) return 0;
    return 1;
}

namespace {

Lst* readList(FS* fs, ObjRdFunc reader, ObjDelFunc destructor, bool foreignIsDamage) {
    if (!FS_check(fs)) return nullptr;
    if (!reader) {
        internalError("readFunc != NULL");
        return nullptr;
    }
    std::int32_t stamp, count;
    if (!readI32(fs, stamp)) return nullptr;
    if (stamp != LstClass) {
        if (foreignIsDamage) damaged(fs);
        return nullptr;
    }
    if (!readI32(fs, count)) return nullptr;
    if (count < 0) {
        damaged(fs);
        return nullptr;
    }
    Lst* lst = Lst_new();
    if (!lst) return nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        Obj* object = reader(fs);
        if (!object) {
            Lst_del(lst, destructor);
            return nullptr;
        }
        Lst_app(lst, object);
    }
    return lst;
}

}  // namespace

Lst* Lst_rd(FS* fs, ObjRdFunc reader, ObjDelFunc destructor) { return readList(fs, reader, destructor, false); }

Lst* Lst_rdStored(FS* fs, ObjRdFunc reader, ObjDelFunc destructor) { return readList(fs, reader, destructor, true); }

int Arr_wrt(const Arr* arr, FS* fs, ObjWrtFunc writer) {
    if (!Arr_check(arr) || !FS_check(fs)) return 0;
    if (!writer) {
        internalError("writeFunc != NULL");
        return 0;
    }
    ByteWriter out;
    out.i32(ArrClass);
    out.u32(arr->delta);
    out.i32(arr->low);
    out.i32(arr->up);
    out.u32(arr->numItems);
    if (!writeAll(fs, out)) return 0;
    for (std::size_t i = 0; i < arr->array.size(); ++i) {
        if (!arr->array[i]) continue;
        ByteWriter index;
        index.i32(static_cast<std::int32_t>(arr->low + static_cast<std::int64_t>(i)));
        if (!writeAll(fs, index) || !writer(arr->array[i], fs)) return 0;
    }
    return 1;
}

Arr* Arr_rd(FS* fs, ObjRdFunc reader, ObjDelFunc destructor) {
    if (!FS_check(fs)) return nullptr;
    if (!reader) {
        internalError("readFunc != NULL");
        return nullptr;
    }
    std::int32_t stamp, delta, low, up, count;
    if (!readI32(fs, stamp)) return nullptr;
    if (stamp != ArrClass) {
        internalError("");
        return nullptr;
    }
    if (!readI32(fs, delta) || !readI32(fs, low) || !readI32(fs, up) || !readI32(fs, count)) return nullptr;
    std::int64_t size = std::int64_t{up} - low + 1;
    if (up < low || count < 0 || count > size || size - count > maxUnbackedRoom) {
        damaged(fs);
        return nullptr;
    }
    Arr* arr = Arr_new_uld(up, low, static_cast<std::uint32_t>(delta));
    if (!arr) return nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t index;
        if (!readI32(fs, index)) {
            Arr_del(arr, destructor);
            return nullptr;
        }
        // An entry outside the stored bounds would grow or break the array.
        if (index < low || index > up) {
            damaged(fs);
            Arr_del(arr, destructor);
            return nullptr;
        }
        Obj* object = reader(fs);
        if (!object) {
            Arr_del(arr, destructor);
            return nullptr;
        }
        Arr_addAt(arr, object, index, destructor);
    }
    return arr;
}

}  // namespace zarn
