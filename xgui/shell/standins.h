// What the shell calls of the browsers and the windows around them, in one
// header: the browsers' own headers, and the view settings, which the
// defaults and the project files read and write.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <utility>
#include <vector>

#include "xgui/browse/browse.h"
#include "xgui/core/catalogue.h"
// The work area, stage processes and pipeline that the shell calls.
#include "xgui/run/run.h"
#include "xgui/shell/log_window.h"
#include "xgui/shell/project_commands.h"

namespace zarn {
struct Mod;
struct Lev;
struct Ins;
}  // namespace zarn

namespace zarn::xgui {

class Application;


// The view settings are the browsers' own (xgui/browse/module_view.cpp).
void Read_View_Settings(Application& app, const std::string& path);
void Write_View_Settings(Application& app, const std::string& path);

}  // namespace zarn::xgui
