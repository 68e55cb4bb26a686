// The graph window over the Athena Tree widget: every planned node becomes a
// frame with its markers and label under the node it hangs from, the line
// into it drawn with the graphics context of its width; a press on a label
// pops up the node's figures or its actions.
#include "xgui/browse/call_graph_window.h"

#include <X11/Xaw/Tree.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/SeparatoG.h>

#include <algorithm>
#include <vector>

#include "flow/lpf/nodes.h"
#include "xgui/browse/browse.h"
#include "xgui/help/context_help.h"
#include "xgui/help/help_viewer.h"
#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {

// The nodes of one tree widget and what their labels' handlers are given.
struct GraphNodeRef {
    Application* app = nullptr;
    // Points into the nodes of the GraphTree that also holds this record, so it lives exactly as
    // long as that tree's records do.
    const GraphNode* node = nullptr;
};
// Allocated on the heap and owned by GraphWindow::trees, so its address stays put while Xt
// callbacks hold it as client data. It is freed by forgetTree, when the tree widget is destroyed.
struct GraphTree {
    Application* app = nullptr;
    Widget widget = nullptr;
    // Filled before the first node widget is made and left alone after that: refs point at these
    // elements and the label handlers point at refs, so growing either vector later would leave
    // dangling pointers in Xt.
    std::vector<GraphNode> nodes;
    std::vector<GraphNodeRef> refs;  // refs[i] for nodes[i]
};

// The browse hooks start out as the real browser windows. They must not be emptied: browseNode
// calls them without a test, and calling an empty std::function throws.
GraphWindow::GraphWindow()
    : browseModule(Browse_Module), browseLevel(Browse_Level), browseStatement(Browse_Statement) {}
// Defined here and not in the header because the list of unique_ptr<GraphTree> needs the complete
// GraphTree to destroy its elements.
GraphWindow::~GraphWindow() = default;

