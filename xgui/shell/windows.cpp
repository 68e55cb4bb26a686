// Window registry, busy cursor and display flush.
#include "xgui/shell/windows.h"

#include <X11/cursorfont.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

void unregisterOnDestroy(Widget shell, XtPointer clientData, XtPointer) {
    Unregister_Window(*static_cast<Application*>(clientData), shell);
}

}  // namespace

std::size_t Register_Window(Application& app, Widget shell) {
    const Window window = XtWindow(shell);
    auto& list = app.windows.windows;
    if (window != 0 && std::find(list.begin(), list.end(), window) == list.end()) {
        list.push_back(window);
        XtAddCallback(shell, XtNdestroyCallback, unregisterOnDestroy, &app);
    }
    return list.size();
}

void Unregister_Window(Application& app, Widget shell) {
    auto& list = app.windows.windows;
    const Window window = XtWindow(shell);
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

void Set_Watch_Cursor(Application& app, bool on) {
    WindowRegistry& registry = app.windows;
    registry.busy += on ? 1 : -1;
    if (on ? registry.busy > 1 : registry.busy >= 1) return;
    Display* display = XtDisplay(app.topLevel);
    if (on) {
        if (registry.watch == 0) registry.watch = XCreateFontCursor(display, XC_watch);
        for (Window window : registry.windows) XDefineCursor(display, window, registry.watch);
    } else {
        for (Window window : registry.windows) XUndefineCursor(display, window);
    }
    XFlush(display);
}

void Set_Busy_Cursor(Application& app, bool on) {
    Set_Watch_Cursor(app, on);
    if (on || app.windows.busy >= 1) return;
    Display* display = XtDisplay(app.topLevel);
    // READY only when nothing runs: the pipeline loads the model while
    // zarn.mak still works, and the status line keeps that stage's name.
    if (Count_Processes(app) == 0) Show_Ready(app, false);
    // Clicks and keys given while the program was busy must not act now.
    XSync(display, False);
    XEvent event;
    const long mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    while (XCheckMaskEvent(display, mask, &event)) {
    }
}

void Flush_Display(Application& app) {
    XFlush(XtDisplay(app.topLevel));
    XmUpdateDisplay(app.topLevel);
}

}  // namespace zarn::xgui
