// The built-in XPM image of xzarn's icon.
#pragma once

namespace zarn::xgui {

// The image's lines, in the form XpmCreatePixmapFromData takes.
char** iconXpm();

}  // namespace zarn::xgui
