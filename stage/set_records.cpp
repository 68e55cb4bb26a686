// Readers of PackedBitSet records (int32 byte count, then the packed bytes)
// into flag vectors. The count comes from the file, so nothing is allocated
// or indexed from it before it is checked against the name numbering.
#include <cstdint>
#include <vector>

#include "formats/packed_bit_set.h"
#include "stage/bits.h"
#include "stage/db.h"
#include "stage/msg.h"
#include "stage/names.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {

const char* nameOf(NFILE* file) { return file != nullptr ? file->name.c_str() : nullptr; }

// Reads and drops n bytes; false on a short read.
bool skipBytes(NFILE* file, std::int64_t n) {
    unsigned char scratch[512];
    while (n > 0) {
        std::size_t step = n < static_cast<std::int64_t>(sizeof scratch) ? static_cast<std::size_t>(n) : sizeof scratch;
        if (nfread(scratch, 1, step, file) != step) return false;
        n -= static_cast<std::int64_t>(step);
    }
    return true;
}

}  // namespace

int Db_readGlobalSet(Flags f, NFILE* file) {
    const StageNames& names = Stage_names();
    int G = names.G();
    std::int32_t n = 0;
    RecordRead head = readPackedBitSetCount(file, n);
    if (head == RecordRead::end) return 0;
    if (head == RecordRead::damaged) Msg_fatal(0, nameOf(file), systemCannotRead);
    std::size_t globalBytes = static_cast<std::size_t>(names.packedGlobalLength());
    std::size_t size = globalBytes > static_cast<std::size_t>(n) ? globalBytes : static_cast<std::size_t>(n);
    if (size == 0) Msg_fatal(0, nameOf(file), systemAllocationFault);
    if (f.size() < static_cast<std::size_t>(G)) Msg_fatal(0, nullptr, systemInternal);
    // Bytes past the global row carry no names; they are read and dropped
    // instead of being held, so a wild count cannot demand a huge buffer.
    std::size_t kept = static_cast<std::size_t>(n) < globalBytes ? static_cast<std::size_t>(n) : globalBytes;
    std::vector<unsigned char> packed(globalBytes, 0);
    if (kept > 0 && nfread(packed.data(), 1, kept, file) != kept) return 0;
    if (!skipBytes(file, static_cast<std::int64_t>(n) - static_cast<std::int64_t>(kept))) return 0;
    Bits_unpack(f, packed, G);
    return 1;
}

int Db_readLocalSet(Flags f, NFILE* file) {
    const StageNames& names = Stage_names();
    int G = names.G();
    int T = names.T();
    std::int32_t n = 0;
    RecordRead head = readPackedBitSetCount(file, n);
    if (head == RecordRead::end) return 0;
    if (head == RecordRead::damaged) Msg_fatal(0, nameOf(file), systemCannotRead);
    if (n > names.packedLength()) Msg_fatal(0, nameOf(file), systemCannotOpen);
    if (n == 0) return 0;
    if (f.size() < static_cast<std::size_t>(T)) Msg_fatal(0, nullptr, systemInternal);
    std::vector<unsigned char> packed(static_cast<std::size_t>(n), 0);
    if (nfread(packed.data(), 1, packed.size(), file) != packed.size()) return 0;
    std::vector<unsigned char> work(static_cast<std::size_t>(T) + 8, 0);
    Bits_unpack(work, packed, 8 * n);
    for (int i = 0; i < G; ++i) f[static_cast<std::size_t>(i)] = 0;
    for (int k = 0; G + k < T; ++k) f[static_cast<std::size_t>(G + k)] = work[static_cast<std::size_t>(k)];
    return 1;
}

}  // namespace zarn
