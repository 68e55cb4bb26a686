// The Hyper widget: parsing its text into runs, laying them out in lines,
// drawing only what an exposure uncovers, following the pointer over links,
// the zoom from a clicked link to the visible area, and the text search.
#include "xgui/help/hyper.h"

#include <X11/cursorfont.h>
#include <Xm/PrimitiveP.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/XmP.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace zarn::xgui {
namespace {

// A run longer than this becomes several runs of the same kind.
constexpr std::size_t kRunLength = 1023;

// One stretch of text in a single font, or a line end. The lists of runs keep the order of the
// text, and other records refer to a run by its index there. With ascent 10 and descent 3 a run on
// baseline 13 has height 13 and y 0, while its glyphs fill the rows from 3 to 16.
struct Segment {
    HyperSegmentKind kind;
    std::string text;  // empty for a line end
    int descent = 0;
    int x = 0;
    int y = 0;  // top of the run's line box: its baseline less its height
    int width = 0;
    int height = 0;
    int baseline() const { return y + height; }
    // What is drawn: the text's box around the baseline.
    bool holds(int px, int py) const {
        // Shifting the line box down by the descent gives baseline less ascent, which is the area
        // XDrawImageString paints. Both edges count as inside, so two adjoining runs share one
        // pixel column.
        const int top = y + descent;
        return px >= x && px <= x + width && py >= top && py <= top + height;
    }
};

// The last search hit: an index into the runs (-1 for none), a byte range within that run, and the
// hit's rectangle in widget coordinates. The rectangle is kept so that expose can invert it
// without measuring again.
struct Match {
    int segment = -1;
    std::size_t offset = 0;
    std::size_t length = 0;
    XRectangle box{};
};

// What a Hyper widget owns beyond its resources; made in initialize, freed in destroy.
struct HyperState {
    // The indices below point into this list, so whoever replaces it must reset them too; parse
    // does so through forgetPointerState.
    std::vector<Segment> segments;
    int pressed = -1;     // the link pressed with button 1
    int underPointer = -1;  // the link the pointer is over
    Match match;
};

// The instance fields. The toolkit fills those named in the resource table before initialize runs;
// the cursor, the GCs and the state are made there.
struct HyperPart {
    Cursor hand;
    Pixel highlightColor;
    Pixel selectColor;
    Pixel normalColor;
    XFontStruct* highlightFont;
    XFontStruct* normalFont;
    GC normalGc;
    GC linkGc;
    GC selectGc;
    GC xorGc;
    Boolean zoomEffect;
    int zoomSpeed;
    unsigned char startHighlight;
    unsigned char endHighlight;
    int margin;
    XtCallbackList activateCallback;
    HyperState* state;
};

// The toolkit treats this record as its superclasses' records, so the Core and Primitive parts
// must come first and in this order.
struct HyperRec {
    CorePart core;
    XmPrimitivePart primitive;
    HyperPart hyper;
};

struct HyperClassPart {
    XtPointer extension;
};

// The class record follows the same nesting as the instance record: Core, then Primitive, then
// this class's own part.
struct HyperClassRec {
    CoreClassPart core_class;
    XmPrimitiveClassPart primitive_class;
    HyperClassPart hyper_class;
};

// An unchecked cast: the widget must be a Hyper. The public functions ask isHyper before they get
// here, and the class procedures are called by the toolkit with the right kind.
HyperPart& partOf(Widget widget) { return reinterpret_cast<HyperRec*>(widget)->hyper; }

GC gcOf(const HyperPart& hyper, const Segment& segment) {
    return segment.kind == HyperSegmentKind::Link ? hyper.linkGc : hyper.normalGc;
}

// Line ends count as normal text here, so a blank line is as high as the normal font.
XFontStruct* fontOf(const HyperPart& hyper, HyperSegmentKind kind) {
    return kind == HyperSegmentKind::Link ? hyper.highlightFont : hyper.normalFont;
}

// Must run again whenever a font changes, because layout and hit testing use only the stored
// numbers. An empty text gets width 0 but keeps the font's full height, which is what gives blank
// lines their room.
void measure(const HyperPart& hyper, Segment& segment) {
    const XFontStruct* font = fontOf(hyper, segment.kind);
    segment.descent = font->descent;
    segment.height = font->ascent + font->descent;
    segment.width = segment.text.empty()
                        ? 0
                        : XTextWidth(const_cast<XFontStruct*>(font), segment.text.data(),
                                     static_cast<int>(segment.text.size()));
}

void makeGcs(Widget widget) {
    HyperPart& hyper = partOf(widget);
    const Pixel background = widget->core.background_pixel;
    XGCValues values{};
    values.background = background;
    values.foreground = hyper.normalColor;
    values.font = hyper.normalFont->fid;
    // XtGetGC hands out shared, read-only GCs. They must not be altered afterwards, which is why
    // each colour has its own, and each is given back with XtReleaseGC.
    hyper.normalGc = XtGetGC(widget, GCForeground | GCBackground | GCFont, &values);
    values.foreground = hyper.highlightColor;
    values.font = hyper.highlightFont->fid;
    hyper.linkGc = XtGetGC(widget, GCForeground | GCBackground | GCFont, &values);
    values.foreground = hyper.selectColor;
    // The font is still the link font from the step before, so a pressed link covers exactly the
    // pixels of the unpressed one and can be drawn straight over it.
    hyper.selectGc = XtGetGC(widget, GCForeground | GCBackground | GCFont, &values);
    // Exclusive-or with the text colour alone leaves everything as it was when
    // that colour is pixel 0 (black on most screens); with text colour xor
    // background, the two colours trade places and a second draw undoes it.
    XGCValues xorValues{};
    xorValues.function = GXxor;
    // With text colour 0x000000 on background 0xFFFFFF the value is 0xFFFFFF: text xor value gives
    // the background, and background xor value gives the text.
    xorValues.foreground = hyper.normalColor ^ background;
    xorValues.background = background;
    hyper.xorGc = XtGetGC(widget, GCFunction | GCForeground | GCBackground, &xorValues);
}

void releaseGcs(Widget widget) {
    HyperPart& hyper = partOf(widget);
    for (GC gc : {hyper.normalGc, hyper.linkGc, hyper.selectGc, hyper.xorGc})
        if (gc != nullptr) XtReleaseGC(widget, gc);
}

// Places the runs in lines and gives the size that holds them with the margins.
std::pair<Dimension, Dimension> layout(Widget widget) {
    // Lines break only at line ends, never for lack of width. The first run of a line sets the
    // step down to its baseline, and the line's other runs share that baseline. With margin 10 and
    // a font 13 high, the baselines are 13, 26 and so on. Without any runs the result is 20 by 10.
    HyperPart& hyper = partOf(widget);
    auto& segments = hyper.state->segments;
    int x = hyper.margin;
    int baseline = 0;
    int widest = hyper.margin;
    int lowest = hyper.margin;
    bool lineStart = true;
    for (Segment& segment : segments) {
        if (lineStart) {
            // At this point x is still the right end of the line before, so its width has to be
            // recorded before x goes back to the margin.
            widest = std::max(widest, x);
            x = hyper.margin;
            baseline += segment.height;
            lowest = std::max(lowest, baseline);
            lineStart = false;
        }
        segment.x = x;
        segment.y = baseline - segment.height;
        x += segment.width;
        if (segment.kind == HyperSegmentKind::LineEnd) lineStart = true;
    }
    x += hyper.margin;
    // One more line height below the last baseline leaves room for the descenders: two lines of
    // height 13 end at 39, not 26.
    if (!segments.empty()) baseline += segments.back().height;
    widest = std::max(widest, x);
    lowest = std::max(lowest, baseline);
    // A window may not have size 0, and 32767 is the largest value that a signed 16-bit X
    // coordinate can also hold.
    return {static_cast<Dimension>(std::clamp(widest, 1, 32767)), static_cast<Dimension>(std::clamp(lowest, 1, 32767))};
}

// Lays out and asks the parent for the size, taking its compromise.
void layoutAndResize(Widget widget) {
    const auto [width, height] = layout(widget);
    // Without a change of size there is nothing to ask the parent. The runs already have their new
    // places, since layout stores them whatever the parent answers.
    if (widget->core.width == width && widget->core.height == height) return;
    Dimension offeredWidth = 0;
    Dimension offeredHeight = 0;
    // XtGeometryAlmost means the parent refused but offers another size; asking again at once for
    // exactly that offer gets it granted.
    if (XtMakeResizeRequest(widget, width, height, &offeredWidth, &offeredHeight) == XtGeometryAlmost)
        XtMakeResizeRequest(widget, offeredWidth, offeredHeight, nullptr, nullptr);
}

void drawSegment(Widget widget, const Segment& segment, GC gc) {
    if (!XtIsRealized(widget) || segment.text.empty()) return;
    // XDrawImageString also fills the background behind the glyphs, so a run can change colour in
    // place with no clearing first.
    XDrawImageString(XtDisplay(widget), XtWindow(widget), gc, segment.x, segment.baseline(), segment.text.data(),
                     static_cast<int>(segment.text.size()));
}

// Called when the runs are replaced, since all three records hold indices into the old list. A
// press that began on the old text thereby activates nothing in the new one.
void forgetPointerState(HyperState& state) {
    state.pressed = -1;
    state.underPointer = -1;
    state.match = Match{};
}

// Reads the text until its end or a 0 character.
template <typename Next>
void parse(Widget widget, Next next) {
    // The reader passed in returns one character as a non-negative number, or EOF. Tag characters
    // only switch the kind of run and are not stored: "a{b}c" with the default tags gives the runs
    // a, b as a link, and c. A link left open at a line end goes on in the next line.
    HyperPart& hyper = partOf(widget);
    HyperState& state = *hyper.state;
    state.segments.clear();
    forgetPointerState(state);
    bool inLink = false;
    std::string buffer;
    auto flush = [&] {
        // Tags or line ends with nothing between them make no empty run, so "{}" disappears.
        if (buffer.empty()) return;
        Segment segment{inLink ? HyperSegmentKind::Link : HyperSegmentKind::Plain, buffer};
        measure(hyper, segment);
        state.segments.push_back(std::move(segment));
        buffer.clear();
    };
    for (int c = next(); c != EOF && c != 0; c = next()) {
        if (c == '\n') {
            flush();
            Segment end{HyperSegmentKind::LineEnd, {}};
            measure(hyper, end);
            state.segments.push_back(std::move(end));
        } else if (c == hyper.startHighlight) {
            flush();
            inLink = true;
        } else if (c == hyper.endHighlight) {
            flush();
            inLink = false;
        } else {
            // Flushing does not touch inLink, so the next piece is of the same kind: 1500 plain
            // characters become runs of 1023 and 477.
            if (buffer.size() == kRunLength) flush();
            buffer += c == '\t' ? ' ' : static_cast<char>(c);
        }
    }
    flush();
    layoutAndResize(widget);
    // Width and height 0 mean the whole window, and True asks for exposure events. The new text is
    // thus drawn by expose, after layout has placed it.
    if (XtIsRealized(widget)) XClearArea(XtDisplay(widget), XtWindow(widget), 0, 0, 0, 0, True);
}

// Gives the index of the first link whose drawn box holds the point, or -1. Plain text and line
// ends never match.
int linkAt(const HyperState& state, int x, int y) {
    for (std::size_t i = 0; i < state.segments.size(); ++i)
        if (state.segments[i].kind == HyperSegmentKind::Link && state.segments[i].holds(x, y))
            return static_cast<int>(i);
    return -1;
}

// Actions can be bound to other events through translations. For one without a pointer position
// this returns false and leaves x and y as they were, and the actions then do nothing.
bool pointerOf(const XEvent* event, int& x, int& y) {
    if (event == nullptr) return false;
    switch (event->type) {
        case ButtonPress:
        case ButtonRelease: x = event->xbutton.x; y = event->xbutton.y; return true;
        case MotionNotify: x = event->xmotion.x; y = event->xmotion.y; return true;
        case EnterNotify:
        case LeaveNotify: x = event->xcrossing.x; y = event->xcrossing.y; return true;
        default: return false;
    }
}

// ---- zoom -------------------------------------------------------------------

void zoom(Widget widget, const Segment& link) {
    // Draws a rectangle that grows from the link to the edges of the visible area. It runs to its
    // end before returning, so the activate callback comes after it.
    HyperPart& hyper = partOf(widget);
    Position ownX = 0;
    Position ownY = 0;
    XtTranslateCoords(widget, 0, 0, &ownX, &ownY);
    // The visible part: the smallest size and the innermost screen corner of
    // the widget and its ancestors up to the shell.
    int width = widget->core.width;
    int height = widget->core.height;
    int left = ownX;
    int top = ownY;
    for (Widget w = XtParent(widget); w != nullptr; w = XtParent(w)) {
        Position x = 0;
        Position y = 0;
        XtTranslateCoords(w, 0, 0, &x, &y);
        width = std::min<int>(width, w->core.width);
        height = std::min<int>(height, w->core.height);
        left = std::max<int>(left, x);
        top = std::max<int>(top, y);
        // The shell's own bounds are counted before stopping. A popup shell has a parent too, and
        // going on would cut the area down to an unrelated window.
        if (XtIsShell(w)) break;
    }
    // From screen to widget coordinates: with the widget scrolled to screen x -200 inside a view
    // starting at 50, the visible part begins at widget x 250.
    const int targetLeft = left - ownX;
    const int targetTop = top - ownY;
    const int targetRight = targetLeft + width;
    const int targetBottom = targetTop + height;

    const int linkTop = link.y + link.descent;
    // A link that is partly scrolled out of view starts the zoom from its visible part. It also
    // means that left and top distances are never positive, and right and bottom ones never
    // negative.
    int l = std::clamp(link.x, targetLeft, targetRight);
    int t = std::clamp(linkTop, targetTop, targetBottom);
    int r = std::clamp(link.x + link.width, targetLeft, targetRight);
    int b = std::clamp(linkTop + link.height, targetTop, targetBottom);
    const int distances[4] = {targetLeft - l, targetTop - t, targetRight - r, targetBottom - b};
    int frames = 32000;
    bool any = false;
    for (int d : distances)
        if (d != 0) {
            // The smallest non-zero distance sets the number of frames; an edge already in place
            // is left out, as it would make this the divisor 0.
            frames = std::min(frames, std::abs(d));
            any = true;
        }
    if (!any) return;
    const int speed = std::max(1, hyper.zoomSpeed);
    int steps[4];
    // Whole-number division: distances -40, -100, 60 and 200 give 40 frames, and at speed 4 the
    // steps are -4, -8, 4 and 20 over 10 frames. The left edge moves its full 40, the top 80 of
    // its 100.
    for (int i = 0; i < 4; ++i) steps[i] = distances[i] / frames * speed;
    // Each frame moves speed times the slowest edge's pixel, so the edges reach
    // the visible area's after frames / speed frames.
    Display* display = XtDisplay(widget);
    const Window window = XtWindow(widget);
    for (int frame = 0; frame < std::max(1, frames / speed); ++frame) {
        const auto w = static_cast<unsigned>(std::max(0, r - l));
        const auto h = static_cast<unsigned>(std::max(0, b - t));
        XDrawRectangle(display, window, hyper.xorGc, l, t, w, h);
        // Waits until the server has drawn the frame, which makes it visible and sets the pace, as
        // there is no other delay. The second identical xor draw then restores the pixels.
        XSync(display, False);
        XDrawRectangle(display, window, hyper.xorGc, l, t, w, h);
        l += steps[0];
        t += steps[1];
        r += steps[2];
        b += steps[3];
    }
}

// ---- class procedures ---------------------------------------------------------

void initialize(Widget, Widget widget, ArgList, Cardinal*) {
    HyperPart& hyper = partOf(widget);
    // The toolkit cannot realize a widget of size 0, so one made without a size or text starts at
    // 100 by 100.
    if (widget->core.width == 0) widget->core.width = 100;
    if (widget->core.height == 0) widget->core.height = 100;
    // Needed before any text is set or any event arrives, as the other procedures use the state
    // without checking it.
    hyper.state = new HyperState;
    hyper.normalGc = hyper.linkGc = hyper.selectGc = hyper.xorGc = nullptr;
    makeGcs(widget);
    hyper.hand = XCreateFontCursor(XtDisplay(widget), XC_hand2);
}

void destroy(Widget widget) {
    HyperPart& hyper = partOf(widget);
    delete hyper.state;
    hyper.state = nullptr;
    releaseGcs(widget);
    // The cursor was made for this widget alone and is freed here. Fonts and colours come from the
    // resources and are left alone.
    XFreeCursor(XtDisplay(widget), hyper.hand);
    XtRemoveAllCallbacks(widget, const_cast<char*>(kHyperActivateCallback));
}

// Nothing to do: the places of the runs do not depend on the window's size.
void resize(Widget) {}

void expose(Widget widget, XEvent*, Region region) {
    HyperPart& hyper = partOf(widget);
    // The class record asks for visible_interest, so the toolkit keeps this flag up to date; a
    // window that is wholly covered gets a new exposure when it is uncovered.
    if (!widget->core.visible) return;
    for (const Segment& segment : hyper.state->segments) {
        if (segment.text.empty()) continue;
        const int top = segment.baseline() + segment.descent - segment.height;
        if (region != nullptr && XRectInRegion(region, segment.x, top, static_cast<unsigned>(segment.width),
                                               static_cast<unsigned>(segment.height)) == RectangleOut)
            continue;
        drawSegment(widget, segment, gcOf(hyper, segment));
    }
    const Match& match = hyper.state->match;
    // Comes after the runs because drawing text overwrites the inversion. The run holding the
    // match has just been redrawn whole, so this single fill inverts it exactly once.
    if (match.segment >= 0 &&
        (region == nullptr || XRectInRegion(region, match.box.x, match.box.y, match.box.width, match.box.height) !=
                                  RectangleOut))
        XFillRectangle(XtDisplay(widget), XtWindow(widget), hyper.xorGc, match.box.x, match.box.y, match.box.width,
                       match.box.height);
}

Boolean setValues(Widget old, Widget, Widget widget, ArgList, Cardinal*) {
    // The toolkit passes the old widget as a copy of the record, so both share one state, and only
    // resource fields can differ between them.
    const HyperPart& was = partOf(old);
    HyperPart& hyper = partOf(widget);
    const bool changed = old->core.background_pixel != widget->core.background_pixel ||
                         was.selectColor != hyper.selectColor || was.highlightColor != hyper.highlightColor ||
                         was.highlightFont != hyper.highlightFont || was.normalColor != hyper.normalColor ||
                         was.normalFont != hyper.normalFont;
    if (!changed) return False;
    // The old GCs are the old widget's copy of the fields; release them once.
    releaseGcs(old);
    makeGcs(widget);
    for (Segment& segment : hyper.state->segments) measure(hyper, segment);
    // Inside set-values the size is asked for by changing it; the toolkit
    // makes the request to the parent.
    const auto [width, height] = layout(widget);
    widget->core.width = width;
    widget->core.height = height;
    // True makes the toolkit clear and redraw the window, so nothing is drawn here.
    return True;
}

// ---- actions ------------------------------------------------------------------

void selectAction(Widget widget, XEvent* event, String*, Cardinal*) {
    HyperPart& hyper = partOf(widget);
    int x = 0;
    int y = 0;
    if (!pointerOf(event, x, y)) return;
    // A press beside the links stores -1, and the release that follows is then ignored.
    hyper.state->pressed = linkAt(*hyper.state, x, y);
    if (hyper.state->pressed >= 0) drawSegment(widget, hyper.state->segments[hyper.state->pressed], hyper.selectGc);
}

void cursorAction(Widget widget, XEvent* event, String*, Cardinal*) {
    HyperPart& hyper = partOf(widget);
    HyperState& state = *hyper.state;
    int x = 0;
    int y = 0;
    if (!pointerOf(event, x, y)) return;
    const int link = linkAt(state, x, y);
    // The cursor is changed only when the pointer enters or leaves a link, not on each motion
    // event.
    if (link != state.underPointer && XtIsRealized(widget)) {
        if (link >= 0)
            XDefineCursor(XtDisplay(widget), XtWindow(widget), hyper.hand);
        else
            XUndefineCursor(XtDisplay(widget), XtWindow(widget));
    }
    state.underPointer = link;
    // While the button is down, dragging off the link shows it in its normal colour and dragging
    // back shows it pressed again, as a preview of whether a release would activate it.
    if (state.pressed >= 0) {
        const Segment& pressed = state.segments[state.pressed];
        drawSegment(widget, pressed, link == state.pressed ? hyper.selectGc : gcOf(hyper, pressed));
    }
}

void activateAction(Widget widget, XEvent* event, String*, Cardinal*) {
    HyperPart& hyper = partOf(widget);
    HyperState& state = *hyper.state;
    // Taken and cleared first, so that the press is over however this ends. Releasing outside the
    // pressed link cancels it. The index is still valid, because parse resets it when it replaces
    // the runs.
    const int pressed = state.pressed;
    state.pressed = -1;
    int x = 0;
    int y = 0;
    if (pressed < 0 || !pointerOf(event, x, y) || !state.segments[pressed].holds(x, y)) return;
    // A copy: the callback may replace the text and with it the runs.
    const Segment link = state.segments[pressed];
    drawSegment(widget, link, gcOf(hyper, link));
    if (hyper.zoomEffect && XtIsRealized(widget)) zoom(widget, link);
    // The text pointer refers to the local copy and is good only during the callback, which must
    // copy what it wants to keep. Nothing reads the state after the call.
    HyperCallbackStruct call{1, event, link.text.c_str(), static_cast<int>(link.text.size())};
    XtCallCallbackList(widget, hyper.activateCallback, &call);
}

// ---- the class record ---------------------------------------------------------------

XtActionsRec actions[] = {
    {const_cast<char*>("select"), selectAction},
    {const_cast<char*>("activate"), activateAction},
    {const_cast<char*>("cursor"), cursorAction},
};

// The names must match those in the actions table. Motion is bound without regard to buttons, so
// cursor serves both plain moves and drags.
const char kTranslations[] = "<Btn1Down>:select()\n<Btn1Up>: activate()\n<Motion>:cursor()";

// The toolkit adds the offset to the start of the whole widget record, so it is taken from
// HyperRec and not from HyperPart.
#define HYPER_OFFSET(field) static_cast<Cardinal>(offsetof(HyperRec, hyper.field))
// Each size must be that of its field, as the toolkit stores that many bytes at the offset.
// Defaults given as XtRString are converted when a widget is made, while XtRImmediate ones carry
// the value itself in the pointer.
XtResource resources[] = {
    {const_cast<char*>(kHyperHighlightFont), const_cast<char*>(XtCFont), const_cast<char*>(XtRFontStruct),
     sizeof(XFontStruct*), HYPER_OFFSET(highlightFont), const_cast<char*>(XtRString), const_cast<char*>("Fixed")},
    {const_cast<char*>(kHyperNormalFont), const_cast<char*>(XtCFont), const_cast<char*>(XtRFontStruct),
     sizeof(XFontStruct*), HYPER_OFFSET(normalFont), const_cast<char*>(XtRString), const_cast<char*>("Fixed")},
    {const_cast<char*>(kHyperHighlightColor), const_cast<char*>(XtCColor), const_cast<char*>(XtRPixel),
     sizeof(Pixel), HYPER_OFFSET(highlightColor), const_cast<char*>(XtRString), const_cast<char*>("Red")},
    {const_cast<char*>(kHyperSelectColor), const_cast<char*>(XtCColor), const_cast<char*>(XtRPixel), sizeof(Pixel),
     HYPER_OFFSET(selectColor), const_cast<char*>(XtRString), const_cast<char*>("Blue")},
    {const_cast<char*>(kHyperNormalColor), const_cast<char*>(XtCColor), const_cast<char*>(XtRPixel), sizeof(Pixel),
     HYPER_OFFSET(normalColor), const_cast<char*>(XtRString), const_cast<char*>("Black")},
    {const_cast<char*>(kHyperActivateCallback), const_cast<char*>(XtCCallback), const_cast<char*>(XtRCallback),
     sizeof(XtCallbackList), HYPER_OFFSET(activateCallback), const_cast<char*>(XtRCallback), nullptr},
    {const_cast<char*>(kHyperZoomEffect), const_cast<char*>("Zoom"), const_cast<char*>(XtRBoolean), sizeof(Boolean),
     HYPER_OFFSET(zoomEffect), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(True)},
    {const_cast<char*>(kHyperStartHighlight), const_cast<char*>("TagChar"), const_cast<char*>(XtRUnsignedChar),
     sizeof(unsigned char), HYPER_OFFSET(startHighlight), const_cast<char*>(XtRImmediate),
     reinterpret_cast<XtPointer>('{')},
    {const_cast<char*>(kHyperEndHighlight), const_cast<char*>("TagChar"), const_cast<char*>(XtRUnsignedChar),
     sizeof(unsigned char), HYPER_OFFSET(endHighlight), const_cast<char*>(XtRImmediate),
     reinterpret_cast<XtPointer>('}')},
    {const_cast<char*>(kHyperZoomSpeed), const_cast<char*>("ZoomSpeed"), const_cast<char*>(XtRInt), sizeof(int),
     HYPER_OFFSET(zoomSpeed), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(4)},
    {const_cast<char*>(kHyperMargin), const_cast<char*>("Margin"), const_cast<char*>(XtRInt), sizeof(int),
     HYPER_OFFSET(margin), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(10)},
};
#undef HYPER_OFFSET

// The toolkit's class record: one per program by the toolkit's design, filled
// in by the toolkit when the first Hyper widget is made.
HyperClassRec hyperClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xmPrimitiveClassRec),
        /* class_name */ const_cast<char*>("Hyper"),
        /* widget_size */ sizeof(HyperRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressMultiple,
        /* compress_enterleave */ True,
        /* visible_interest */ True,
        /* destroy */ destroy,
        /* resize */ resize,
        /* expose */ expose,
        /* set_values */ setValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ const_cast<char*>(kTranslations),
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* border_highlight */ XmInheritBorderHighlight,
        /* border_unhighlight */ XmInheritBorderUnhighlight,
        /* translations */ XtInheritTranslations,
        /* arm_and_activate */ nullptr,
        /* syn_resources */ nullptr,
        /* num_syn_resources */ 0,
        /* extension */ nullptr,
    },
    {nullptr},
};