namespace {

GraphWindow& graphOf(Application& app) { return app.browse->graph; }

// The caller owns the returned compound string and must release it with XmStringFree. The cast is
// there for Motif's non-const parameter; the characters are copied.
XmString text(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

void setLabel(Widget w, const std::string& s) {
    XmString string = text(s);
    XtVaSetValues(w, XmNlabelString, string, nullptr);
    // The label widget keeps its own copy of the compound string, so this one can go as soon as
    // the resource is set.
    XmStringFree(string);
}

// --- Colours, lines and markers ------------------------------------------------

// A colour of the form's colormap; message 25 and the fallback when the
// colormap has no room.
Pixel allocate(Application& app, Widget form, unsigned short red, unsigned short green, unsigned short blue,
               const char* name, const char* fallbackName, Pixel fallback) {
    Colormap colormap = 0;
    XtVaGetValues(form, XmNcolormap, &colormap, nullptr);
    XColor colour{};
    colour.red = red;
    colour.green = green;
    colour.blue = blue;
    colour.flags = DoRed | DoGreen | DoBlue;
    // XAllocColor returns zero on failure; on success it has put the pixel of the nearest colour
    // the display can show into the structure.
    if (XAllocColor(XtDisplay(form), colormap, &colour) != 0) return colour.pixel;
    (void)Show_Message(app, Msg::ColorFailed, name, fallbackName);
    return fallback;
}

// The caller owns the context and frees it with XFreeGC. It is made on the root window, so it
// suits windows of the same screen and depth. XCreateGC reads just the fields named in the mask: a
// new field set in values needs its mask bit too.
GC lineContext(Display* display, Screen* screen, Pixel foreground, int width) {
    XGCValues values{};
    values.foreground = foreground;
    values.background = WhitePixelOfScreen(screen);
    values.line_width = width;
    values.cap_style = CapRound;
    return XCreateGC(display, RootWindowOfScreen(screen), GCForeground | GCBackground | GCLineWidth | GCCapStyle,
                     &values);
}

// Five rows of five pixels, the lowest bit of a row's byte at the left.
constexpr char kBall[] = {0x0e, 0x1d, 0x1f, 0x1f, 0x0e};
constexpr char kLeftArrow[] = {0x04, 0x06, 0x1f, 0x06, 0x04};
constexpr char kRightArrow[] = {0x04, 0x0c, 0x1f, 0x0c, 0x04};

// The rows must supply five bytes, one for each row of the 5 by 5 image. The pixmap gets the
// screen's default depth, as a label's pixmap must match the depth of its window, and the caller
// frees it with XFreePixmap.
Pixmap marker(Widget form, const char* rows, Pixel foreground, Pixel background) {
    Screen* screen = XtScreen(form);
    return XCreatePixmapFromBitmapData(XtDisplay(form), RootWindowOfScreen(screen), const_cast<char*>(rows), 5, 5,
                                       foreground, background, static_cast<unsigned>(DefaultDepthOfScreen(screen)));
}

// Needs g.form to exist, since the colormap and the background are read from it, and must run
// before the first Add_Node, which takes its contexts and pixmaps from g.
void makeContextsAndMarkers(Application& app, GraphWindow& g) {
    Display* display = XtDisplay(g.form);
    Screen* screen = XtScreen(g.form);
    // Index i gets a line i + 1 pixels wide: edge 0 is one pixel, edge 4 is five.
    for (int i = 0; i < kEdgeContexts; ++i)
        g.edges[static_cast<std::size_t>(i)] = lineContext(display, screen, BlackPixelOfScreen(screen), i + 1);
    const Pixel green = allocate(app, g.form, 0, 65535, 0, "green", "white", WhitePixelOfScreen(screen));
    // The green line is as wide as the widest black one, so it differs from that one by colour
    // alone.
    g.edges[kGreenEdge] = lineContext(display, screen, green, kEdgeContexts);
    const Pixel blue = allocate(app, g.form, 0, 0, 65535, "blue", "black", BlackPixelOfScreen(screen));
    const Pixel red = allocate(app, g.form, 65535, 0, 0, "red", "black", BlackPixelOfScreen(screen));
    // The pixels a marker leaves clear are painted in the form's background. The colour is fixed
    // into the pixmaps here, so a later change of the form's background does not reach them.
    Pixel background = 0;
    XtVaGetValues(g.form, XmNbackground, &background, nullptr);
    g.redBall = marker(g.form, kBall, red, background);
    g.blueBall = marker(g.form, kBall, blue, background);
    g.redLeft = marker(g.form, kLeftArrow, red, background);
    g.blueLeft = marker(g.form, kLeftArrow, blue, background);
    g.redRight = marker(g.form, kRightArrow, red, background);
    g.blueRight = marker(g.form, kRightArrow, blue, background);
}

// The window lives as long as the display, but should it go, its server
// resources go with it.
void freeContextsAndMarkers(Widget shell, XtPointer clientData, XtPointer) {
    auto& g = *static_cast<GraphWindow*>(clientData);
    Display* display = XtDisplay(shell);
    // Handles are tested before they are freed and zeroed afterwards, so contexts that were never
    // made are skipped and none is freed twice.
    for (GC& gc : g.edges) {
        if (gc != nullptr) XFreeGC(display, gc);
        gc = nullptr;
    }
    for (Pixmap* p : {&g.redBall, &g.blueBall, &g.redLeft, &g.blueLeft, &g.redRight, &g.blueRight}) {
        if (*p != 0) XFreePixmap(display, *p);
        *p = 0;
    }
    // With the shell null, Build_Graph and Show_Graph_Warning do nothing, and the next
    // Open_Graph_Window makes the window again from the start.
    g.shell = g.form = g.typeLabel = g.scrolled = g.tree = g.warningDialog = nullptr;
    g.up = false;
}

// --- Nodes -------------------------------------------------------------------

const char* frameName(GraphNodeKind kind) {
    // These are widget names, the handle by which X resources can style the frames of the three
    // kinds differently; renaming one detaches the resources written for it.
    return kind == GraphNodeKind::Module ? "module" : kind == GraphNodeKind::Level ? "level" : "statement";
}
const char* labelName(GraphNodeKind kind) {
    return kind == GraphNodeKind::Module ? "mlabel" : kind == GraphNodeKind::Level ? "llabel" : "ilabel";
}

// Attached at the top only; the caller adds the left or right attachment that places the marker in
// its row. The zero margins let the small pixmaps sit close together.
Widget markerLabel(Widget form, const char* name, Pixmap pixmap) {
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pixmap,
                                   XmNmarginWidth, 0, XmNmarginHeight, 0, XmNtopAttachment, XmATTACH_FORM, nullptr);
}

// Declared ahead because Add_Node registers it, while its definition needs the menu functions
// further down.
void nodePressed(Widget label, XtPointer clientData, XEvent* event, Boolean*);

// One node: a frame in the tree holding a form "rc" with the marker row and
// the label under it.
Widget Add_Node(GraphWindow& g, GraphNodeRef& ref, Widget parent) {
    const GraphNode& node = *ref.node;
    // At most three entries are used: the tree parent, the line's context and the shadow type.
    Arg args[4];
    Cardinal n = 0;
    // A node without a parent gets no XtNtreeParent. The Tree widget then hangs it under its own
    // invisible root, which lets several module trees stand in one widget.
    if (parent != nullptr) {
        XtSetArg(args[n], XtNtreeParent, parent);
        ++n;
        // The clamp keeps a planned edge inside the array: -1 becomes 0, the thinnest line, and
        // anything above kGreenEdge becomes the green one.
        XtSetArg(args[n], XtNtreeGC, g.edges[static_cast<std::size_t>(std::clamp(node.edge, 0, kGreenEdge))]);
        ++n;
    }
    // A statement's frame is given no shadow type here, so it keeps the widget's default or what
    // the resources say.
    if (node.kind == GraphNodeKind::Module) {
        XtSetArg(args[n], XmNshadowType, XmSHADOW_OUT);
        ++n;
    } else if (node.kind == GraphNodeKind::Level) {
        XtSetArg(args[n], XmNshadowType, XmSHADOW_ETCHED_OUT);
        ++n;
    }
    Widget frame = XtCreateManagedWidget(frameName(node.kind), xmFrameWidgetClass, g.tree, args, n);
    Widget form = XtVaCreateManagedWidget("rc", xmFormWidgetClass, frame, nullptr);

    // The marker placed most recently, which the next ball is attached to and the label is finally
    // hung under; null while the row is empty.
    Widget last = nullptr;
    if (node.leftArrow != MarkerColour::Absent) {
        last = markerLabel(form, "leftArrow", node.leftArrow == MarkerColour::Red ? g.redLeft : g.blueLeft);
        XtVaSetValues(last, XmNleftAttachment, XmATTACH_FORM, nullptr);
    }
    // Add_Efficiency_Markers: each ball to the right of the marker before it.
    const Pixmap ball = node.ballColour == MarkerColour::Blue ? g.blueBall : g.redBall;
    // With a left arrow and two balls, the first ball is attached to the arrow and the second to
    // the first ball. Without an arrow the first ball starts at the form's edge, and a count of
    // zero or less adds nothing.
    for (int i = 0; i < node.balls; ++i) {
        Widget b = markerLabel(form, "ball", ball);
        if (last != nullptr) XtVaSetValues(b, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, last, nullptr);
        else XtVaSetValues(b, XmNleftAttachment, XmATTACH_FORM, nullptr);
        last = b;
    }
    if (node.rightArrow != MarkerColour::Absent) {
        last = markerLabel(form, "rightArrow", node.rightArrow == MarkerColour::Red ? g.redRight : g.blueRight);
        // Attached to the right edge and not to the last ball, so the arrow stays at the far end
        // however wide the label makes the form.
        XtVaSetValues(last, XmNrightAttachment, XmATTACH_FORM, nullptr);
    }
    XmString string = text(node.label);
    Widget label = XtVaCreateManagedWidget(labelName(node.kind), xmLabelWidgetClass, form, XmNlabelString, string,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(string);
    // Any marker of the row would serve as the upper neighbour, as they share the top edge and the
    // pixmap height. Without markers the label moves up to the top of the form.
    if (last != nullptr) XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, last, nullptr);
    else XtVaSetValues(label, XmNtopAttachment, XmATTACH_FORM, nullptr);
    // A plain label has no activate callback, so presses come through an event handler. The
    // address of ref is kept by Xt, which is why ref must be the element stored in GraphTree::refs
    // and not a copy.
    XtAddEventHandler(label, ButtonPressMask, False, nodePressed, &ref);
    return frame;
}

// Destroy callback of a tree widget. When the destruction was put off, Build_Graph has already
// stored the new tree in g.tree, so that pointer is cleared only if it still names the tree that
// is going.
void forgetTree(Widget, XtPointer clientData, XtPointer) {
    auto* tree = static_cast<GraphTree*>(clientData);
    GraphWindow& g = graphOf(*tree->app);
    if (g.tree == tree->widget) g.tree = nullptr;
    // This frees the GraphTree that clientData points to, so it has to come last: tree must not be
    // used after it.
    g.trees.remove_if([tree](const std::unique_ptr<GraphTree>& t) { return t.get() == tree; });
}

// --- Node menus ----------------------------------------------------------------

// A menu's shell is destroyed once the toolkit has finished popping it
// down: the pop-down may come from inside the unmanaging of the menu itself,
// which must not see its widgets go.
void destroyMenuLater(XtPointer clientData, XtIntervalId*) {
    GraphWindow& g = graphOf(*static_cast<Application*>(clientData));
    // The timeout has fired and its id is spent; cleared here, it cannot be passed to
    // XtRemoveTimeOut by the next popupMenu.
    g.menuDisposal = 0;
    // The shell may be gone by now if its tree was destroyed between the pop-down and this call;
    // menuDestroyed has then set the pointer to null.
    if (g.menuShell != nullptr) XtDestroyWidget(g.menuShell);
}

void menuPoppedDown(Widget shell, XtPointer clientData, XtPointer) {
    auto& app = *static_cast<Application*>(clientData);
    GraphWindow& g = graphOf(app);
    // Ignores a shell that has since been replaced by a newer menu, and a second pop-down while a
    // disposal is already waiting.
    if (g.menuShell != shell || g.menuDisposal != 0) return;
    g.menuDisposal = XtAppAddTimeOut(app.appContext, 0, destroyMenuLater, &app);
}

// A menu that goes with its tree is not destroyed again.
void menuDestroyed(Widget shell, XtPointer clientData, XtPointer) {
    GraphWindow& g = graphOf(*static_cast<Application*>(clientData));
    // An old menu's destruction can finish after popupMenu has stored the new shell, because Xt
    // puts it off until the current event has been dispatched. The comparison keeps the new
    // pointer from being wiped.
    if (g.menuShell == shell) g.menuShell = nullptr;
}

// Replaces the previous node menu, so at most one is on record. The new menu comes back empty and
// unmanaged: the caller adds its items and then manages it, which posts it at the position taken
// from the event.
Widget popupMenu(Application& app, Widget label, const char* name, XEvent* event) {
    GraphWindow& g = graphOf(app);
    // destroyMenuLater destroys whatever g.menuShell names when it runs. A disposal left waiting
    // from the previous menu would therefore take the new one down.
    if (g.menuDisposal != 0) XtRemoveTimeOut(g.menuDisposal);
    g.menuDisposal = 0;
    if (g.menuShell != nullptr) XtDestroyWidget(g.menuShell);
    Widget menu = XmCreatePopupMenu(label, const_cast<char*>(name), nullptr, 0);
    XmMenuPosition(menu, &event->xbutton);
    // XmCreatePopupMenu returns the row-column; the shell around it is its parent, and that is
    // what pops down and has to be destroyed.
    g.menuShell = XtParent(menu);
    XtAddCallback(g.menuShell, XmNpopdownCallback, menuPoppedDown, &app);
    XtAddCallback(g.menuShell, XtNdestroyCallback, menuDestroyed, &app);
    return menu;
}

// The figures are worked out from the loaded model at each press and shown as label gadgets in a
// menu, so there is nothing in it to activate.
void showFigures(Widget label, GraphNodeRef& ref, XEvent* event) {
    const GraphFigures figures = Graph_Node_Figures(*ref.app->browse->model, *ref.node);
    Widget menu = popupMenu(*ref.app, label, "info", event);
    // Heading and figure lines share the widget name "title", so one resource entry styles them
    // all.
    auto title = [menu](const std::string& line) {
        XmString string = text(line);
        XtVaCreateManagedWidget("title", xmLabelGadgetClass, menu, XmNlabelString, string, XmNalignment,
                                XmALIGNMENT_BEGINNING, nullptr);
        XmStringFree(string);
    };
    title(figures.title);
    XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, menu, nullptr);
    for (const std::string& line : figures.lines) title(line);
    XtManageChild(menu);
}

