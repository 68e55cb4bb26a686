// The X test harness: server, warnings, pumping, widgets, dialogs, screenshots.
#include "xgui/tests/support/x_harness.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "testing/child.h"
#include "xgui/shell/xm_text.h"
#include "xgui/tests/support/png.h"

namespace zarn::xgui::test {
namespace {

// Toolkit handlers have no client data: the warnings of the test process are
// gathered here.
std::vector<std::string>& warningLog() {
    static std::vector<std::string> log;
    return log;
}

// The default text is kept with its %s unfilled, so the parameters are appended in brackets,
// giving "name/type/class: text [first] [second]". Any of the pointers may be null.
void onWarningMessage(String name, String type, String className, String defaultText, String* params,
                      Cardinal* paramCount) {
    std::string text = std::string(name ? name : "") + "/" + (type ? type : "") + "/" +
                       (className ? className : "") + ": " + (defaultText ? defaultText : "");
    for (Cardinal i = 0; params != nullptr && paramCount != nullptr && i < *paramCount; ++i)
        text += std::string(" [") + (params[i] ? params[i] : "") + "]";
    warningLog().push_back(text);
}

// Takes the plain warnings that carry no name or class. Those with a name go to onWarningMessage,
// which does not pass them on, so nothing is logged twice.
void onWarning(String message) { warningLog().push_back(std::string("warning: ") + (message ? message : "")); }

// Xlib's default handler would end the process; returning lets the test go on, and TearDown
// reports the error. Errors arrive asynchronously, so the request at fault may lie well before the
// call that was running.
int onXError(Display* display, XErrorEvent* error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    warningLog().push_back(std::string("X error: ") + text + " (request " +
                           std::to_string(error->request_code) + ")");
    return 0;
}

std::string buttonLabel(Widget button) {
    // The toolkit hands out a copy of the compound string, which is freed here as is the text made
    // from it.
    XmString label = nullptr;
    XtVaGetValues(button, XmNlabelString, &label, nullptr);
    char* text = static_cast<char*>(
        XmStringUnparse(label, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string result = text ? text : "";
    XtFree(text);
    XmStringFree(label);
    return result;
}

int shiftOf(unsigned long mask) {
    int shift = 0;
    // The check for zero keeps an empty mask from looping for ever; it gives 0. A mask of 0xff0000
    // gives 16.
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

// With -displayfd the server picks a free display number itself and writes it, with a newline, to
// the pipe once it accepts connections. Reading that number is therefore also the wait for the
// server to be ready.
XServer::XServer() : owner_(getpid()) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // Quiet: the server's own chatter is not the test's output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached when exec failed. _exit leaves alone the exit handlers and stdio buffers the
        // child inherited, which exit would run and flush a second time.
        _exit(127);
    }
    // The parent's write end must be closed before the read: otherwise a server that dies early
    // would never bring end of file, and the loop below would wait for ever.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // End of file came without a number. The destructor does not run for a constructor that
    // throws, so the child is stopped and reaped here.
    if (number.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed? scripts/install-deps)");
    }
    display_ = ":" + number;
}

XServer::~XServer() {
    // A forked child that exits must not stop its parent's server.
    if (pid_ <= 0 || getpid() != owner_) return;
    // A server that has not stopped after a while is killed outright: a test
    // process that waits on it for ever would hold the whole run until its
    // timeout, long after its tests passed. The lock and socket it leaves
    // behind are removed, as it would have removed them itself.
    if (zarn::test::stopChild(pid_, 10)) return;
    std::fprintf(stderr, "Xvfb on %s did not stop on SIGTERM within 10 s; killed\n", display_.c_str());
    // Without its colon, ":99" names /tmp/.X99-lock and /tmp/.X11-unix/X99. The error code keeps a
    // file that is already gone from throwing out of the destructor.
    const std::string number = display_.substr(1);
    std::error_code ignored;
    std::filesystem::remove("/tmp/.X" + number + "-lock", ignored);
    std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
}

XServer& sharedXServer() {
    // One server is started on the first call and serves the whole process, until static
    // destruction stops it. DISPLAY is set again on each call, in case a test changed it.
    static XServer server;
    setenv("DISPLAY", server.display().c_str(), 1);
    return server;
}

std::vector<std::string> takeWarnings() {
    std::vector<std::string> taken;
    // The swap leaves the log empty, so a warning is reported once. SetUp drops leftovers this way
    // and TearDown checks what has come since.
    taken.swap(warningLog());
    return taken;
}

// The two toolkit handlers belong to this context; the X error handler is one for the whole
// process.
void recordWarnings(XtAppContext context) {
    XtAppSetWarningMsgHandler(context, onWarningMessage);
    XtAppSetWarningHandler(context, onWarning);
    XSetErrorHandler(onXError);
}

// Runs the event loop until nothing is waiting, without sleeping. Timers count once they are due,
// so one set for later is left pending.
void pump(XtAppContext context) {
    const XtInputMask kinds = XtIMXEvent | XtIMTimer | XtIMAlternateInput;
    for (int round = 0; round < 10000; ++round) {
        for (Display* display : [&] {
                 Display** displays = nullptr;
                 Cardinal count = 0;
                 XtGetDisplays(context, &displays, &count);
                 std::vector<Display*> list(displays, displays + count);
                 XtFree(reinterpret_cast<char*>(displays));
                 // XSync sends the buffered requests and waits until the server has handled them,
                 // so the events and errors they cause are in the queue before it is looked at.
                 // Handling those may make new requests, hence another round until one finds
                 // nothing.
                 return list;
             }())
            XSync(display, False);
        if ((XtAppPending(context) & kinds) == 0) return;
        while ((XtAppPending(context) & kinds) != 0) XtAppProcessEvent(context, kinds);
    }
}

Widget widgetAt(Widget root, const std::string& path) {
    Widget widget = XtNameToWidget(root, path.c_str());
    // A missing widget fails the test without ending it, and null goes back to the caller;
    // activate and setToggle then do nothing.
    EXPECT_NE(widget, nullptr) << "no widget " << path;
    return widget;
}

namespace {

// A client message of `type` to the shell's window, data left empty.
XEvent clientMessage(Widget shell, const char* type) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = XtDisplay(shell);
    event.xclient.window = XtWindow(shell);
    event.xclient.message_type = XInternAtom(XtDisplay(shell), type, False);
    event.xclient.format = 32;
    return event;
}

struct DispatchedCall {
    Widget root;
    std::function<void()> call;
};

// The handler removes itself before the call, because the call may open a dialog whose answer
// dispatches another such event to the same shell. Left in place, it would run the first call
// again. The arguments must match those it was added with.
void runDispatchedCall(Widget widget, XtPointer clientData, XEvent*, Boolean*) {
    auto* dispatched = static_cast<DispatchedCall*>(clientData);
    XtRemoveEventHandler(widget, NoEventMask, True, runDispatchedCall, clientData);
    dispatched->call();
}

// Runs `call` inside the toolkit's dispatch of an event, as a click's
// callbacks run: a widget destroyed meanwhile (a dialog's button that closes
// its window) is then freed only once the dispatch is over, not under the
// callback list being walked. The event is a client message to the
// outermost shell, which the modal grabs of open dialogs let through.
void callInDispatch(Widget widget, std::function<void()> call) {
    Widget root = widget;
    while (XtParent(root) != nullptr) root = XtParent(root);
    // An unrealized shell has no window an event could name, so the call is made directly.
    if (!XtIsRealized(root)) {
        call();
        return;
    }
    // This may live on the stack, since XtDispatchEvent returns only after the handlers have run.
    // Client messages have no event mask, which is why the handler is added with NoEventMask and
    // True for nonmaskable events.
    DispatchedCall dispatched{root, std::move(call)};
    XtAddEventHandler(root, NoEventMask, True, runDispatchedCall, &dispatched);
    XEvent event = clientMessage(root, "ZARN_TEST_CALL");
    XtDispatchEvent(&event);
}

}  // namespace

void activate(Widget widget) {
    if (widget == nullptr) return;
    // Taken before the callbacks: one of them may destroy the widget, and
    // the context outlives it.
    XtAppContext context = XtWidgetToApplicationContext(widget);
    activateOnly(widget);
    pump(context);
}

// Returns without running the event loop, which lets the dialog hook answer from inside a loop
// that is already running.
void activateOnly(Widget widget) {
    if (widget == nullptr) return;
    XEvent event{};
    event.xbutton.type = ButtonRelease;
    // The widget may be a gadget, which has no window of its own, so its display is asked for by
    // the call that accepts any object.
    event.xbutton.display = XtDisplayOfObject(widget);
    XmPushButtonCallbackStruct call{};
    call.reason = XmCR_ACTIVATE;
    call.event = &event;
    call.click_count = 1;
    callInDispatch(widget, [&] { XtCallCallbacks(widget, XmNactivateCallback, &call); });
}

void setToggle(Widget toggle, bool state) {
    if (toggle == nullptr) return;
    // The context is fetched first because a callback may destroy the toggle. The final True in
    // the calls below makes the toolkit run the value-changed callbacks, as a click would.
    XtAppContext context = XtWidgetToApplicationContext(toggle);
    callInDispatch(toggle, [&] {
        if (XmIsToggleButtonGadget(toggle))
            XmToggleButtonGadgetSetState(toggle, state, True);
        else
            XmToggleButtonSetState(toggle, state, True);
    });
    pump(context);
}

// The event is handed straight to the toolkit and does not pass through the server, so the window
// needs no input focus. No modifiers are set. The widget must be realized.
void dispatchKey(Widget widget, const char* keysym) {
    Display* display = XtDisplay(widget);
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = XtWindow(widget);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym));
    XtAppContext context = XtWidgetToApplicationContext(widget);
    XtDispatchEvent(&event);
    pump(context);
}

