// The wait of a daemon call: the call runs on a worker thread, which does
// socket work only, while this thread, the one that talks to X, keeps the
// windows drawn and refuses whatever could start a second call or change
// the run under the waiting one.
#include <X11/Xlib.h>
#include <Xm/AtomMgr.h>
#include <Xm/Xm.h>
#include <poll.h>

#include <utility>

#include "xgui/shell/application.h"
#include "xgui/shell/standins.h"
#include "zivid/rnexec/background_call.h"

namespace zarn::xgui {
namespace {

bool isUserInput(int type) {
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify;
}

bool isCloseRequest(Display* display, const XEvent& event) {
    if (event.type != ClientMessage || event.xclient.format != 32) return false;
    const Atom protocols = XmInternAtom(display, const_cast<char*>("WM_PROTOCOLS"), True);
    const Atom deleteWindow = XmInternAtom(display, const_cast<char*>("WM_DELETE_WINDOW"), True);
    return protocols != None && event.xclient.message_type == protocols &&
           static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}

// Whether the toolkit gets the event while a call waits: all that draws,
// places and maps the windows does. Of the user's keys and clicks only a
// click on the start/stop button does, whose Stop is remembered; of the
// window manager's close requests only the main window's, whose Quit is
// remembered. Another window's close is refused like a click in it: an
// editor that asked whether to save would take input in its question.
bool letThrough(Application& app, const XEvent& event) {
    if (isUserInput(event.type)) {
        const Widget button = app.stages.work.startButton;
        return (event.type == ButtonPress || event.type == ButtonRelease) && button != nullptr &&
               XtIsRealized(button) && event.xbutton.window == XtWindow(button);
    }
    if (isCloseRequest(XtDisplay(app.topLevel), event)) return event.xclient.window == XtWindow(app.topLevel);
    return true;
}

// What was asked during the wait, from the event loop once the call is over.
void actOnAsked(XtPointer clientData, XtIntervalId*) {
    Application& app = *static_cast<Application*>(clientData);
    ProcessTable& table = app.stages.processes;
    table.askedTimer = 0;
    // The end of the next wait sets the timer again.
    if (table.callWaiting) return;
    const std::optional<int> quit = std::exchange(table.quitAsked, std::nullopt);
    const bool stop = std::exchange(table.stopAsked, false);
    // A quit the user cancels at the save question leaves the work open.
    if (quit) Quit_Application(app, *quit);
    // Only a stage that still runs is stopped: a build that ended meanwhile
    // left nothing to stop, and the button must not start a build instead.
    if (stop && Count_Processes(app) > 0 && app.stages.work.stopDialog == nullptr) Stop_Processing(app);
}

}  // namespace

bool Daemon_Call_Waiting(const Application& app) { return app.stages.processes.callWaiting; }

void Wait_For_Daemon(Application& app, const std::function<void()>& call) {
    ProcessTable& table = app.stages.processes;
    // Without windows there is nothing to keep turning. A call within a wait
    // cannot come, since no command runs then; were one to, it blocks as a
    // plain client call does, rather than hiding a second wait in the first.
    if (table.callWaiting || app.topLevel == nullptr) {
        call();
        return;
    }
    table.callWaiting = true;
    Set_Watch_Cursor(app, true);
    rnexec::BackgroundCall background(call);
    Display* display = XtDisplay(app.topLevel);
    while (!background.done()) {
        // XPending reads what the server sent and flushes what was drawn, so
        // the poll below never sleeps on events already read.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (letThrough(app, event)) XtDispatchEvent(&event);
        }
        pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {background.doneFd(), POLLIN, 0}};
        (void)poll(ready, 2, -1);
    }
    Set_Watch_Cursor(app, false);
    table.callWaiting = false;
    if ((table.stopAsked || table.quitAsked) && table.askedTimer == 0)
        table.askedTimer = XtAppAddTimeOut(app.appContext, 0, actOnAsked, &app);
    background.finish();
}

}  // namespace zarn::xgui