// The guard of the public functions: null or a widget of another class makes them do nothing or
// return an empty result. Subclasses of Hyper pass.
bool isHyper(Widget widget) { return widget != nullptr && XtIsSubclass(widget, Hyper_Widget_Class()); }

std::string lowered(std::string text) {
    // tolower is defined only for unsigned char values and EOF, hence the inner cast. The length
    // stays the same, so an offset found in the result also fits the original text.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Scrolls a scrolled window's view so that box is centred in each direction
// in which it is not fully visible.
void scrollIntoView(Widget widget, const XRectangle& box) {
    // Expects the widget inside a clip window inside a Motif scrolled window; with any other
    // nesting it does nothing. The clip window's size is the size of the view.
    Widget clip = XtParent(widget);
    Widget scrolled = clip != nullptr ? XtParent(clip) : nullptr;
    if (scrolled == nullptr || !XmIsScrolledWindow(scrolled)) return;
    Widget bars[2] = {nullptr, nullptr};
    XtVaGetValues(scrolled, XmNhorizontalScrollBar, &bars[0], XmNverticalScrollBar, &bars[1], nullptr);
    const int position[2] = {box.x, box.y};
    const int extent[2] = {box.width, box.height};
    const int view[2] = {clip->core.width, clip->core.height};
    for (int axis = 0; axis < 2; ++axis) {
        if (bars[axis] == nullptr) continue;
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        int slider = 0;
        XtVaGetValues(bars[axis], XmNvalue, &value, XmNminimum, &minimum, XmNmaximum, &maximum, XmNsliderSize,
                      &slider, nullptr);
        if (position[axis] >= value && position[axis] + extent[axis] <= value + view[axis]) continue;
        // A box at 500 of extent 14 in a view of 200 gives 500 + 7 - 100 = 407. With maximum 1000
        // and slider 200 the limit is 800, so a box at 950 gives 800 instead of 857.
        const int centred = std::clamp(position[axis] + extent[axis] / 2 - view[axis] / 2, minimum,
                                       std::max(minimum, maximum - slider));
        // The final True makes the scroll bar call its value-changed callbacks, which is how the
        // view gets to follow.
        XmScrollBarSetValues(bars[axis], centred, slider, 0, 0, True);
    }
}

}  // namespace