// The three node actions get the label's GraphNodeRef as client data. The menu is a descendant of
// that label, so it goes with the tree that owns the record.
void viewNode(Widget, XtPointer clientData, XtPointer) {
    auto& ref = *static_cast<GraphNodeRef*>(clientData);
    Show_Item(*ref.app, ref.node->item);
}

void editNode(Widget, XtPointer clientData, XtPointer) {
    auto& ref = *static_cast<GraphNodeRef*>(clientData);
    Edit_Item(*ref.app, ref.node->item);
}

// The kind decides which type the item is cast to, with no check at run time. A node planned with
// a kind that does not match its item would hand a browser a pointer of the wrong type.
void browseNode(Widget, XtPointer clientData, XtPointer) {
    auto& ref = *static_cast<GraphNodeRef*>(clientData);
    Application& app = *ref.app;
    GraphWindow& g = graphOf(app);
    Obj* item = ref.node->item;
    switch (ref.node->kind) {
        case GraphNodeKind::Module:
            g.browseModule(app, static_cast<Mod*>(item));
            return;
        case GraphNodeKind::Level:
            g.browseLevel(app, static_cast<Lev*>(item));
            return;
        case GraphNodeKind::Statement:
            g.browseStatement(app, static_cast<Ins*>(item));
            return;
    }
}

