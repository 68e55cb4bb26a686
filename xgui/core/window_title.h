// The one form of every window and dialog title of xzarn: "ZARN: <what it
// is>", so that a user tells our windows from each other and from other
// programs' in the window manager's list. The resource file writes its
// titles in the same form.
#pragma once

#include <string>
#include <string_view>

namespace zarn::xgui {

[[nodiscard]] inline std::string Window_Title(std::string_view what) {
    return "ZARN: " + std::string(what);
}

}  // namespace zarn::xgui
