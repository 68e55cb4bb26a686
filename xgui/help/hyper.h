// Hyper: our own Motif primitive widget that shows a plain text in which the
// runs between a start and an end character ("{" and "}") are links, drawn
// in their own colour and font under a hand pointer; clicking one calls the
// activateCallback with the link's text. The help viewer shows every topic
// in one.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace zarn::xgui {

// The call data of activateCallback.
struct HyperCallbackStruct {
    int reason;  // always 1
    XEvent* event;
    const char* text;  // the link's text, without the start and end characters
    int length;
};

// Resource names of the widget beyond those of the primitive.
inline constexpr const char* kHyperActivateCallback = "activateCallback";
inline constexpr const char* kHyperHighlightFont = "highlightFont";
inline constexpr const char* kHyperNormalFont = "normalFont";
inline constexpr const char* kHyperHighlightColor = "highlightColor";
inline constexpr const char* kHyperSelectColor = "selectColor";
inline constexpr const char* kHyperNormalColor = "normalColor";
inline constexpr const char* kHyperZoomEffect = "zoomEffect";
inline constexpr const char* kHyperStartHighlight = "startHighlight";
inline constexpr const char* kHyperEndHighlight = "endHighlight";
inline constexpr const char* kHyperZoomSpeed = "zoomSpeed";
inline constexpr const char* kHyperMargin = "margin";

WidgetClass Hyper_Widget_Class();
Widget Create_Hyper_Widget(Widget parent, const char* name, ArgList args, Cardinal count);

// Replaces the whole text.
void Set_Hyper_Text(Widget widget, const std::string& text);
// Replaces the text by a file's contents; a file that cannot be read leaves
// the widget as it was and gives the toolkit warning "<path>: <reason>".
void Load_Hyper_File(Widget widget, const std::string& path);
void Set_Hyper_Tags(Widget widget, char start, char end);
// Every run's text in order, a newline for each line end; with withTags the
// start and end characters around each link.
std::string Get_Hyper_Text(Widget widget, bool withTags);
// Finds pattern in the text after the shown match (from the start with
// fromStart or when nothing is shown), shows it inverted and scrolls it into
// view; with wrap it goes on once from the start. A match never spans two runs.
[[nodiscard]] bool Find_In_Hyper(Widget widget, const std::string& pattern, bool ignoreCase, bool fromStart,
                                 bool wrap);

// What the layout made of the text, for tests and for people debugging it.
enum class HyperSegmentKind { Plain = 0, Link = 1, LineEnd = 2 };
struct HyperSegmentView {
    HyperSegmentKind kind;
    std::string text;
    int x, y, width, height;
};
std::vector<HyperSegmentView> Hyper_Segments(Widget widget);

}  // namespace zarn::xgui