// For int resources only: XtVaGetValues writes as many bytes as the resource has, so a Position or
// Dimension would fill just part of value.
int scrollValue(Widget bar, const char* resource) {
    int value = 0;
    XtVaGetValues(bar, resource, &value, nullptr);
    return value;
}

// Scrolls so that the called module's own tree is in the middle of the
// window; a module whose tree was filtered out has none to go to.
void goToModuleTree(Widget, XtPointer clientData, XtPointer) {
    auto& ref = *static_cast<GraphNodeRef*>(clientData);
    Application& app = *ref.app;
    GraphWindow& g = graphOf(app);
    Widget vertical = nullptr;
    Widget horizontal = nullptr;
    XtVaGetValues(g.scrolled, XmNverticalScrollBar, &vertical, XmNhorizontalScrollBar, &horizontal, nullptr);
    // The scrolled window manages the bar only when the tree is taller than the view. Without it
    // the whole height is visible and there is nothing to scroll.
    if (vertical == nullptr || !XtIsManaged(vertical)) return;
    // The name has to equal the label of the module's root node, since addNodes enters the roots
    // under their labels.
    const std::string name = DynMod_name(*app.browse->model, static_cast<Mod*>(ref.node->item));
    Widget* root = g.roots.Find_Hash_Entry(name);
    if (root == nullptr) return;
    // Back to the left end first. Zero for the slider size and the increments leaves them as they
    // are, and True runs the bar's callbacks, through which the scrolled window moves the tree.
    if (horizontal != nullptr && XtIsManaged(horizontal))
        XmScrollBarSetValues(horizontal, scrollValue(horizontal, XmNminimum), 0, 0, 0,
                             True);
    // The variables must have exactly the types of the resources, as Xt writes through the
    // pointers by size; they are widened to int for the arithmetic below.
    Position y = 0;
    Dimension h = 0;
    XtVaGetValues(*root, XmNy, &y, XmNheight, &h, nullptr);
    const int top = y;
    const int height = h;
    const int slider = scrollValue(vertical, XmNsliderSize);
    const int maximum = scrollValue(vertical, XmNmaximum);
    const int minimum = scrollValue(vertical, XmNminimum);
    int value = 0;
    // Take a maximum of 1000, a slider of 200 and a root 40 high. At top 50 the view stays at 0.
    // At top 500 it goes to 500 - 80 = 420 and shows 420 to 620, with the root's middle, 520, in
    // the centre. At top 900 the sum 1040 passes the maximum, so the view stops at 1000 - 200 =
    // 800.
    if (top - slider / 2 <= 0) value = 0;
    else if (top + slider / 2 + height < maximum) value = top - (slider - height) / 2;
    else value = maximum - slider;
    // The scroll bar refuses a value outside its range with a warning.
    value = std::clamp(value, minimum, std::max(minimum, maximum - slider));
    XmScrollBarSetValues(vertical, value, 0, 0, 0, True);
}