// Sends one half of a click, with x and y relative to the widget's own window; a full click takes
// a press and then a release.
void dispatchButton(Widget widget, unsigned int button, int x, int y, bool press) {
    Display* display = XtDisplay(widget);
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = XtWindow(widget);
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    // X reports the buttons as they were just before the event: up for a press, still down for a
    // release.
    if (!press) event.xbutton.state = Button1Mask;
    XtAppContext context = XtWidgetToApplicationContext(widget);
    XtDispatchEvent(&event);
    pump(context);
}

std::string labelOf(Widget widget) { return buttonLabel(widget); }

// This is the message a window manager sends when the user closes a window. It travels through the
// server, so the shell acts on it when the event loop next runs.
void sendCloseRequest(Widget shell) { sendClientMessage(XtDisplay(shell), XtWindow(shell), "WM_PROTOCOLS", "WM_DELETE_WINDOW"); }

void sendClientMessage(Display* display, Window window, const char* type, const char* datum) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    // An empty `datum` leaves the first data word zero. With no event mask the server delivers the
    // message to the client that created the window, and the next pump flushes the request.
    if (*datum != '\0') event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, datum, False));
    XSendEvent(display, window, False, NoEventMask, &event);
}

// The pending events are handled first, so that the widgets have drawn themselves before the
// picture is taken.
std::string screenshot(Widget shell, const std::string& name) {
    pump(XtWidgetToApplicationContext(shell));
    Display* display = XtDisplay(shell);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, XtWindow(shell), &attributes);
    // The server gives only what the screen shows of a window: the picture
    // is of that part, and a window reaching past the screen's edge fails
    // the test by its own check, not by an X error.
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    XTranslateCoordinates(display, XtWindow(shell), attributes.root, 0, 0, &rootX, &rootY, &child);
    Screen* screen = attributes.screen;
    // These bounds are in the window's own coordinates. On a screen 1024 wide, a window 200 wide
    // at x = 900 gives left 0 and right 124; at x = -10 it gives left 10 and right 200.
    const int left = std::max(0, -rootX);
    const int top = std::max(0, -rootY);
    const int right = std::min(attributes.width, WidthOfScreen(screen) - rootX);
    const int bottom = std::min(attributes.height, HeightOfScreen(screen) - rootY);
    EXPECT_TRUE(right - left == attributes.width && bottom - top == attributes.height)
        << name << ": the window (" << attributes.width << "x" << attributes.height << " at " << rootX << ","
        << rootY << ") reaches past the screen (" << WidthOfScreen(screen) << "x" << HeightOfScreen(screen)
        << ")";
    // XGetImage raises an X error for an area outside the screen, hence the clipped bounds. A
    // window wholly off the screen leaves no area and gives null.
    XImage* image = right > left && bottom > top
                        ? XGetImage(display, XtWindow(shell), left, top, static_cast<unsigned>(right - left),
                                    static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap)
                        : nullptr;
    EXPECT_NE(image, nullptr) << "no image of " << name;
    if (image == nullptr) return {};
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(image->width) * image->height * 3);
    // The masks tell where each colour lies in a pixel. With masks of 0xff0000, 0xff00 and 0xff
    // the shifts are 16, 8 and 0, and pixel 0x336699 becomes the bytes 0x33, 0x66, 0x99.
    const int redShift = shiftOf(image->red_mask);
    const int greenShift = shiftOf(image->green_mask);
    const int blueShift = shiftOf(image->blue_mask);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgb.push_back(static_cast<std::uint8_t>((pixel & image->red_mask) >> redShift));
            rgb.push_back(static_cast<std::uint8_t>((pixel & image->green_mask) >> greenShift));
            rgb.push_back(static_cast<std::uint8_t>((pixel & image->blue_mask) >> blueShift));
        }
    }
    const std::filesystem::path directory = std::filesystem::path(ZARN_BINARY_DIR) / "xgui" / "screenshots";
    std::filesystem::create_directories(directory);
    // A later picture of the same name replaces the earlier one.
    const std::string path = (directory / (name + ".png")).string();
    EXPECT_TRUE(writePng(path, image->width, image->height, rgb)) << path;
    // This frees the pixel data along with the image, so it comes after the last use of its size.
    XDestroyImage(image);
    return path;
}