WidgetClass Hyper_Widget_Class() { return reinterpret_cast<WidgetClass>(&hyperClassRec); }

Widget Create_Hyper_Widget(Widget parent, const char* name, ArgList args, Cardinal count) {
    // The new widget is not managed yet and has no text; the caller manages it.
    return XtCreateWidget(name, Hyper_Widget_Class(), parent, args, count);
}

void Set_Hyper_Text(Widget widget, const std::string& text) {
    if (!isHyper(widget)) return;
    std::size_t at = 0;
    // The cast to unsigned char keeps a 0xFF byte apart from EOF, which is negative. The text is
    // copied into runs, so the caller's string is not needed afterwards.
    parse(widget, [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; });
}

void Load_Hyper_File(Widget widget, const std::string& path) {
    if (!isHyper(widget)) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const std::string warning = path + ": " + std::strerror(errno);
        // XtAppWarning only reports; the widget keeps the text it had, as parse has not been
        // called.
        XtAppWarning(XtWidgetToApplicationContext(widget), const_cast<char*>(warning.c_str()));
        return;
    }
    std::istreambuf_iterator<char> at(file);
    const std::istreambuf_iterator<char> end;
    parse(widget, [&]() -> int { return at == end ? EOF : static_cast<unsigned char>(*at++); });
}

