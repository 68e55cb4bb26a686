// The paged element store: numbered arrays of elements kept in container
// files, worked on in a memory cache under a byte budget. The virtual file
// layer keeps every virtual file in two arrays of a container; the front end
// uses the store directly for its paged working store.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace zarn {

// Store configuration. Filled by a program before the store starts (the file
// layer sets the budget and external size at every open until then).
struct VConf {
    int check = 0;  // 1 = validate container, array and index of every call
    int touch = 0;  // 1 = every access marks the element changed (cleared at start-up)
    int (*error_hook)() = nullptr;   // called after a hard error is recorded
    int (*fatal_query)() = nullptr;  // non-zero answer makes a soft error fatal
    void* (*allocate)(std::size_t) = nullptr;                 // null = system allocator
    void* (*allocate_zeroed)(std::size_t, std::size_t) = nullptr;
    void* (*reallocate)(void*, std::size_t) = nullptr;
    void (*release)(void*) = nullptr;
    long budget = 1073741823;  // bytes still available for cached elements and records
    int external_size = 0;     // kilobytes of external swap area; never available here
};

// Codes left in V_error.
enum VError : int {
    V_OK = 0,
    V_E_NOT_CONTAINER = 1,
    V_E_POOL_DEMOUNT = 2,
    V_E_PAGE_SIZE = 3,
    V_E_FATAL = 4,
    V_E_IO = 5,
    V_E_CONTAINER = 6,
    V_E_ARRAY = 7,
    V_E_MEMORY = 8,
    V_E_RANGE = 9,
    V_E_UNCLEAN = 11,
    V_E_HEADER_REWRITE = 12,
    V_E_NOT_STARTED = 13,
    V_E_NOT_IN_MEMORY = 14,
    V_E_ALREADY_FIXED = 15,
    V_E_NOT_FIXED = 16,
    V_E_FIXED = 17,
    V_E_NARROW = 18,
    V_E_NOT_OWN_FILE = 19,  // a link, a pipe or another account's file at a container's name
};

extern int V_error;
// errno of the system call behind the last V_E_IO.
extern int V_errno;
// While 1, containers are mounted read-only (set by the file layer).
extern int dava_read_only;

using VHook = int (*)(int container, int array, std::int32_t index);

// Store and containers.
int V_init();
int V_mount(const char* path);  // "" = temporary file, null = memory pool
int V_demount(int container);
int V_close();
int V_exit();
VConf* V_conf_ptr();
int cb_hndl();
bool V_started();
// What the file at `path` is, judged by its header without mounting it. An
// empty file counts as an unclean container: the store creates a container
// file with its header, so only a program killed at that moment leaves one.
enum class ContainerFile { missing, clean, unclean, not_container };
ContainerFile V_file_state(const char* path);
// Path of a mounted container's file (a generated name for a temporary one); null for a bad handle.
const char* V_path(int container);

// Arrays.
int V_newarr(int container, int kind, std::int32_t element_size);
int V_delarr(int container, int array);
int V_set_page_size(int container, int array, int page_size);
int V_set_elms_range(int container, int array, std::int32_t lowest, std::int32_t highest);
std::int32_t V_arr_end(int container, int array);
int V_set_arr_end(int container, int array, std::int32_t end);
std::int32_t V_celm_size(int container, int array);
int V_set_empt_code(int container, int array, int code);
int V_arrays_in_file(int container);
int* V_arrays_table(int container, int* out);
int V_set_csw(int container, VHook load_hook, VHook write_hook, VHook third_hook);
int V_test_fn(int container);
int V_test_an(int container, int array);
int V_test_er(int container, int array, std::int32_t index);

// Elements.
std::uint8_t* V_access(int container, int array, std::int32_t index);
std::uint8_t* V_fix_elm(int container, int array, std::int32_t index);
std::uint8_t** V_fix_elm2(int container, int array, std::int32_t index);
int V_unfix_elm(int container, int array, std::int32_t index);
int V_chg_elm(int container, int array, std::int32_t index);
int V_set_elm(int container, int array, std::int32_t index, std::uint8_t* buffer,
              std::int32_t length, int free_old);
std::int32_t V_elm_size(int container, int array, std::int32_t index);
int V_set_len(int container, int array, std::int32_t index, std::int32_t length);
int V_wrel(int container, int array, std::int32_t index, const void* source);
int V_rdel(int container, int array, std::int32_t index, void* target);
int V_elm_mstatus(int container, int array, std::int32_t index);
int V_elm_fstatus(int container, int array, std::int32_t index);
int V_rej_elm(int container, int array, std::int32_t index);
int V_exchange_elms(int container, int array, std::int32_t i, std::int32_t j);
std::int32_t V_get_flen(int container, int array, std::int32_t index);
std::int32_t V_get_mlen(int container, int array, std::int32_t index);
long V_elms_mem(int mask);
int V_swap_demon();
int V_drop_memory();

// Memory. V_* are uncharged allocations that evict cached elements and retry
// once when memory runs out; N_* route to them while the store is started.
void* V_malloc(std::size_t n);
void* V_calloc(std::size_t count, std::size_t size);
void* V_realloc(void* p, std::size_t n);
void V_free(void* p);
void* V_incr_mem(std::size_t n);
void* V_sys_incr(std::size_t n);
void* N_malloc(std::size_t n);
void* N_calloc(std::size_t count, std::size_t size);
void* N_realloc(void* p, std::size_t n);
void N_free(void* p);

// Formatting into a caller's buffer of `size` bytes (never past it); the
// result is the length of the text written, -1 on a format error.
int SPRINTF(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VSPRINTF(char* buffer, std::size_t size, const char* format, std::va_list arguments)
    __attribute__((format(printf, 3, 0)));

// Raw container file I/O.
int V_mset(int container, std::int32_t offset);
std::int32_t V_mtell(int container);
int V_mread(int container, void* buffer, std::int32_t length);
int V_mwrite(int container, const void* buffer, std::int32_t length);
std::int32_t V_tail(int container, std::int32_t length);
long filelength(int descriptor);

}  // namespace zarn