namespace {
void wakeUp(XtPointer clientData, XtIntervalId*) { *static_cast<bool*>(clientData) = true; }
}  // namespace

// The condition is tested before the clock and before any event: one that already holds returns
// true at once, even with no seconds left.
bool runUntil(XtAppContext context, const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // A timer, so that the loop never sleeps past the deadline.
        // A fired timer's id may already name a newer one: only a pending one is removed.
        bool fired = false;
        // XtAppProcessEvent sleeps until something happens; the 20 ms timer bounds that sleep, so
        // the condition and the deadline are looked at again soon even when nothing else arrives.
        const XtIntervalId timer = XtAppAddTimeOut(context, 20, wakeUp, &fired);
        XtAppProcessEvent(context, XtIMAll);
        // The timer holds the address of `fired`, which ends with this pass, so it must not stay
        // pending.
        if (!fired) XtRemoveTimeOut(timer);
    }
    return true;
}

// Gives each test the shared server, an empty warning log and a temporary working directory, so
// that relative paths lead there.
void XTest::SetUp() {
    sharedXServer();
    takeWarnings();
    // With a null buffer getcwd allocates the result itself, to be released with free.
    char* cwd = getcwd(nullptr, 0);
    savedDirectory_ = cwd ? cwd : "/";
    std::free(cwd);
    dir_ = std::make_unique<zarn::test::TempDir>();
    ASSERT_EQ(chdir(dir_->path().c_str()), 0);
    setenv("ZARN", ZARN_TREE_DIR, 1);
}

