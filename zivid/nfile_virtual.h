// The virtual half of the file layer, as the plain half calls it. nfile.cpp
// does everything that does not touch the element store (mode letters,
// classification of names, 0.ext, the handle list, the standard handles, the
// generic operations built on read, write and seek); the functions below do
// what does. Internal to the layer: programs use nfile.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zivid/nfile.h"

namespace zarn {

// State of the layer shared by both halves.
struct NfileLayer {
    bool initialised = false;    // set by the first virtual open (init_NFILE)
    bool closed = false;         // set by CloseNfile; virtual handles then fail with 32
    bool profile_open = false;   // a profile database handle is open
    bool ext_failed = false;     // 0.ext was missing or mismatched at initialisation
    std::string ext_path;        // where 0.ext is read and written
    NfileProblem ext_problem;    // why 0.ext failed, repeated by every open it fails
    NfileProblem open_problem;   // see nfile_open_problem
    NfileProblem close_problem;  // see nfile_close_problem; never cleared
    // errno of the last failed call on a plain file, for nfile_failure_reason
    // right after it; a stream keeps its own (NFILE::write_error).
    int system_errno = 0;
};
NfileLayer& nfile_layer();

// What nfopen hands the virtual half once it knows a name is virtual and the
// layer is initialised.
struct VirtualOpenRequest {
    std::string path;            // as given to nfopen
    std::string mode;            // lower case, letters 'o' removed
    bool read_only = false;      // the letter 'o' was given
    int extension_row = -1;      // row in ext_array
    std::string container_path;  // directory of the path + container name; empty = temporary
    std::int32_t file_number = 0;  // 1 for a single extension, else the stem's value (0 = plain)
};

enum class VirtualOpen { opened, plain, failed };

// Starts nothing: sets the store's memory budget and external size for this
// program (name_of_me) while the store is not started yet.
void virtual_configure_store();

// Mounts the container if needed and opens the file into `handle` (which is
// already in the handle list). `plain` means the name turned out to be a plain
// file after the container was mounted (stem value 0). `failed` leaves the
// code in nfile_errno and has undone what was fixed.
VirtualOpen virtual_open(NFILE& handle, const VirtualOpenRequest& request);

// Operations on an open virtual handle; the layer has checked the handle and
// that the layer is not closed. Codes go to nfile_errno.
std::size_t virtual_read(NFILE& handle, void* buffer, std::size_t bytes);      // bytes read
std::size_t virtual_write(NFILE& handle, const void* data, std::size_t bytes); // bytes written
int virtual_seek(NFILE& handle, long offset, int whence);  // 0, or the code (1 on access failure)
// Closing steps; 0 = the caller frees the handle, -1 = it stays.
int virtual_close(NFILE& handle);
// Shortens the file; the caller has refused read-only containers.
int virtual_chsize(NFILE& handle, long length);
// Marks the file of an open read handle removed. 0 = the caller frees the
// handle without closing steps; -1 = the caller closes it and fails.
int virtual_remove(NFILE& handle);

// The five containers of one database directory.
struct DatabaseContainers {
    DavaContainer* all;
    DavaContainer* io;
    DavaContainer* parser;
    DavaContainer* gen;
    DavaContainer* tmp;
};
// Demounts those of `set` that the running program (name_of_me) may have
// changed; -1 when any demount failed.
int demount_for_module(const DatabaseContainers& set);
// True when closing the layer with status 0 also releases the store.
bool module_releases_store();
// Writes the extension table in ext_array to `path` (replaced atomically).
int write_ext_table(const std::string& path);

// Virtual files of a directory other than the one whose 0.ext the layer read
// live in that directory's own containers with its own table. With status 0
// each such database gets its 0.ext written and its containers demounted as
// for the first one; with any other status they are only forgotten. -1 when a
// write or demount failed.
int virtual_close_other_databases(int status);

// Writes back and closes one mounted container; 0 or -1 (with the layer's
// close problem recorded).
int virtual_demount(DavaContainer& container);

// A program that creates a database (module numbers 1, 2 and 6) starts it
// afresh: the containers and 0.ext of `directory` (ending in '/' or empty)
// that an earlier run left, and the temporary files of an interrupted 0.ext
// write, are removed, so that nothing of the old database is kept or grows.
// A file under one of those names that is not what the layer writes is left
// alone and refused: false, with the open problem recorded.
bool virtual_start_afresh(const std::string& directory);

// What is wrong with a container whose mount failed with V_error `code`.
std::string container_problem_text(int code);
// Releases the whole store: `close_first` demounts what is mounted before
// (module 7), otherwise nothing is written back.
void virtual_release_store(bool close_first);

}  // namespace zarn
