// The command line of zarn.dan: which text to show instead of a run, and the
// option scan that fills the settings of a run.
#pragma once

#include "dan/state.h"

namespace zarn::dan {

// Only the first argument decides between the banner (no argument), the
// usage ("-?") and the about text ("-about"); the rest of the line is then
// scanned for the settings, first match wins. Switches of other programs
// ("-tg", "-t" type lengths, "-*", "-MessageList") are left alone here.
Options scanOptions(int argc, const char* const* argv);

// The longest database directory accepted: longer paths could not name a
// file, so they are refused with a message instead of being cut.
inline constexpr std::size_t maxDirectoryLength = 4000;

}  // namespace zarn::dan