void XTest::openApp(const std::vector<std::string>& arguments) {
    app_ = std::make_unique<Application>("xzarn", std::getenv("ZARN"));
    XtToolkitInitialize();
    app_->appContext = XtCreateApplicationContext();
    // The handlers and the dialog hook are set before the application opens, so that warnings from
    // creating its widgets are caught and a dialog during startup is answered.
    recordWarnings(app_->appContext);
    app_->dialogHook = [this](Widget dialog) {
        pump(app_->appContext);
        if (XmIsFileSelectionBox(dialog)) {
            answerFileDialog(dialog);
            return;
        }
        ShownDialog shown;
        XmString title = nullptr;
        XmString message = nullptr;
        XtVaGetValues(dialog, XmNdialogTitle, &title, XmNmessageString, &message, XmNdialogType, &shown.motifType,
                      nullptr);
        shown.title = textOf(title);
        shown.text = textOf(message);
        XmStringFree(title);
        XmStringFree(message);
        // A dialog wider than the screen cuts its message off.
        Dimension width = 0;
        XtVaGetValues(XtParent(dialog), XmNwidth, &width, nullptr);
        EXPECT_LE(width, WidthOfScreen(XtScreen(dialog))) << "a dialog wider than the screen: " << shown.text;
        // Unmanaged buttons are not on the screen and are left out; the others are listed in the
        // order OK, Cancel, Help.
        for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
            Widget button = XmMessageBoxGetChild(dialog, child);
            if (XtIsManaged(button)) shown.buttons.push_back(buttonLabel(button));
        }
        shown_.push_back(shown);
        // One picture per test, named after it. File dialogs count as shown too, so a message box
        // that follows one is not pictured.
        if (shown_.size() == 1) screenshot(XtParent(dialog), std::string("dialog-") +
                                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A dialog nobody expected fails the test, and is still answered
        // (Cancel where it has one): the program waits for its answer, and
        // leaving it open would hang the test instead of failing it.
        Press press = XtIsManaged(XmMessageBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON)) ? Press::Cancel : Press::Ok;
        if (presses_.empty()) {
            ADD_FAILURE() << "a dialog nobody expected: " << shown.text;
        } else {
            press = presses_.front();
            // The answer is taken off the list before the button is pressed, since the press may
            // bring up another dialog, which needs the next one.
            presses_.erase(presses_.begin());
        }
        const unsigned char child = press == Press::Ok       ? XmDIALOG_OK_BUTTON
                                    : press == Press::Cancel ? XmDIALOG_CANCEL_BUTTON
                                                             : XmDIALOG_HELP_BUTTON;
        // The caller's event loop goes on after the answer: a build that
        // asked goes on running there, where a test watches its stages.
        activateOnly(XmMessageBoxGetChild(dialog, child));
    };
    // The program's name stands first, as in argv.
    std::vector<std::string> all = {"xzarn"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    app_->open(all);
    pump(app_->appContext);
}

