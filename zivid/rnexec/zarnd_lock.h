// The lock file of the daemon zarnd: the running daemon's process id. The
// fcntl lock that the daemon holds on the file, not its contents, says
// whether a daemon runs; the id tells a person (and the dump) which one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zarn::rnexec {

inline constexpr std::size_t kLockFileSize = 4;

std::vector<std::uint8_t> encodeLockFile(std::int32_t pid);
// Nothing unless the bytes are exactly one record.
std::optional<std::int32_t> decodeLockFile(std::span<const std::uint8_t> bytes);
std::string dumpLockFile(std::int32_t pid);

}  // namespace zarn::rnexec
