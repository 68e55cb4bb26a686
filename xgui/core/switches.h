// The switches every stage program is started with from the GUI, built from
// the project settings and the make-action flags. Each switch is one word of
// an argument vector: a path or a compiler flag with blanks stays one word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/settings/settings.h"

namespace zarn::xgui {

using Switches = std::vector<std::string>;

// What the builders read besides the settings.
struct SwitchContext {
    const Settings& settings;
    std::string installDir;  // empty, or ending in "/"
    bool ide = true;         // progress display on
    bool infoOnly = false;   // the information-only action
    bool pragma = false;     // the pragma action
    bool draft = false;
    // The project runs without the virtual file layer; set by San_Switches
    // from useDava and read by the later builders.
    bool skipDava = true;
};

void San_Switches(SwitchContext& context, Switches& out);
void Dan_Switches(const SwitchContext& context, Switches& out);
void Pan_Switches(const SwitchContext& context, Switches& out);
void Tan_Switches(const SwitchContext& context, Switches& out);
void Gen_Switches(const SwitchContext& context, Switches& out);
void Mak_Switches(const SwitchContext& context, Switches& out);

// The text with its first "$ZARN", or when there is none its first "$(ZARN)",
// replaced by the installation directory.
std::string Expand_Install_Variable(std::string_view text, std::string_view installDir);
// What follows "fun.std/" in a profile path; empty when there is no "fun.std"
// or nothing follows it.
std::string Profile_Triplet(std::string_view profilePath);
// True for none, the empty text, or blanks and tabs only.
bool Is_Blank(const char* text);
bool Is_Blank(std::string_view text);

}  // namespace zarn::xgui
