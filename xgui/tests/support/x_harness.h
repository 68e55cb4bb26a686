// The X test harness of the GUI: a private Xvfb server per test process, the
// application opened in-process with every toolkit warning and X error
// recorded (a test that causes one fails), widgets found by name and driven
// through their callbacks and actions, the event loop pumped until idle,
// modal dialogs answered by a hook, and screenshots kept as PNG files.
#pragma once

// GoogleTest before X: X defines None as a macro.
#include <gtest/gtest.h>
#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "xgui/shell/application.h"

namespace zarn::xgui::test {

// An Xvfb on a display it chose itself (-displayfd), so tests running side by
// side never meet; stopped with the process that started it.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    pid_t owner_ = -1;
    std::string display_;
};

// The process's server, started on first use; DISPLAY names it afterwards.
XServer& sharedXServer();

// What a toolkit warning or X error said; cleared by takeWarnings.
std::vector<std::string> takeWarnings();
// Records toolkit warnings and errors of this context, and X errors.
void recordWarnings(XtAppContext context);

// Processes X events, expired timers and input until nothing is left after a
// round trip to the server.
void pump(XtAppContext context);

// Runs the event loop (events, timers, input, idle work procedures) until
// `done` holds or `seconds` have passed; whether it held.
bool runUntil(XtAppContext context, const std::function<bool()>& done, int seconds);

// The widget named by an XtNameToWidget path below root ("*filePullDown.quit");
// fails the test when there is none.
Widget widgetAt(Widget root, const std::string& path);
// Calls the widget's activate callbacks as a click does; then pumps.
void activate(Widget widget);
// The same click without the pump: the caller runs the event loop itself and
// watches each step of what the click started (a build's stages may all end
// within one pump).
void activateOnly(Widget widget);
// Sets a toggle as a click does, with its value-changed callbacks; then pumps.
void setToggle(Widget toggle, bool state);
// Dispatches a synthetic event through the toolkit to widget, so that its
// translations act on it; then pumps.
void dispatchKey(Widget widget, const char* keysym);
void dispatchButton(Widget widget, unsigned int button, int x, int y, bool press);

// Sends the shell the window manager's close request (WM_DELETE_WINDOW), as
// a click on its title bar's close button does; the event loop receives it.
void sendCloseRequest(Widget shell);
// The same from any connection to the server, to any window: a client
// message of `type` whose first datum is the atom `datum` (none when empty).
void sendClientMessage(Display* display, Window window, const char* type, const char* datum = "");

// The text of a label or button's labelString.
std::string labelOf(Widget widget);

// The shell's window as a PNG under the build tree
// (<build>/xgui/screenshots/<name>.png); the path written.
std::string screenshot(Widget shell, const std::string& name);

// Types the name into a file selection dialog's selection field and presses
// its OK button; then pumps.
void chooseFile(Widget dialog, const std::string& name);

// What a message dialog showed when it was answered.
struct ShownDialog {
    std::string title;
    std::string text;
    unsigned char motifType = 0;
    std::vector<std::string> buttons;  // labels of the buttons shown, left to right
};

// Which button of the message dialog the hook presses.
enum class Press { Ok, Cancel, Help };

// A test's application, opened under the shared server in a fresh current
// directory with ZARN naming the build's installation tree.
class XTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the application with these toolkit arguments after the program name.
    void openApp(const std::vector<std::string>& arguments = {});
    // Answers the next dialogs with these presses, recording what each showed.
    void answerDialogs(std::vector<Press> presses);
    // Answers the next file selection dialogs that wait for an answer with
    // these names (an empty name presses Cancel), recording their titles.
    void answerFileDialogs(std::vector<std::string> names);

    std::unique_ptr<zarn::test::TempDir> dir_;
    std::string savedDirectory_;
    std::unique_ptr<Application> app_;
    std::vector<ShownDialog> shown_;
    std::vector<Press> presses_;
    std::vector<std::string> fileAnswers_;

private:
    void answerFileDialog(Widget dialog);
};

}  // namespace zarn::xgui::test
