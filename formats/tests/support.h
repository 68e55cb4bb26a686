// What the record tests of the format library share: the bytes an encoder
// writes, taken as one vector, so each test reads a record back from them.
#pragma once

#include <cstdint>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

using Bytes = std::vector<std::uint8_t>;

// The bytes `write` puts through a fresh writer.
template <class F>
Bytes encoded(F&& write) {
    ByteWriter w;
    write(w);
    return w.take();
}

}  // namespace zarn