// Builds the menu of button 3. The items carry the address of the stored ref, not of anything
// local, because they are activated long after this function has returned.
void showActions(Widget label, GraphNodeRef& ref, XEvent* event) {
    Widget menu = popupMenu(*ref.app, label, "popup", event);
    auto item = [menu, &ref](const char* name, XtCallbackProc action) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, menu, nullptr);
        XtAddCallback(button, XmNactivateCallback, action, &ref);
    };
    item("view", viewNode);
    item("edit", editNode);
    item("browse", browseNode);
    // goToModuleTree casts the item to a module, so its entry is offered only where the node
    // stands for a called module.
    if (ref.node->calledModule()) {
        XtVaCreateManagedWidget("separator", xmSeparatorGadgetClass, menu, nullptr);
        item("goto", goToModuleTree);
    }
    XtManageChild(menu);
}

void nodePressed(Widget label, XtPointer clientData, XEvent* event, Boolean*) {
    auto& ref = *static_cast<GraphNodeRef*>(clientData);
    // The tree can still be on screen when no model is loaded; showFigures and goToModuleTree
    // dereference the model, so such a press is dropped here. Buttons other than 1 and 3 do
    // nothing.
    if (event->type != ButtonPress || ref.app->browse->model == nullptr) return;
    if (event->xbutton.button == Button1) showFigures(label, ref, event);
    else if (event->xbutton.button == Button3) showActions(label, ref, event);
}

// --- The window ----------------------------------------------------------------

