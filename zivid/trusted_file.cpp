// The reader of the files that steer a run.
#include "zivid/trusted_file.h"

#include <cerrno>

#include "zivid/nfile_os.h"

namespace zarn {
namespace {

// Reads a file whole into memory under a size bound and a line bound, and words the reason when it
// is refused. The open-and-check step runs first, then the size is checked, the bytes are read and
// the lines measured; the first failure ends the read and is returned as a value with empty text.
// The refusal tells which of the other fields carry meaning. Splitting the text into lines is a
// separate step for the caller.
TrustedFile refused(TrustRefusal refusal, int error = 0) {
    TrustedFile file;
    file.refusal = refusal;
    file.error = error;
    return file;
}

}  // namespace

std::string TrustedFile::why() const {
    switch (refusal) {
        case TrustRefusal::tooLarge: return "it is larger than " + std::to_string(limit) + " bytes";
        case TrustRefusal::lineTooLong:
            return "line " + std::to_string(line) + " is longer than " + std::to_string(limit) + " characters";
        default: return openRefusalText(refusal, error);
    }
}

TrustedFile readTrustedFile(const std::string& path, const TrustRules& rules) {
    const CheckedFile opened = openCheckedFile(path, OpenRules{rules.owner, rules.followLink, false});
    if (!opened) return refused(opened.refusal, opened.error);
    const struct stat& info = opened.info;
    TrustedFile file;
    file.limit = rules.maxBytes;
    // Refuses by the reported size before any byte is read; a file of exactly maxBytes passes.
    if (static_cast<std::size_t>(info.st_size) > rules.maxBytes) {
        file.refusal = TrustRefusal::tooLarge;
        return file;
    }
    // The size may grow while it is read: the bound holds on what is read.
    char buffer[65536];
    for (;;) {
        const ssize_t got = os_read(opened.fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(TrustRefusal::unreadable, errno);
        if (got == 0) break;
        // Checked before the append, so the text never outgrows the bound: with 1048576 bytes
        // allowed, sixteen full buffers fit and one more byte refuses the file.
        if (file.text.size() + static_cast<std::size_t>(got) > rules.maxBytes) {
            file.text.clear();
            file.refusal = TrustRefusal::tooLarge;
            return file;
        }
        file.text.append(buffer, static_cast<std::size_t>(got));
    }
    if (rules.maxLine != 0) {
        std::size_t start = 0;
        for (std::size_t number = 1; start < file.text.size(); ++number) {
            std::size_t end = file.text.find('\n', start);
            if (end == std::string::npos) end = file.text.size();
            // The newline is not counted: at a bound of 4096, a line of 4096 characters and its
            // newline passes.
            if (end - start > rules.maxLine) {
                file.text.clear();
                file.refusal = TrustRefusal::lineTooLong;
                file.line = number;
                file.limit = rules.maxLine;
                return file;
            }
            start = end + 1;
        }
    }
    // Until here it held the size bound for a possible refusal; a file that was read reports none.
    file.limit = 0;
    file.mode = info.st_mode & 07777;
    return file;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a newline, end is npos and substr takes the whole rest. "a\n\nb\n" gives "a", ""
        // and "b", with no empty line after the last newline.
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace zarn
