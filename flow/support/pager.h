// A small pager for the usage text: text is collected into screen pages,
// which are then shown one at a time with a prompt that asks whether to go
// forward, back or quit. It ends when standard input ends, whatever page it
// is on, so a usage request on a closed or finished pipe never hangs.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/str.h"
#include "flow/support/unit.h"

namespace zarn {

struct PageStream : Obj {
    std::vector<std::vector<std::string>> pages;  // the finished pages, in order
    std::vector<std::string> curPage;             // the page being filled
    std::string curLine;                          // the line being filled, without line end
    std::size_t pageSize = 0;                     // lines per page: the screen lines less 2
    FS* out = nullptr;                            // one of the standard streams

    PageStream() : Obj(PageStreamClass) {}
};

[[nodiscard]] int PageStream_check(const Obj* record);
// A pager on standard stream `stream` (0 input, 1 output, 2 error) for a
// screen of `screenLines` lines (at least 3).
PageStream* PageStream_new(int stream, int screenLines);
void PageStream_del(PageStream* ps);

[[nodiscard]] int PageStream_puts(PageStream* ps, const char* text);
[[nodiscard]] int PageStream_putStr(PageStream* ps, const Str* text);
[[nodiscard]] int PageStream_putc(PageStream* ps, int c);
[[nodiscard]] int PageStream_putNum(PageStream* ps, long number);
[[nodiscard]] int PageStream_printf(PageStream* ps, const char* format, ...) __attribute__((format(printf, 2, 3)));
[[nodiscard]] int PageStream_vprintf(PageStream* ps, const char* format, std::va_list args);

[[nodiscard]] int PageStream_endLine(PageStream* ps);
[[nodiscard]] int PageStream_newPage(PageStream* ps);
[[nodiscard]] int PageStream_wrtPage(PageStream* ps, const std::vector<std::string>& page);
// Shows the pages, reading the answers from standard input: 1 after the user
// quits, after all pages were shown or when the input ended; 0 when a write
// failed.
[[nodiscard]] int PageStream_show(PageStream* ps);

}  // namespace zarn
