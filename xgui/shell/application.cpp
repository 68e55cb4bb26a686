// Start-up, the main loop and the ways xzarn ends.
#include "xgui/shell/application.h"

#include <X11/xpm.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "xgui/browse/browse.h"
#include "xgui/editor/editor.h"
#include "xgui/editor/source_view.h"
#include "xgui/shell/icon.h"
#include "xgui/shell/standins.h"

namespace zarn::xgui {
namespace {

// Used only when the installation has no resource file.
const char* kFallbackResources[] = {
    "*viewFile.XmFrame.XmLabelGadget.fontList: -*-courier-medium-r-*--12-*",
    "*viewFile*XmList.fontList: -*-courier-medium-r-*--12-*",
    "*viewModule.XmFrame.XmLabelGadget.fontList: -*-courier-medium-r-*--12-*",
    "*viewModule*XmList.fontList: -*-courier-medium-r-*--12-*",
    nullptr,
};

// A signal handler has no client data: the id of the toolkit signal it
// notices is the one thing kept for the process.
XtSignalId gQuitSignal = 0;

// Runs in signal context, so it does nothing but call XtNoticeSignal, which Xt provides for use
// inside a handler. While the id is 0, before installation or after the destructor has cleared it,
// the signal is dropped.
void noticeQuitSignal(int) {
    if (gQuitSignal != 0) XtNoticeSignal(gQuitSignal);
}

// Called by the event loop some time after the signal itself. If the user cancels the save
// question, Quit_Application returns and the program simply carries on, so a later SIGINT asks
// again.
void quitOnSignal(XtPointer clientData, XtSignalId*) { Quit_Application(*static_cast<Application*>(clientData), 1); }

void quitOnClose(Widget, XtPointer clientData, XtPointer) {
    Quit_Application(*static_cast<Application*>(clientData), 0);
}

// Only takes up the callback slot. It does not change Motif's own response to a close, so a shell
// that must survive also needs XmNdeleteResponse set to XmDO_NOTHING, as topLevel has.
void ignoreClose(Widget, XtPointer, XtPointer) {}

std::string localHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0) return "localhost";
    // POSIX does not promise a terminator when the name is cut to fit, so the last byte is set by
    // hand.
    name[HOST_NAME_MAX] = '\0';
    return name;
}

// Goes by the effective user id, not the login name. A user without a password entry gives an
// empty string, and the name is copied out because getpwuid may reuse its storage.
std::string effectiveUserName() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

}  // namespace

// programName is declared before installDir in the class, so it is already filled when
// installationDirectory gets it. The parameter name has been moved from by then and must not be
// used.
Application::Application(std::string name, const char* zarnVariable)
    : programName(std::move(name)),
      installDir(installationDirectory(zarnVariable, programName)),
      browse(std::make_unique<BrowseState>()) {
    if (zarnVariable != nullptr) std::fprintf(stderr, "Installation directory - %s\n", installDir.c_str());
    ini.Trust_Installation(installDir);
    executionHost = localHostName();
    userName = effectiveUserName();
}

Application::~Application() {
    // The shared id is cleared before the toolkit signal is removed, so that a SIGINT arriving in
    // between cannot notice an id that no longer exists.
    if (quitSignal != 0) {
        gQuitSignal = 0;
        XtRemoveSignal(quitSignal);
    }
    // Null when open was never called and no context was supplied. The members are destroyed after
    // this body, so the toolkit goes before the state its callbacks point to.
    if (appContext != nullptr) XtDestroyApplicationContext(appContext);
}