void graphPoppedDown(Widget shell, XtPointer clientData, XtPointer) {
    auto& app = *static_cast<Application*>(clientData);
    graphOf(app).up = false;
    Unregister_Window(app, shell);
}

void graphPoppedUp(Widget, XtPointer clientData, XtPointer) { graphOf(*static_cast<Application*>(clientData)).up = true; }

// The tree widget is only as large as its nodes, and the scrolled window
// shows its own grey around a smaller tree: the canvas ended mid-window.
// The view behind the tree takes the tree's background, so the canvas fills
// the window at every size (the scrolled window fills the form by its
// attachments, and the server paints the view's new parts as it grows);
// the tree has no border, which drew a line down the middle of the canvas.
// Stretching the tree itself to the view made the automatic scroll bars
// come and go without end.
void paintViewAsCanvas(GraphWindow& g) {
    Widget clip = nullptr;
    XtVaGetValues(g.scrolled, XmNclipWindow, &clip, nullptr);
    if (clip == nullptr || g.tree == nullptr) return;
    Pixel canvas = 0;
    XtVaGetValues(g.tree, XtNbackground, &canvas, nullptr);
    XtVaSetValues(clip, XmNbackground, canvas, nullptr);
}

// The menu is returned unmanaged and must stay so: its cascade button posts it through
// XmNsubMenuId. The optional cascade is for the caller that has to name the button afterwards, as
// the help menu does.
Widget pulldown(Widget menuBar, const char* cascadeName, const char* pulldownName, Widget* cascade = nullptr) {
    Widget menu = XmCreatePulldownMenu(menuBar, const_cast<char*>(pulldownName), nullptr, 0);
    Widget c = XtVaCreateManagedWidget(cascadeName, xmCascadeButtonWidgetClass, menuBar, XmNsubMenuId, menu, nullptr);
    if (cascade != nullptr) *cascade = c;
    return menu;
}

// The action is handed its own button, which context help needs to know where it was called from.
// The callback owns the moved-in function, so the caller's lambda may be a temporary.
void menuItem(Application& app, Widget menu, const char* name, std::function<void(Widget)> action) {
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, menu, nullptr);
    Add_Action(app, button, XmNactivateCallback, [button, action = std::move(action)](XtPointer) { action(button); });
}