// Replaces any answers still waiting. They are used up in order, one per message dialog, and
// TearDown fails the test if some are left.
void XTest::answerDialogs(std::vector<Press> presses) { presses_ = std::move(presses); }

void XTest::answerFileDialogs(std::vector<std::string> names) { fileAnswers_ = std::move(names); }

void XTest::answerFileDialog(Widget dialog) {
    ShownDialog shown;
    XmString title = nullptr;
    XtVaGetValues(dialog, XmNdialogTitle, &title, nullptr);
    shown.title = textOf(title);
    XmStringFree(title);
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
        Widget button = XmFileSelectionBoxGetChild(dialog, child);
        if (XtIsManaged(button)) shown.buttons.push_back(buttonLabel(button));
    }
    // Recorded before the assertion, so that the dialog is in the list even when no answer was
    // prepared.
    shown_.push_back(shown);
    ASSERT_FALSE(fileAnswers_.empty()) << "a file dialog nobody expected: " << shown.title;
    const std::string name = fileAnswers_.front();
    fileAnswers_.erase(fileAnswers_.begin());
    // An empty name stands for pressing Cancel.
    if (name.empty()) {
        activate(XmFileSelectionBoxGetChild(dialog, XmDIALOG_CANCEL_BUTTON));
        return;
    }
    chooseFile(dialog, name);
}

void chooseFile(Widget dialog, const std::string& name) {
    // The cast serves Motif's signature, which lacks the const. OK then acts on the name in the
    // text field, as if it had been typed.
    XmTextFieldSetString(XmFileSelectionBoxGetChild(dialog, XmDIALOG_TEXT), const_cast<char*>(name.c_str()));
    activate(XmFileSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON));
}

void XTest::TearDown() {
    // Pumping first brings in errors from requests the server has not yet handled, so they count
    // against this test and not the next.
    if (app_ != nullptr) pump(app_->appContext);
    const std::vector<std::string> warnings = takeWarnings();
    std::string joined;
    for (const std::string& w : warnings) joined += w + "\n";
    EXPECT_TRUE(warnings.empty()) << "toolkit warnings or X errors:\n" << joined;
    EXPECT_TRUE(presses_.empty()) << presses_.size() << " dialog answers left unused";
    EXPECT_TRUE(fileAnswers_.empty()) << fileAnswers_.size() << " file dialog answers left unused";
    // The application goes before its directory. Warnings raised while it is destroyed come after
    // the check and are dropped by the next SetUp.
    app_.reset();
    // The process must leave the temporary directory before it is removed. The name is empty when
    // SetUp did not get as far as saving it.
    if (!savedDirectory_.empty()) {
        EXPECT_EQ(chdir(savedDirectory_.c_str()), 0);
    }
    dir_.reset();
}

}  // namespace zarn::xgui::test