void Application::open(std::vector<std::string> arguments) {
    // The argv pointers refer to the characters of these stored strings, so toolkitArguments_ must
    // not change afterwards. Both are members because the shell is given the array as XmNargv.
    toolkitArguments_ = std::move(arguments);
    toolkitArgv_.clear();
    for (std::string& argument : toolkitArguments_) toolkitArgv_.push_back(argument.data());
    toolkitArgv_.push_back(nullptr);
    // Counted without the closing null. XtOpenDisplay removes the options it knows and lowers
    // argc: "xzarn -display :1 a.xzp" goes in as 4 and comes out as 2, with a.xzp in
    // toolkitArgv_[1].
    int argc = static_cast<int>(toolkitArguments_.size());

    // A test may have made the context already, to watch its warnings from the start.
    if (appContext == nullptr) {
        XtToolkitInitialize();
        appContext = XtCreateApplicationContext();
    }
    Install_Signal_Handlers(*this);
    const std::string resourceFile = installDir + "XZarn";
    const bool haveResourceFile = access(resourceFile.c_str(), R_OK) == 0;
    // Must come before XtOpenDisplay, which builds the resource database and looks at the
    // fallbacks then.
    if (!haveResourceFile) XtAppSetFallbackResources(appContext, const_cast<String*>(kFallbackResources));
    Display* display = XtOpenDisplay(appContext, nullptr, nullptr, "XZarn", nullptr, 0, &argc, toolkitArgv_.data());
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", programName.c_str());
        std::exit(1);
    }
    if (haveResourceFile) {
        // Below the user's own resources: those already in the database win.
        XrmDatabase database = XtDatabase(display);
        XrmCombineFileDatabase(resourceFile.c_str(), &database, False);
    }
    // What remains should be the program name and at most one project; anything more is an option
    // the toolkit did not take, or an extra file.
    if (argc > 2) Print_Usage(programName);
    topLevel = XtVaAppCreateShell(nullptr, "XZarn", applicationShellWidgetClass, display, XmNargc, argc, XmNargv,
                                  toolkitArgv_.data(), nullptr);

    Pixmap icon = 0;
    XpmAttributes attributes{};
    // Xpm reads only the attributes named in valuemask. The large closeness lets it settle for a
    // similar colour when the exact one cannot be allocated, instead of failing and ending
    // start-up.
    attributes.valuemask = XpmCloseness;
    attributes.closeness = 65535;
    const int status = XpmCreatePixmapFromData(display, RootWindowOfScreen(XtScreen(topLevel)), iconXpm(), &icon,
                                               nullptr, &attributes);
    if (status != XpmSuccess) {
        std::fprintf(stderr, "XpmError: %s\n", XpmGetErrorString(status));
        std::exit(1);
    }
    XpmFreeAttributes(&attributes);
    Add_Delete_Window_Handler(topLevel, quitOnClose, this);
    // With XmDO_NOTHING the window stays up while quitOnClose asks about saving, and remains if
    // the user cancels.
    XtVaSetValues(topLevel, XmNdeleteResponse, XmDO_NOTHING, XmNiconPixmap, icon, XmNiconName, "ZARN", nullptr);

    mainWindow = XtVaCreateManagedWidget("mainWindow", xmMainWindowWidgetClass, topLevel, nullptr);
    Create_Work_Area(*this, mainWindow);
    menuBar = Create_Menu_Bar(*this, mainWindow);
    XtManageChild(menuBar);
    XtRealizeWidget(topLevel);
    Register_Window(*this, topLevel);
    Update_Title(*this);

    // Comes after the widgets are built, because Read_Defaults sets toggles, the history menu and
    // the title. A failure here or in the daemon connection is reported, and start-up continues if
    // the message returns.
    if (!Read_Defaults(*this)) (void)Show_Message(*this, Msg::NoDefaultsFile);
    if (!Connect_Daemon(*this, executionHost, userName)) (void)Show_Message(*this, Msg::NoDaemon);
    if (argc == 2) (void)Open_Project(*this, toolkitArgv_[1]);
}

void Application::run() {
    // There is no exit condition: the program leaves through std::exit in Quit_Application.
    // XtIMAll includes toolkit signals, without which quitOnSignal would not run.
    for (;;) XtAppProcessEvent(appContext, XtIMAll);
}

void Print_Usage(const std::string& programName) {
    std::fprintf(stderr, "\nUsage: %s [-h Hostname][X Window Arguments] [project.xzp]\n", programName.c_str());
    std::exit(1);
}

void Quit_Application(Application& app, int status) {
    // Nothing is closed under a daemon call that waits: the quit follows
    // once it has returned.
    if (Daemon_Call_Waiting(app)) {
        // Holds the exit status of the latest request: a SIGINT (1) followed by a window close (0)
        // during the same wait leaves 0.
        app.stages.processes.quitAsked = status;
        return;
    }
    // Asked before anything is written, so a cancel leaves both the defaults file and the project
    // untouched.
    if (!Ask_Save_Project(app, false)) return;
    // Must precede Close_Project, since it stores the settings of the project that is still open.
    Write_Defaults(app);
    app.quitting = true;
    (void)Close_Project(app);
    std::exit(status);
}

void Quit_Command(Application& app) { Quit_Application(app, 0); }

void Add_Delete_Window_Handler(Widget shell, XtCallbackProc callback, XtPointer clientData) {
    // With True the atom is looked up but not created. None means that no client of this display
    // has ever used the protocol, so there is nothing to register for.
    const Atom deleteWindow = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), True);
    if (deleteWindow == None) return;
    XmAddWMProtocolCallback(shell, deleteWindow, callback != nullptr ? callback : ignoreClose, clientData);
}

void Install_Signal_Handlers(Application& app) {
    // The handler only notices the signal; the quit steps run from the event
    // loop, where writing files and talking to the display is safe.
    app.quitSignal = XtAppAddSignal(app.appContext, quitOnSignal, &app);
    // Set before the handlers are installed, so the first signal already finds a valid id.
    gQuitSignal = app.quitSignal;
    // The braces zero sa_flags, so SA_RESTART is off: a system call the signal interrupts returns
    // with EINTR, and a waiting event loop gets to see the notice.
    struct sigaction action {};
    action.sa_handler = noticeQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    // Writing to a pipe or socket whose other end has gone then fails with EPIPE instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace zarn::xgui