// Makes everything except the tree, without showing it. The order matters: the form comes before
// the contexts that read its colours, and the menu bar and the bottom row before the widgets
// attached to them.
void Create_Graph_Window(Application& app) {
    GraphWindow& g = graphOf(app);
    g.shell = XtVaCreatePopupShell("graphShell", topLevelShellWidgetClass, app.topLevel, XmNdeleteResponse, XmUNMAP,
                                   nullptr);
    XtAddCallback(g.shell, XtNpopdownCallback, graphPoppedDown, &app);
    XtAddCallback(g.shell, XtNpopupCallback, graphPoppedUp, &app);
    XtAddCallback(g.shell, XmNdestroyCallback, freeContextsAndMarkers, &g);
    // Left unmanaged until all its children are in, so the form works out its layout once and not
    // after each child.
    g.form = XtVaCreateWidget("form", xmFormWidgetClass, g.shell, nullptr);
    makeContextsAndMarkers(app, g);

    Widget menuBar = XmCreateMenuBar(g.form, const_cast<char*>("menuBar"), nullptr, 0);
    XtVaSetValues(menuBar, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    Widget file = pulldown(menuBar, "file", "filePullDown");
    menuItem(app, file, "close", [&g](Widget) { XtPopdown(g.shell); });
    Widget helpCascade = nullptr;
    Widget help = pulldown(menuBar, "help", "helpPullDown", &helpCascade);
    XtVaSetValues(menuBar, XmNmenuHelpWidget, helpCascade, nullptr);
    menuItem(app, help, "context", [&app](Widget button) { Context_Help(app, button); });
    menuItem(app, help, "help", [&app](Widget) { Help_Callback(app, "Graph Window"); });
    XtManageChild(menuBar);

    // The filter buttons along the bottom.
    Widget row = XtVaCreateManagedWidget("rowcol", xmRowColumnWidgetClass, g.form, XmNorientation, XmHORIZONTAL,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                         XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, row, XmNshadowThickness, 3, nullptr);
    Widget buttons = XtVaCreateManagedWidget("rc", xmRowColumnWidgetClass, frame, XmNorientation, XmHORIZONTAL,
                                             nullptr);
    Widget filterLabel = XtVaCreateManagedWidget("filtrLabel", xmLabelWidgetClass, buttons, nullptr);
    auto filterButton = [&app, buttons](const char* name, std::function<void(Widget)> open) {
        Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, buttons, nullptr);
        Add_Action(app, button, XmNactivateCallback, [button, open = std::move(open)](XtPointer) { open(button); });
        return button;
    };
    Widget first = filterButton("mfilter", [&app, &g](Widget b) { Open_Module_Filter(app, b, g.filters.modules); });
    filterButton("lfilter", [&app, &g](Widget b) { Open_Level_Filter(app, b, g.filters.levels); });
    filterButton("ifilter", [&app, &g](Widget b) { Open_Statement_Filter(app, b, g.filters.statements); });
    // The caption takes the height of a filter button so that the texts line up, and recomputing
    // is switched off so that a label change cannot shrink it again.
    Dimension buttonHeight = 0;
    XtVaGetValues(first, XmNheight, &buttonHeight, nullptr);
    XtVaSetValues(filterLabel, XmNheight, buttonHeight, XmNrecomputeSize, False, nullptr);
    Widget rowHelp = XtVaCreateManagedWidget("help", xmPushButtonWidgetClass, row, nullptr);
    Add_Action(app, rowHelp, XmNactivateCallback, [&app](XtPointer) { Help_Callback(app, "Graph panel"); });
    XtVaSetValues(row, XmNmenuHelpWidget, rowHelp, nullptr);
    // The filter dialogs call this hook from their OK button, after the edited values are back in
    // the record; that is how a changed filter reaches the tree.
    auto rebuild = [&app] { Build_Graph(app); };
    g.filters.modules.refresh = rebuild;
    g.filters.levels.refresh = rebuild;
    g.filters.statements.refresh = rebuild;

    g.typeLabel = XtVaCreateManagedWidget("typeLabel", xmLabelWidgetClass, g.form, XmNtopAttachment, XmATTACH_WIDGET,
                                          XmNtopWidget, menuBar, XmNleftAttachment, XmATTACH_FORM, nullptr);
    // Fills the rest of the line beside the type label. Its bottom is tied to that label's bottom
    // edge, so both have one lower border and the scrolled window can hang under either.
    Widget graphLabel = XtVaCreateManagedWidget(
        "graphLabel", xmLabelWidgetClass, g.form, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, g.typeLabel,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
        g.typeLabel, nullptr);
    g.scrolled = XtVaCreateManagedWidget("scrolled_w", xmScrolledWindowWidgetClass, g.form, XmNscrollingPolicy,
                                         XmAUTOMATIC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, graphLabel,
                                         XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, row,
                                         XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(g.form);
}

// Every planned node as a widget, parents before their children.
void addNodes(GraphWindow& g, GraphTree& tree) {
    // Frames by node index, so a child can look up its parent's. With parents -1, 0, 1 the first
    // node is a root, the second hangs from frames[0] and the third from frames[1]. A parent index
    // must be smaller than the child's own, or the entry is still null and the child would be laid
    // out as a root.
    std::vector<Widget> frames(tree.nodes.size(), nullptr);
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const GraphNode& node = tree.nodes[i];
        Widget parent = node.parent >= 0 ? frames[static_cast<std::size_t>(node.parent)] : nullptr;
        frames[i] = Add_Node(g, tree.refs[i], parent);
        // Remembered for goToModuleTree, which scrolls to this frame.
        if (node.parent < 0) g.roots.Put_Hash_Entry(node.label, frames[i]);
    }
}

}  // namespace

void Build_Graph(Application& app) {
    GraphWindow& g = graphOf(app);
    if (g.shell == nullptr) return;
    Set_Busy_Cursor(app, true);
    // Called from a filter's OK button this runs inside a callback, and Xt then keeps the old
    // widgets until that callback ends. Their records stay in g.trees meanwhile.
    if (g.tree != nullptr) XtDestroyWidget(g.tree);
    auto tree = std::make_unique<GraphTree>();
    tree->app = &app;
    // g.tree must be set before addNodes, as Add_Node creates its frames in it. The tree stays
    // unmanaged while it is filled, which spares a new layout for each node.
    tree->widget = g.tree = XtVaCreateWidget("tree", treeWidgetClass, g.scrolled, XtNborderWidth, 0, nullptr);
    XtAddCallback(g.tree, XtNdestroyCallback, forgetTree, tree.get());
    // The old entries point at frames of the tree just given up. With no program loaded the table
    // simply stays empty.
    g.roots = HashTab<Widget>(31);
    const char* type = "Empty";
    if (Model* model = app.browse->model.get()) {
        type = DynProg_isDraft(*model) ? "All par" : "Normal";
        tree->nodes = Plan_Graph(*model, g.filters);
        // Sized in one step before any address is taken; adding the refs one by one while widgets
        // are made could move them under the handlers.
        tree->refs.resize(tree->nodes.size());
        for (std::size_t i = 0; i < tree->nodes.size(); ++i) tree->refs[i] = GraphNodeRef{&app, &tree->nodes[i]};
        addNodes(g, *tree);
    }
    setLabel(g.typeLabel, type);
    // Moving the unique_ptr leaves the GraphTree where it is, so the pointer given to forgetTree
    // and those held by the labels remain good.
    g.trees.push_back(std::move(tree));
    XtManageChild(g.tree);
    paintViewAsCanvas(g);
    Set_Busy_Cursor(app, false);
}

