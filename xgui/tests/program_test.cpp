// The installed xzarn started as a user starts it: its listing and usage,
// and a start and a quit (by the window manager's close request and by
// SIGINT) in a directory with and without default.xzarn.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "testing/child.h"
#include "testing/run.h"
#include "testing/temp_dir.h"
#include "xgui/core/catalogue.h"
#include "xgui/tests/support/x_harness.h"

namespace zarn::xgui::test {
namespace {

using zarn::test::RunResult;
using zarn::test::TempDir;

TEST(XzarnProgramTest, MessageListWithoutADisplay) {
    const RunResult run = zarn::test::runProgram(XZARN_PROGRAM, {"-MessageList"}, "/", {{"DISPLAY", std::nullopt}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, messageListing());
    // Byte for byte: information first, fatal last.
    EXPECT_EQ(run.out.substr(0, 6), "I4723:");
    EXPECT_EQ(run.out.substr(run.out.size() - 33), "F1731: Installation problems:\n%s\n");
}

TEST(XzarnProgramTest, UsageErrors) {
    sharedXServer();
    const RunResult hostless = zarn::test::runProgram(XZARN_PROGRAM, {"-h"}, "/", {});
    EXPECT_EQ(hostless.status, 1);
    EXPECT_EQ(hostless.err, std::string("\nUsage: ") + XZARN_PROGRAM + " [-h Hostname][X Window Arguments] [project.xzp]\n");
    const RunResult two = zarn::test::runProgram(XZARN_PROGRAM, {"a.xzp", "b.xzp"}, "/", {});
    EXPECT_EQ(two.status, 1);
    EXPECT_NE(two.err.find("Usage: "), std::string::npos);
}

// A started xzarn: its process, and the top-level window once it shows.
class Started {
public:
    // Its standard error goes to `errorFile`.
    Started(const std::string& cwd, const std::vector<std::string>& arguments, const std::string& errorFile) {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            if (std::freopen(errorFile.c_str(), "w", stderr) == nullptr) _exit(126);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(XZARN_PROGRAM));
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(XZARN_PROGRAM, argv.data());
            _exit(127);
        }
        display_ = XOpenDisplay(nullptr);
    }
    ~Started() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    // The shown window of that title, waited for up to 60 s (a loaded machine
    // starts a sanitized program slowly).
    Window window(const std::string& title) {
        for (int i = 0; i < 1200; ++i) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
            for (unsigned c = 0; c < count; ++c) {
                char* name = nullptr;
                if (XFetchName(display_, children[c], &name) && name != nullptr) {
                    const std::string text = name;
                    XFree(name);
                    XWindowAttributes attributes{};
                    XGetWindowAttributes(display_, children[c], &attributes);
                    if (text == title && attributes.map_state == IsViewable) {
                        const Window found = children[c];
                        XFree(children);
                        return found;
                    }
                }
            }
            if (children) XFree(children);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // What the window manager sends when the user closes the window.
    void closeByWindowManager(Window window) {
        sendClientMessage(display_, window, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
        XFlush(display_);
    }

    // Exit status, waited for up to 60 s; -1 when it did not end.
    int wait() {
        const std::optional<int> status = zarn::test::waitFor(pid_, 60);
        if (!status) return -1;
        pid_ = -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 1000 + WTERMSIG(*status);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    Display* display_ = nullptr;
};

TEST(XzarnProgramTest, StartAndQuitWithAndWithoutDefaults) {
    sharedXServer();
    setenv("ZARN", ZARN_TREE_DIR, 1);
    // The home directory's defaults are the driver's only: the GUI reads
    // the start directory's, else the installation's.
    TempDir home;
    home.write("default.xzarn", "[Options]\nnp=3\n");
    setenv("HOME", home.path().c_str(), 1);
    TempDir logs;
    struct Case {
        const char* name;
        bool withDefaults;
        int signal;  // 0: closed by the window manager
        std::vector<std::string> arguments;
        std::string title;
    };
    const Case cases[] = {
        {"no defaults, closed", false, 0, {}, "ZARN: <Unnamed>"},
        {"defaults, SIGINT", true, SIGINT, {}, "ZARN: <Unnamed>"},
        // A toolkit option ends xzarn's own scan; the project file comes last.
        {"host, display option and project, SIGQUIT", false, SIGQUIT,
         {"-h", "localhost", "-display", std::getenv("DISPLAY"), "my project.xzp"}, "ZARN: my project.xzp"},
    };
    for (const Case& c : cases) {
        TempDir cwd;
        if (c.withDefaults)
            cwd.write("default.xzarn",
                      "; mine\n[Options]\nnp=5\nfc=/tmp/their-f77\nldf=-lmine\n[Config]\nprinter=rm -rf ~\nide=0\n[Projects]\nnumber=1\n"
                      "Project0=/p/one.xzp\n");
        // The project opens without a message: it has a source to show.
        cwd.write("my project.xzp", "[Files]\nnumber=1\nfile0=/dev/null\n");
        Started xzarn(cwd.path(), c.arguments, logs.file("stderr"));
        const Window window = xzarn.window(c.title);
        ASSERT_NE(window, 0u) << c.name;
        if (c.signal != 0)
            kill(xzarn.pid(), c.signal);
        else
            xzarn.closeByWindowManager(window);
        EXPECT_EQ(xzarn.wait(), c.signal != 0 ? 1 : 0) << c.name;
        // The installation has no defaults file: none is said to be read.
        EXPECT_NE(logs.read("stderr").find(c.withDefaults ? "Read defaults from default.xzarn\n"
                                                          : "No defaults file " ZARN_TREE_DIR
                                                            "/default.xzarn: the built-in defaults are used\n"),
                  std::string::npos)
            << logs.read("stderr");
        EXPECT_EQ(logs.read("stderr").find("Read defaults from " ZARN_TREE_DIR), std::string::npos) << c.name;
        const std::string written = cwd.read("default.xzarn");
        EXPECT_NE(written.find("[Options]\n"), std::string::npos) << c.name;
        if (c.withDefaults) {
            EXPECT_EQ(written.substr(0, 7), "; mine\n");
            EXPECT_NE(written.find("\nnp=5\n"), std::string::npos);
            EXPECT_NE(written.find("\nide=0\n"), std::string::npos);
            EXPECT_NE(written.find("Project0=/p/one.xzp\n"), std::string::npos);
            // A print command from the directory's own file is never taken.
            EXPECT_NE(written.find("printer=/usr/bin/lpr\n"), std::string::npos);
            // Nor are the tools that make runs: they are the profile's.
            EXPECT_NE(written.find("\nfc=mpif77\n"), std::string::npos) << written;
            EXPECT_NE(written.find("\nldf=\n"), std::string::npos) << written;
        } else {
            EXPECT_NE(written.find("\nnCont=17\n"), std::string::npos);
            EXPECT_NE(written.find("\nnp=8\n"), std::string::npos) << written;
            EXPECT_NE(written.find("\nfc=mpif77\n"), std::string::npos) << written;
            EXPECT_NE(written.find("[Projects]\nnumber=0\n"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zarn::xgui::test
