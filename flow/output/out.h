// The output-file manager of the code generator and its Fortran line writer:
// one numbered file per output kind in the target directory (master, mstspr,
// worker, wrkspr), support.f and named files, the project lists master.prj
// and worker.prj, Makefile.cfg, and the writer through which every generated
// line passes (72 columns, continuation marks, indentation, tokens kept whole).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/fs.h"
#include "flow/support/unit.h"

namespace zarn {

struct Prog;

enum OutKind : int {
    OutKind_master = 0,
    OutKind_mstspr = 1,
    OutKind_worker = 2,
    OutKind_wrkspr = 3,
    OutKind_support = 4,
    OutKind_any = 5,    // a file named by the caller
    OutKind_undef = 6,  // no file: opening it only records the program
    OutKind__count = 7,
};

// A main or support file rolls over to its next number once it holds more
// characters than this, at the next Out_nextFiles.
inline constexpr std::uint32_t outFileLimit = 30720;
// Fixed-form lines end at this column; indentation stops at this depth.
inline constexpr int outLineWidth = 72;
inline constexpr int outMaxNest = 22;

// The state of one output kind.
struct OutCtrl : Obj {
    FS* stream = nullptr;
    std::int32_t fileNum = 0;
    std::int32_t nest = 0;
    std::int32_t omit = 0;    // nesting levels beyond outMaxNest
    std::int32_t opened = 0;  // the current file was opened before in this run
    std::uint32_t bytes = 0;

    OutCtrl() : Obj(OutCtrlClass) {}
};

[[nodiscard]] int OutCtrl_check(const Obj* record);
[[nodiscard]] int Out_check(const Obj* record);

// Files.
void Out_open(Prog* prog, int kind, const char* name = nullptr, const char* mode = nullptr);
void Out_close();
void Out_nextFiles(int support);
void Out_endPrj();
void Out_addPrj(const char* name);
[[nodiscard]] int Out_fileNum();
[[nodiscard]] int Out_isMst();
// The path of a file in the target directory of the current Env.
std::string Out_targetPath(const char* name);

// Nesting of code lines.
void Out_incNest();
void Out_decNest();

// Suppression: while off nothing is written or counted.
void Out_off();
void Out_on();
[[nodiscard]] int Out_isOff();

// Characters written as they are, counted for the roll-over.
int Out_putc(int c);
long Out_putRaw(const char* text);

// The Fortran line writer. labelField 1: the text brings its own six-column
// label field; 0: the writer puts six blanks. A break never falls inside an
// identifier or a character constant unless the token is too long for any
// line; splitAnywhere is kept for the callers' intent and has the same effect.
void Out_line(const char* text, int labelField, int splitAnywhere);

// Formatted writing: the text is collected until each newline and then
// handed to Out_line with the flags of the call that completed the line.
int Out_printf(int labelField, int splitAnywhere, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Out_vprintf(int labelField, int splitAnywhere, const char* format, std::va_list args);
int Out_stat_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Out_code_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Out_stat_printfTok(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Out_code_printfTok(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Out_stat_puts(const char* text);
int Out_code_puts(const char* text);
int Out_stat_putsTok(const char* text);
int Out_code_putsTok(const char* text);

}  // namespace zarn