// Changes the filters but draws nothing: the caller rebuilds the tree. Without a program, filters
// and pending warning are left as they were.
void Choose_Graph_Threshold(Application& app) {
    Model* model = app.browse->model.get();
    if (model == nullptr) return;
    Set_Busy_Cursor(app, true);
    GraphWindow& g = graphOf(app);
    const GraphThreshold found = Graph_Threshold(*model);
    Apply_Graph_Threshold(g.filters, found);
    // A threshold of zero means the search raised nothing, so there is nothing to warn of.
    if (found.threshold > 0) g.pendingWarning = Graph_Warning_Text(found.threshold);
    Set_Busy_Cursor(app, false);
}

void Show_Graph_Warning(Application& app) {
    GraphWindow& g = graphOf(app);
    // Without a window the text stays pending, and Open_Graph_Window shows it later.
    if (!g.pendingWarning || g.shell == nullptr) return;
    // Made at the first warning and reused; later ones change just the message.
    if (g.warningDialog == nullptr) {
        Arg args[2];
        XtSetArg(args[0], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL);
        XtSetArg(args[1], XmNdeleteResponse, XmUNMAP);
        g.warningDialog = XmCreateInformationDialog(g.shell, const_cast<char*>("Warning"), args, 2);
        XtUnmanageChild(XmMessageBoxGetChild(g.warningDialog, XmDIALOG_CANCEL_BUTTON));
        XtAddCallback(g.warningDialog, XmNhelpCallback, Widget_Help_Callback, &app);
    }
    // Unlike the one-line labels, this call turns newlines in the text into line breaks.
    XmString message = XmStringCreateLtoR(const_cast<char*>(g.pendingWarning->c_str()),
                                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XtVaSetValues(g.warningDialog, XmNmessageString, message, nullptr);
    XmStringFree(message);
    XtManageChild(g.warningDialog);
    // Cleared once the dialog is up, so one search warns once. The message was built from this
    // string, so it cannot be cleared any earlier.
    g.pendingWarning.reset();
}

void Open_Graph_Window(Application& app) {
    GraphWindow& g = graphOf(app);
    // The tree is built here only for a new window. Later openings find it current, because
    // Build_Graph also redraws a window that is closed.
    if (g.shell == nullptr) {
        Create_Graph_Window(app);
        Build_Graph(app);
    }
    XtPopup(g.shell, XtGrabNone);
    Register_Window(app, g.shell);
    Show_Graph_Warning(app);
}

void Refresh_Graph(Application& app) {
    // The search comes first, because Build_Graph plans the nodes with the filters it may have
    // raised.
    Choose_Graph_Threshold(app);
    Build_Graph(app);
    // Only while the window is up: a window closed once stays realized, and
    // a modal warning from it would stop the user at every later load.
    if (graphOf(app).up) Show_Graph_Warning(app);
}

// Sets the filter records without redrawing; a tree already built shows the new values at its next
// Build_Graph. The section names must match those in Write_Graph_Settings.
void Read_Graph_Settings(Application& app, const std::string& path) {
    Flush_Display(app);
    GraphWindow& g = graphOf(app);
    Read_Module_Filter(app.ini, path, "GraphModules", g.filters.modules);
    Read_Level_Filter(app.ini, path, "GraphLevels", g.filters.levels);
    Read_Statement_Filter(app.ini, path, "GraphStatements", g.filters.statements);
}

void Write_Graph_Settings(Application& app, const std::string& path) {
    GraphWindow& g = graphOf(app);
    Write_Module_Filter(app.ini, path, "GraphModules", g.filters.modules);
    Write_Level_Filter(app.ini, path, "GraphLevels", g.filters.levels);
    Write_Statement_Filter(app.ini, path, "GraphStatements", g.filters.statements);
}

}  // namespace zarn::xgui