void Set_Hyper_Tags(Widget widget, char start, char end) {
    if (!isHyper(widget)) return;
    // Takes effect at the next parse, so the tags must be set before the text. Runs already made
    // keep their kind, but Get_Hyper_Text writes the new characters around them.
    partOf(widget).startHighlight = static_cast<unsigned char>(start);
    partOf(widget).endHighlight = static_cast<unsigned char>(end);
}

std::string Get_Hyper_Text(Widget widget, bool withTags) {
    std::string text;
    if (!isHyper(widget)) return text;
    const HyperPart& hyper = partOf(widget);
    // Rebuilds the text from the runs, so it can differ from the input: tabs come back as spaces
    // and empty links are gone.
    for (const Segment& segment : hyper.state->segments) {
        if (segment.kind == HyperSegmentKind::LineEnd) {
            text += '\n';
        } else if (segment.kind == HyperSegmentKind::Link && withTags) {
            text += static_cast<char>(hyper.startHighlight);
            text += segment.text;
            text += static_cast<char>(hyper.endHighlight);
        } else {
            text += segment.text;
        }
    }
    return text;
}

bool Find_In_Hyper(Widget widget, const std::string& pattern, bool ignoreCase, bool fromStart, bool wrap) {
    if (!isHyper(widget) || pattern.empty()) return false;
    HyperPart& hyper = partOf(widget);
    HyperState& state = *hyper.state;
    const int count = static_cast<int>(state.segments.size());
    if (count == 0) return false;
    // Each run is searched by itself, so a pattern that reaches across a tag or a line end is not
    // found. A failed search leaves the last match in place.
    const std::string wanted = ignoreCase ? lowered(pattern) : pattern;
    int first = 0;
    std::size_t from = 0;
    if (!fromStart && state.match.segment >= 0) {
        first = state.match.segment;
        // Goes on behind the last match, so hits never overlap: in "abab" the pattern "ab" is
        // found at 0 and then, from 2, at 2.
        from = state.match.offset + state.match.length;
    } else {
        // The search already covers the whole text from its beginning, so a second pass could find
        // nothing more.
        wrap = false;
    }
    for (int pass = 0; pass < (wrap ? 2 : 1); ++pass) {
        // The second pass runs over all the runs from the first one, so with wrap a sole match is
        // found again.
        for (int i = pass == 0 ? first : 0; i < count; ++i) {
            const Segment& segment = state.segments[i];
            const std::string text = ignoreCase ? lowered(segment.text) : segment.text;
            const std::size_t start = pass == 0 && i == first ? from : 0;
            const std::size_t at = start <= text.size() ? text.find(wanted, start) : std::string::npos;
            if (at == std::string::npos) continue;
            Display* display = XtDisplay(widget);
            const bool realized = XtIsRealized(widget);
            // Only asks for an exposure of the old box. By the time expose handles it the match
            // below is the new one, so the old place is drawn without inversion.
            if (realized && state.match.segment >= 0)
                XClearArea(display, XtWindow(widget), state.match.box.x, state.match.box.y, state.match.box.width,
                           state.match.box.height, True);
            XFontStruct* font = fontOf(hyper, segment.kind);
            state.match.segment = i;
            state.match.offset = at;
            state.match.length = wanted.size();
            // Measured in the original text, since lowered letters can be of other widths. With a
            // font 6 wide, a match at offset 3 in a run at x 10 starts at 28.
            state.match.box.x = static_cast<short>(segment.x + XTextWidth(font, segment.text.data(), static_cast<int>(at)));
            state.match.box.y = static_cast<short>(segment.y + segment.descent);
            state.match.box.width =
                static_cast<unsigned short>(XTextWidth(font, segment.text.data() + at, static_cast<int>(wanted.size())));
            state.match.box.height = static_cast<unsigned short>(segment.height);
            if (realized)
                XClearArea(display, XtWindow(widget), state.match.box.x, state.match.box.y, state.match.box.width,
                           state.match.box.height, True);
            scrollIntoView(widget, state.match.box);
            return true;
        }
    }
    return false;
}

// Returns copies in text order, which stay valid when the widget's text changes. The y given is
// the top of the line box, so the drawn glyphs sit lower by the font's descent.
std::vector<HyperSegmentView> Hyper_Segments(Widget widget) {
    std::vector<HyperSegmentView> views;
    if (!isHyper(widget)) return views;
    for (const Segment& segment : partOf(widget).state->segments)
        views.push_back({segment.kind, segment.text, segment.x, segment.y, segment.width, segment.height});
    return views;
}

}  // namespace zarn::xgui
