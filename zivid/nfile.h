// The file layer: every program of the system opens its database files
// through `NFILE` handles. A name whose extension is in the extension table
// is a virtual file inside a container of the element store (while `dava_use`
// is on); every other name is a plain buffered file; mode letter 'c' opens an
// entry of the profile database. Operations dispatch on the two halves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "zivid/ext_table.h"

namespace zarn {

// Error codes left in `nfile_errno`. The layer prints no text for them;
// `nfile_error_text` gives callers the meaning of each.
namespace nfcode {
inline constexpr int ok = 0;
inline constexpr int no_memory = 1;
inline constexpr int open_failed = 2;          // plain file or profile database
inline constexpr int init_failed = 3;          // 0.ext or container mount
inline constexpr int array_create = 4;
inline constexpr int no_such_file = 5;
inline constexpr int close_failed = 7;
inline constexpr int no_write_right = 10;
inline constexpr int short_write = 11;
inline constexpr int seek_failed = 12;
inline constexpr int bad_handle = 13;
inline constexpr int seek_past_end = 15;
inline constexpr int seek_before_start = 16;
inline constexpr int bad_whence = 17;
inline constexpr int tell_failed = 18;
inline constexpr int read_failed = 20;
inline constexpr int no_read_right = 21;
inline constexpr int read_inconsistent = 22;
inline constexpr int virtual_eof = 23;
inline constexpr int unget_failed = 24;
inline constexpr int not_on_virtual = 25;
inline constexpr int empty_code = 26;
inline constexpr int element_access = 27;
inline constexpr int element_update = 28;
inline constexpr int already_open = 30;
inline constexpr int layer_closed = 32;
inline constexpr int read_only_container = 33;
inline constexpr int chain_past_last = 34;
}  // namespace nfcode

// Handle of an open file. A plain handle has a stream and no container; a
// virtual handle has a container and walks its chain of 64-byte blocks.
struct NFILE {
    DavaContainer* container = nullptr;  // virtual file: its container; null = plain
    std::FILE* stream = nullptr;         // plain file (and profile database) stream
    std::string name;                    // the path given to nfopen
    std::int32_t directory_array = -1;
    std::int32_t data_array = -1;
    std::int32_t first_block = 0;
    std::int32_t last_block = 0;
    std::int32_t current_block = 0;
    bool can_read = false;
    bool can_write = false;
    std::int32_t position = 0;       // byte position from the start of the file
    std::int32_t block_offset = 0;   // 0..63 inside the current block
    std::int32_t length = 0;
    std::int32_t last_fill = 0;      // bytes used in the last block, 0..63
    std::int32_t file_number = 0;    // element index in the directory array
    std::int32_t extension_row = -1;
    bool profile = false;            // reads end at the end of the profile entry
    bool read_only_request = false;  // opened with the letter 'o'
    bool append = false;             // opened with 'a': every write goes to the end
    // errno of the first write or flush of this plain stream that failed:
    // why its close reports the file cut short, whatever failed elsewhere since.
    int write_error = 0;
    // A handle of nfopen_memory: the bytes its stream holds, released with it.
    char* memory = nullptr;
    std::size_t memory_size = 0;
};

// The process's standard streams as plain handles; bound by nf_init_stdfiles,
// which every entry point calls first. They are in no list and never freed.
extern NFILE STDIN;
extern NFILE STDOUT;
extern NFILE STDERR;

// Virtual-file switch (0 = every name is a plain file). Programs given the
// switch -f set it to 0; programs and tests that want plain files only must
// set it to 0 before their first open.
extern int dava_use;
// Module numbers of the programs, as name_of_me holds them and 0.ext
// records its creator. 6, 9, 14 and 15 are the numbers of programs of the
// same family that are not part of this system; the file layer still
// knows which containers they own.
namespace program_number {
inline constexpr int driver = 1;
inline constexpr int syntax = 2;       // zarn.san
inline constexpr int data = 3;         // zarn.dan
inline constexpr int parallelism = 4;  // zarn.pan
inline constexpr int generator = 5;    // zarn.gen and the GUI's model reader
inline constexpr int syntaxAgain = 6;  // zarn.san started under its second number
inline constexpr int reader = 7;
inline constexpr int scheduler = 8;    // zarn.tan
inline constexpr int dataHelper = 9;
inline constexpr int reports = 13;     // zarn.mak and zarn.inf
inline constexpr int fanHelper = 14;
inline constexpr int panHelper = 15;
}  // namespace program_number
// Module number of the running program (a program_number).
extern int name_of_me;
// Code of the last operation (nfcode).
extern int nfile_errno;
// While 1 the element store opens container files read-only.
extern int dava_read_only;

// Meaning of an nfile_errno code, for callers that show it.
std::string_view nfile_error_text(int code);
// Why the last operation that failed did, for the caller's message: the
// system's text (strerror) of the call behind a failed open, write, flush or
// close of a plain file, or of the element store's failed read or write;
// what stands at the name when a write open refused it (a link); the
// layer's own text otherwise. Asked right after the failure.
std::string nfile_failure_reason();

// A database file of the layer itself (0.ext or a container) that is the
// reason for a failure, and what is wrong with it, for the caller's message:
// the layer prints nothing.
struct NfileProblem {
    std::string path;  // empty = no such file to blame
    std::string what;  // e.g. "is not a database container"
    explicit operator bool() const { return !path.empty(); }
};
// The file behind the last nfopen that failed with code 3 (init_failed);
// empty when that open had no such cause or did not fail.
const NfileProblem& nfile_open_problem();
// The first of 0.ext, the containers and the plain files still open that
// could not be written when the layer was closed with status 0 since the
// program started, and why (the
// system's text of the failed call, or the element store's); empty when none.
// It stays set until the program ends, so that its end can still report it
// and end with -6 (nexit does so).
const NfileProblem& nfile_close_problem();

// Opening.
NFILE* nfopen(std::string_view path, std::string_view mode);
void nf_init_stdfiles();
char* strlwr(char* text);
int istrcmp(std::string_view a, std::string_view b);  // 0 when equal ignoring ASCII case, else -1

// Reading and writing.
std::size_t nfread(void* buffer, std::size_t size, std::size_t count, NFILE* file);
std::size_t nfwrite(const void* data, std::size_t size, std::size_t count, NFILE* file);
int nfgetc(NFILE* file);
int nfputc(int c, NFILE* file);
int ngetw(NFILE* file);  // a 32-bit word in machine order
int nputw(int word, NFILE* file);
int nungetc(int c, NFILE* file);
char* nfgets(char* buffer, int size, NFILE* file);
int nfputs(const char* text, NFILE* file);
int nfprintf(NFILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Positioning.
int nfseek(NFILE* file, long offset, int whence);
long nftell(NFILE* file);
int nfgetpos(NFILE* file, long* position);
int nfsetpos(NFILE* file, const long* position);
int nrewind(NFILE* file);

// Closing, buffering, numbers and removal.
int nfclose(NFILE* file);
int nfflush(NFILE* file);
int nsetvbuf(NFILE* file, char* buffer, int mode, std::size_t size);
int nfileno(NFILE* file);
NFILE* nfdopen(int number);
long nwrite(int number, const void* data, std::size_t count);
long nread(int number, void* buffer, std::size_t count);
long ntell(int number);
long nfilelength(int number);
int nchsize(int number, long length);
int nremove(std::string_view path);

// A plain handle for writing whose bytes stay in memory: what a writer that
// replaces a file whole writes first, to hand the bytes to os_replace_file
// (`name` is the file's, for messages). nfclose_memory closes it and gives
// its bytes; -1 when it is no such handle or its stream failed. A plain
// nfclose releases it and its bytes.
NFILE* nfopen_memory(std::string_view name);
int nfclose_memory(NFILE* file, std::string& bytes);

// Start-up and shutdown of the layer.
// `last_component` is the index in `path` where its last component starts.
int init_NFILE(std::string_view path, std::size_t last_component);
// Closes every file; with virtual files on and status 0 writes 0.ext and
// demounts the containers. 1 when virtual files are off, 0 done, -1 when
// 0.ext could not be written.
int CloseNfile(int status);
// Closes the layer (unless the driver) and ends the process; a status of 0
// becomes -6 when a close of the layer failed to write its files.
[[noreturn]] void nexit(int status);

}  // namespace zarn
