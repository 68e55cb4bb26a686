// The lock file of zarnd.
//
//   offset  size  field
//   0       4     pid   process id of the daemon, little-endian int32
#include "zivid/rnexec/zarnd_lock.h"

#include "zivid/endian.h"

namespace zarn::rnexec {

std::vector<std::uint8_t> encodeLockFile(std::int32_t pid) {
    ByteWriter out;
    out.i32(pid);
    return out.take();
}

std::optional<std::int32_t> decodeLockFile(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::int32_t pid = in.i32();
    if (!in.ok() || !in.at_end()) return std::nullopt;
    return pid;
}

std::string dumpLockFile(std::int32_t pid) { return "pid " + std::to_string(pid) + "\n"; }

}  // namespace zarn::rnexec
