// Database file wrappers. Every open goes through the file layer so that the
// same code serves plain files and virtual files inside containers.
#include "stage/db.h"

#include <cstdint>
#include <cstdio>
#include <set>

#include "stage/msg.h"
#include "zivid/directory_mark.h"
#include "zivid/endian.h"
#include "zivid/nfile.h"

namespace zarn {

namespace {
std::string prefix;
// The paths this process has opened for writing: the only ones it removes.
std::set<std::string> written;

std::string moduleFileName(int module, std::string_view ext) {
    return std::to_string(module) + "." + std::string(ext);
}
}  // namespace

void Db_setDirectory(std::string_view dir) {
    prefix.assign(dir);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
}

void Db_useDirectory(std::string_view dir) {
    if (!stageMayUseDatabase(dir)) Msg_common(0, nullptr, commonInvalidDirectory, kNotADatabaseDirectory);
    Db_setDirectory(dir);
}

const std::string& Db_directoryPrefix() { return prefix; }

std::string Db_path(std::string_view name) {
    std::string path = prefix;
    for (char c : name) path += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return path;
}

NFILE* Db_open(std::string_view name, std::string_view mode) {
    std::string path = Db_path(name);
    NFILE* file = nfopen(path, mode);
    // A damaged container or 0.ext is named whatever the mode: the caller's
    // own message would blame only the file it asked for.
    if (file == nullptr) Msg_databaseProblem();
    const bool writes = mode.find_first_of("wa+") != std::string_view::npos;
    if (file == nullptr && !mode.empty() && (mode[0] == 'w' || mode[0] == 'a'))
        Msg_fatal(0, path.c_str(), systemCannotOpen);
    if (file != nullptr && writes) written.insert(path);
    return file;
}

std::size_t Db_read(void* buffer, std::size_t size, std::size_t count, NFILE* file) {
    std::size_t got = nfread(buffer, size, count, file);
    if (got < count) Msg_fatal(0, file != nullptr ? file->name.c_str() : nullptr, systemCannotRead);
    return got;
}

std::size_t Db_write(const void* buffer, std::size_t size, std::size_t count, NFILE* file) {
    std::size_t put = nfwrite(buffer, size, count, file);
    if (put < count) {
        if (file == nullptr) Msg_fatal(0, nullptr, systemCannotWrite);
        Db_writeFailed(file->name, systemCannotWrite);
    }
    return put;
}

int Db_close(NFILE* file) {
    if (file == nullptr) Msg_fatal(0, nullptr, systemAllocationFault);
    std::string name = file->name;
    int result = nfclose(file);
    if (result == -1) Db_writeFailed(name, systemCannotClose);
    return result;
}

void Db_writeFailed(const std::string& path, int row) {
    Db_printFailureReason(path);
    Msg_fatal(0, path.c_str(), row);
}

void Db_printFailureReason(const std::string& path) {
    if (nfile_errno != nfcode::ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), nfile_failure_reason().c_str());
}

int Db_remove(std::string_view name) {
    const auto own = written.find(Db_path(name));
    if (own == written.end()) return -1;
    written.erase(own);
    return nremove(Db_path(name));
}

int Db_removeModFile(int module, std::string_view ext) { return Db_remove(moduleFileName(module, ext)); }

bool Db_readInt(NFILE* file, std::int32_t& value) {
    unsigned char bytes[4];
    if (nfread(bytes, 1, 4, file) != 4) return false;
    ByteReader reader(bytes);
    value = reader.i32();
    return true;
}

void Db_openModFile(NFILE*& handle, int module, std::string_view ext, int k) {
    if (handle != nullptr) Msg_fatal(0, nullptr, systemInternal);
    std::string name = moduleFileName(module, ext);
    handle = Db_open(name, "rb");
    if (handle == nullptr) Msg_fatal(0, Db_path(name).c_str(), systemCannotOpen);
    std::int32_t offset = 0;
    // The offset table and the offset it holds both come from the file: a
    // damaged file is a read failure, not a jump to a wild position.
    if (k < 0 || nfseek(handle, 4L * k, 0) != 0 || !Db_readInt(handle, offset) || offset < 0 ||
        nfseek(handle, offset, 0) != 0)
        Msg_fatal(0, handle->name.c_str(), systemCannotRead);
}

void Db_skipStrings(NFILE* file, int n) {
    for (int i = 0; i < n; ++i) {
        int c;
        do {
            c = nfgetc(file);
        } while (c > 0);
        if (c < 0) Msg_fatal(0, file != nullptr ? file->name.c_str() : nullptr, systemCannotRead);
    }
}

}  // namespace zarn
