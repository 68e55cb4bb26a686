// The text pager: collecting lines into pages and showing them with prompts.
#include "flow/support/pager.h"

#include <cctype>
#include <cstring>

#include "zivid/nfile.h"

namespace zarn {

// Collects text into lines and lines into pages, then shows the pages one at a time, moving
// between them by answers typed on standard input. The put functions extend curLine; a line end
// moves it into curPage, and a full curPage moves into pages when the next line arrives.
// PageStream_show closes the unfinished line and page itself, so it belongs after the last text.
// Results are 1 for success and 0 for failure.
int PageStream_check(const Obj* record) { return Flow_checkStamp(record, PageStreamClass, unitPage); }

// Two screen lines are kept back for the blank line and the prompt: a screen of 25 gives pages of
// 23 lines, and 23 + 1 + 1 fills it. Fewer than 3 would leave no room for text.
PageStream* PageStream_new(int stream, int screenLines) {
    if (screenLines < 3) {
        Flow_internal(unitPage, "numLines >= 3");
        return nullptr;
    }
    PageStream* ps = newRecord<PageStream>();
    if (!ps) return nullptr;
    ps->pageSize = static_cast<std::size_t>(screenLines - 2);
    ps->out = FS_openStd(stream);
    return ps;
}

// `out` is a plain pointer that deleting the record would not close, so it is closed first. A null
// pager is ignored.
void PageStream_del(PageStream* ps) {
    if (!ps || !PageStream_check(ps)) return;
    FS_close(&ps->out);
    delete ps;
}

// Text after the last newline waits in curLine for the next call: "a\nb" completes the line "a"
// and leaves "b" open. A failed line end does not stop the remaining text from being taken, but
// the result is then 0. Null text adds nothing and succeeds.
int PageStream_puts(PageStream* ps, const char* text) {
    if (!PageStream_check(ps)) return 0;
    if (!text) return 1;
    int ok = 1;
    for (;;) {
        const char* newline = std::strchr(text, '\n');
        if (!newline) {
            ps->curLine += text;
            return ok;
        }
        ps->curLine.append(text, static_cast<std::size_t>(newline - text));
        if (!PageStream_endLine(ps)) ok = 0;
        text = newline + 1;
        if (!*text) return ok;
    }
}

int PageStream_putStr(PageStream* ps, const Str* text) {
    if (!Str_check(text)) return 0;
    return PageStream_puts(ps, Str_s(text));
}

int PageStream_putc(PageStream* ps, int c) {
    if (!PageStream_check(ps)) return 0;
    if (c == '\n') return PageStream_endLine(ps);
    ps->curLine += static_cast<char>(c);
    return 1;
}

int PageStream_putNum(PageStream* ps, long number) {
    if (!PageStream_check(ps)) return 0;
    ps->curLine += std::to_string(number);
    return 1;
}

int PageStream_vprintf(PageStream* ps, const char* format, std::va_list args) {
    Str* text = Str_new();
    if (!text) return 0;
    int n = Str_vprintf(text, format, args);
    int ok = n > 0 && PageStream_putStr(ps, text) ? 1 : 0;
    Str_del(text);
    return ok;
}

int PageStream_printf(PageStream* ps, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    int ok = PageStream_vprintf(ps, format, args);
    va_end(args);
    return ok;
}

int PageStream_endLine(PageStream* ps) {
    if (!PageStream_check(ps)) return 0;
    // A full page is put away only when another line needs room, so with 23 lines per page the
    // 24th line starts page 2, while exactly 23 lines stay on one page.
    if (ps->curPage.size() >= ps->pageSize && !PageStream_newPage(ps)) return 0;
    // PageStream_new makes pageSize at least 1 and a new page is empty, so this holds only if the
    // pager's fields were set up some other way.
    if (ps->curPage.size() >= ps->pageSize) {
        Flow_internal(unitPage, "numLines <= StrArr_size(ps->curPage)");
        return 0;
    }
    ps->curPage.push_back(std::move(ps->curLine));
    // A moved-from string has an unspecified value; clearing it makes sure that the next line
    // starts empty.
    ps->curLine.clear();
    return 1;
}

int PageStream_newPage(PageStream* ps) {
    if (!PageStream_check(ps)) return 0;
    ps->pages.push_back(std::move(ps->curPage));
    ps->curPage.clear();
    return 1;
}

int PageStream_wrtPage(PageStream* ps, const std::vector<std::string>& page) {
    if (!PageStream_check(ps)) return 0;
    std::string text;
    for (const std::string& line : page) {
        text += line;
        text += '\n';
    }
    text += '\n';
    return FS_write(ps->out, text.data(), text.size());
}

namespace {

enum class Answer { quit, forward, backward, ended };

// Reads answers until one of the known ones; ended at the end of input.
Answer readAnswer() {
    nf_init_stdfiles();
    char line[64];
    for (;;) {
        if (!nfgets(line, sizeof line, &STDIN)) return Answer::ended;
        const char* c = line;
        while (*c && std::isspace(static_cast<unsigned char>(*c))) ++c;
        // Leading white space, the newline included, was skipped, so a blank line reaches the '\0'
        // case and means forward. With any other first character the loop waits for another line
        // without repeating the prompt.
        switch (*c) {
        case 'q':
        case 'Q': return Answer::quit;
        case '\0':
        case 'f':
        case 'F': return Answer::forward;
        case 'b':
        case 'B': return Answer::backward;
        default: break;
        }
    }
}

}  // namespace

int PageStream_show(PageStream* ps) {
    if (!PageStream_check(ps)) return 0;
    // The line must be ended before the page, or its text would miss the last page.
    if (!ps->curLine.empty() && !PageStream_endLine(ps)) return 0;
    if (!ps->curPage.empty() && !PageStream_newPage(ps)) return 0;
    const std::size_t count = ps->pages.size();
    // p counts from 1 as in the prompt. Without any text count is 0, the loop is skipped and the
    // result is 1.
    std::size_t p = 1;
    while (p <= count) {
        // Going back from page 1 makes p 0; page 1 is then shown again.
        if (p == 0) p = 1;
        const std::vector<std::string>& page = ps->pages[p - 1];
        if (!PageStream_wrtPage(ps, page)) return 0;
        // A single page needs no prompt: p becomes 2 and the loop ends without reading input.
        if (count == 1) {
            ++p;
            continue;
        }
        // Pad a short page so that the prompt always stands on the same line.
        std::string text(ps->pageSize > page.size() ? ps->pageSize - page.size() : 0, '\n');
        bool last = p == count;
        const char* prompt =
            p == 1 ? (last ? "-- Page %d -- End -- Type q = quit -- "
                           : "-- Page %d -- More -- Type q = quit, <Enter> = forward -- ")
                   : (last ? "-- Page %d -- End -- Type q = quit, b = backward -- "
                           : "-- Page %d -- More -- Type q = quit, <Enter> = forward, b = backward -- ");
        Str* line = Str_new();
        Str_printf(line, prompt, static_cast<int>(p));
        text += Str_s(line);
        Str_del(line);
        if (!FS_write(ps->out, text.data(), text.size())) return 0;
        // The prompt has no line end, so it is flushed before the program waits for an answer.
        nfflush(ps->out->fptr);
        switch (readAnswer()) {
        case Answer::quit:
        case Answer::ended: return 1;
        case Answer::forward:
            // Forward on the last page shows that page again; with several pages only quit, the
            // end of input or a failed write leaves the loop.
            if (!last) ++p;
            break;
        case Answer::backward: --p; break;
        }
    }
    return 1;
}

}  // namespace zarn
