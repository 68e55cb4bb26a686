// Database paths, whole-file reads and the two file messages of the model's
// readers.
#include "flow/load/db_files.h"

#include "base/berror.h"
#include "base/vec.h"
#include "flow/options/env.h"
#include "formats/file_bytes.h"
#include "formats/syntax/ins_record.h"

namespace zarn {

// Without an Env or a tmpDir the bare name is returned, which is relative to the working
// directory.
std::string Flow_dbPath(const char* name) {
    const Env* env = Env_current();
    std::string path = env ? Str_s(&env->tmpDir) : "";
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

std::string Flow_modPath(std::int32_t num, const char* extension) {
    return Flow_dbPath((std::to_string(num) + extension).c_str());
}

// The message is printed here, so callers only need to stop on nullopt.
std::optional<std::vector<std::uint8_t>> Flow_readDbFile(const std::string& path) {
    auto bytes = readFileBytes(path, "rb");
    if (!bytes) Err_prn(ErrOpenFile, path.c_str());
    return bytes;
}

// Only reports; the caller still has to abandon the file itself.
void Flow_damaged(const std::string& path) { Err_prn(ErrReadFile, path.c_str()); }

void Vec_fromBytes(Vec* vec, std::span<const std::uint8_t> bytes) {
    // Sized before the copy so that each byte index lies inside: 3 bytes give 24 bits, indexes 0
    // to 2.
    Vec_setSize(vec, static_cast<std::uint32_t>(bytes.size() * 8));
    for (std::size_t b = 0; b < bytes.size(); ++b) *Vec_byte(vec, static_cast<std::uint32_t>(b)) = bytes[b];
}

}  // namespace zarn
