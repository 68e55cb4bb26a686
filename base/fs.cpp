// File streams over the file layer, and the two line readers of Str that
// read through them.
#include "base/fs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/str.h"

namespace zarn {

namespace {

bool isVirtual(const NFILE* file) { return file->container != nullptr; }

// The reason of an open, write or close the file layer just failed, on the line
// before the coded message (whose text is fixed): a full disk shows up so.
void printReason(const std::string& path) {
    if (nfile_errno != nfcode::ok) std::fprintf(stderr, "%s: %s\n", path.c_str(), nfile_failure_reason().c_str());
}

}  // namespace

int FS_check(const Obj* record) { return checkStamp(record, FSClass); }

FS* FS_open(const char* path, const char* mode) {
    if (!(path && mode)) {
        internalError("path != NULL && mode != NULL");
        return nullptr;
    }
    FS* fs = newRecord<FS>();
    if (!fs) return nullptr;
    fs->path = path;
    fs->mode = mode;
    fs->kind = FSFile;
    fs->checkEof = 1;
    fs->fptr = nfopen(path, mode);
    if (!fs->fptr) {
        // An open whose failure the caller expects (Err_ignore) says nothing.
        if (!Err_ignore) printReason(path);
        Err_prn(ErrOpenFile, path);
    }
    return fs;
}

FS* FS_openMemory(const char* path) {
    if (!path) {
        internalError("path != NULL");
        return nullptr;
    }
    FS* fs = newRecord<FS>();
    if (!fs) return nullptr;
    fs->path = path;
    fs->mode = "w";
    fs->kind = FSFile;
    fs->fptr = nfopen_memory(path);
    if (!fs->fptr) Err_prn(ErrOpenFile, path);
    return fs;
}

int FS_closeInto(FS** address, std::string& bytes) {
    if (!address || !FS_check(*address)) return 0;
    FS* fs = *address;
    const bool closed = fs->fptr != nullptr && nfclose_memory(fs->fptr, bytes) == 0;
    if (!closed) Err_prn(ErrCloseFile, fs->path.c_str());
    delete fs;
    *address = nullptr;
    return closed ? 1 : 0;
}

FS* FS_openStd(int kind) {
    if (kind < FSStdin || kind > FSStderr) {
        internalError("fs->fptr != NULL");
        return nullptr;
    }
    nf_init_stdfiles();
    FS* fs = newRecord<FS>();
    if (!fs) return nullptr;
    fs->kind = kind;
    fs->fptr = kind == FSStdin ? &STDIN : kind == FSStdout ? &STDOUT : &STDERR;
    return fs;
}

int FS_isOpen(const FS* fs) { return fs && fs->fptr ? 1 : 0; }

int FS_isError(const FS* fs) {
    if (!fs || !fs->fptr) return 1;
    if (!isVirtual(fs->fptr) && fs->fptr->stream && std::ferror(fs->fptr->stream)) return 1;
    return 0;
}

int FS_close(FS** address) {
    if (!address) return 0;
    FS* fs = *address;
    if (!FS_check(fs)) return 0;
    if (fs->kind == FSFile && fs->fptr) {
        bool plain = !isVirtual(fs->fptr);
        if (nfclose(fs->fptr) != 0) {
            // The file layer releases a plain handle even when its close
            // fails; only a virtual handle is still there to close again.
            if (plain) fs->fptr = nullptr;
            printReason(fs->path);
            Err_prn(ErrCloseFile, fs->path.c_str());
            return 0;
        }
    }
    delete fs;
    *address = nullptr;
    return 1;
}

int FS_read(FS* fs, void* buffer, std::size_t n) {
    if (!FS_check(fs) || n == 0) return 0;
    if (nfread(buffer, n, 1, fs->fptr) == 1) return 1;
    Err_prn(ErrReadFile, fs->path.c_str());
    return 0;
}

int FS_write(FS* fs, const void* data, std::size_t n) {
    if (!FS_check(fs) || n == 0) return 0;
    if (nfwrite(data, n, 1, fs->fptr) == 1) return 1;
    printReason(fs->path);
    Err_prn(ErrWriteFile, fs->path.c_str());
    return 0;
}

int FS_eof(FS* fs) {
    if (!FS_check(fs) || !fs->fptr) return 1;
    NFILE* file = fs->fptr;
    if (isVirtual(file) ? file->position == file->length : file->stream && std::feof(file->stream)) return 1;
    if (!fs->checkEof) return 0;
    int c = nfgetc(file);
    if (c == -1) return 1;
    if (nungetc(c, file) == -1) {
        berror(ErrSystem, "ungetc");
        return 1;
    }
    return 0;
}

int FS_printf(FS* fs, const char* format, ...) {
    if (!FS_check(fs)) return 0;
    Str* text = Str_new();
    if (!text) return 0;
    std::va_list args;
    va_start(args, format);
    int n = Str_vprintf(text, format, args);
    va_end(args);
    int written = n > 0 && FS_write(fs, Str_s(text), static_cast<std::size_t>(n)) ? n : 0;
    Str_del(text);
    return written;
}

int FS_getpos(FS* fs, long* position) {
    if (!FS_check(fs)) return 0;
    if (nfgetpos(fs->fptr, position) == 0) return 1;
    berror(ErrSystem, "fgetpos");
    return 0;
}

int FS_setpos(FS* fs, const long* position) {
    if (!FS_check(fs)) return 0;
    if (nfsetpos(fs->fptr, position) == 0) return 1;
    berror(ErrSystem, "fsetpos");
    return 0;
}

int FS_seek(FS* fs, long offset, int whence) {
    if (!FS_check(fs)) return 0;
    if (nfseek(fs->fptr, offset, whence) == 0) return 1;
    berror(ErrSystem, "fseek");
    return 0;
}

// Reads one line of any length. Plain files are read in chunks with the
// layer's line read into a shared buffer that grows by 512 as needed. A
// virtual file's line read gives nothing for a last line without newline,
// so there the line is read byte by byte and that line is kept.
Str* Str_gets(Str* str, FS* fs) {
    static Str* const buffer = Str_new_length(512);
    if (!Str_check(str) || !FS_check(fs)) return nullptr;
    Str_as_s(str, "");
    bool any = false;
    if (fs->fptr && isVirtual(fs->fptr)) {
        while (!FS_eof(fs)) {
            char c;
            if (!FS_read(fs, &c, 1)) return nullptr;
            any = true;
            if (c == '\n') return str;
            Str_app_c(str, c);
        }
        return any ? str : nullptr;
    }
    while (!FS_eof(fs)) {
        char* chunk = Str_s(buffer);
        if (!nfgets(chunk, static_cast<int>(Str_length(buffer)), fs->fptr)) {
            Err_prn(ErrReadFile, fs->path.c_str());
            return nullptr;
        }
        any = true;
        std::size_t n = std::strlen(chunk);
        if (n > 0 && chunk[n - 1] == '\n') {
            chunk[n - 1] = '\0';
            Str_app_s(str, chunk);
            return str;
        }
        Str_app_s(str, chunk);
        Str_setLength(buffer, Str_length(buffer) + 512);
    }
    return any ? str : nullptr;
}

// Reads bytes up to a newline or a zero byte (neither kept) or the end.
Str* Str_get0s(Str* str, FS* fs) {
    static Str* const buffer = Str_new_length(128);
    if (!Str_check(str) || !FS_check(fs)) return nullptr;
    Str_clean(str);
    long count = 0;
    while (!FS_eof(fs)) {
        char c;
        if (!FS_read(fs, &c, 1)) return nullptr;
        if (c == '\n' || c == '\0') break;
        *Str_e(buffer, count++) = c;
        if (count == Str_length(buffer) - 1) Str_setLength(buffer, Str_length(buffer) + 127);
    }
    *Str_e(buffer, count) = '\0';
    Str_as(str, buffer);
    return str;
}

}  // namespace zarn
