// Option scan of zarn.dan. Each argument is compared with the switches in a
// fixed order and the first match is taken, so that "-info..." counts as
// -info while "-ide..." is not -ide.
#include "dan/program/options.h"

#include <climits>
#include <string_view>

#include "stage/msg.h"

namespace zarn::dan {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The decimal number at the start of `s`; no digit gives 0, and a number
// too large for an int gives the largest int.
int leadingNumber(std::string_view s) {
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace

Options scanOptions(int argc, const char* const* argv) {
    Options o;
    if (argc < 2) {
        o.request = Options::Request::banner;
        return o;
    }
    std::string_view first = argv[1];
    if (first == "-?") o.request = Options::Request::usage;
    else if (first == "-about") o.request = Options::Request::about;
    if (o.request != Options::Request::run) return o;

    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "-ide") o.progress = true;
        else if (a == "-f") o.virtualFiles = false;
        else if (a == "-subrg") o.subscriptMode = 1;
        else if (a == "-nosubrg") o.subscriptMode = 0;
        else if (a == "-round") o.roundoff = true;
        else if (a == "-dbnd") o.minOneTrip = 0;
        else if (a == "-call") o.argsOnly = true;
        else if (startsWith(a, "-info")) o.info = true;
        else if (startsWith(a, "-text")) o.text = true;
        else if (startsWith(a, "-full")) o.full = true;
        else if (startsWith(a, "-op")) o.optLevel = leadingNumber(a.substr(3));
        else if (a == "-autosave") o.autosave = true;
        else if (startsWith(a, "-FS")) o.profilePath = a.substr(3);
        else if (startsWith(a, "-m")) {
            o.databaseDir = a.substr(2);
            if (o.databaseDir.size() > maxDirectoryLength)
                Msg_common(0, nullptr, 8, o.databaseDir);
            if (!o.databaseDir.empty() && o.databaseDir.back() != '/') o.databaseDir += '/';
        } else if (!startsWith(a, "-")) o.sourceArg = a;
    }
    if (o.full) o.info = o.text = true;
    return o;
}

}  // namespace zarn::dan
