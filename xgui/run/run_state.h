// What the work area, the stage processes and the pipeline keep for the
// life of the program: one RunState in the Application.
#pragma once

#include <X11/Intrinsic.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/directory_claim.h"
#include "core/pipeline_files.h"
#include "core/runtime_copy.h"
#include "xgui/run/progress.h"
#include "zivid/rnexec/client.h"
#include "zivid/rnexec/handshake.h"

namespace zarn::xgui {

class Application;

// What the processor count left in the middle of a click waits to say.
enum class CountNotice { none, optionsChanged, refusal };

// The widgets of the work area that are written after it is built.
struct WorkArea {
    Widget form = nullptr;
    Widget actionField = nullptr, fileField = nullptr, moduleField = nullptr, lineField = nullptr,
           passField = nullptr;
    Widget infoBar = nullptr;
    Widget statusForm = nullptr;
    Widget statusField = nullptr;
    Widget dateField = nullptr;
    Widget methodMenu = nullptr;
    Widget methodField = nullptr;
    Widget processorsField = nullptr;  // opNumField: the count to use
    Widget usedProcessorsField = nullptr;
    Widget normalToggle = nullptr, draftToggle = nullptr;
    Widget startButton = nullptr;
    Widget profileField = nullptr, profileButton = nullptr;
    Widget seqField = nullptr, parField = nullptr, prizeField = nullptr, prizeMaxField = nullptr;
    Widget filePanel = nullptr, summaryPanel = nullptr, moduleView = nullptr;
    Widget fileMatrix = nullptr;
    Widget viewToggles[3] = {};
    bool infoBarShown = true;

    ProgressReader progress;

    // The statistics of the project files, one file per idle call.
    std::vector<std::string> statPaths;
    std::vector<FileStatistics> statistics;
    Widget statMatrix = nullptr;
    std::size_t nextStatRow = 0;
    XtWorkProcId statWorkProc = 0;

    // Said once the click that took the count is over (Processors_Left).
    CountNotice countNotice = CountNotice::none;
    XtIntervalId countNoticeTimer = 0;

    // The stop question while it is open: 0 open, 1 stop, 2 continue.
    int stopAnswer = 0;
    Widget stopDialog = nullptr;  // while it is open
};

// One stage started through the daemon, from its launch to its end.
struct ProcEntry {
    Application* app = nullptr;
    int key = 0;
    int remotePid = -1;
    std::function<void(int exitCode)> completion;
    std::function<void()> launchFailed;

    // The connections come back to a listening socket of this stage's own,
    // so that nothing of an earlier stage can ever be taken for its streams;
    // the handshake takes them only from the stage's account and is moved
    // on by input on the one descriptor it waits for.
    std::optional<rnexec::ListenSocket> listener;
    std::optional<rnexec::StageHandshake> handshake;
    XtInputId handshakeInput = 0;
    int handshakeFd = -1;  // the descriptor handshakeInput watches
    XtIntervalId connectTimer = 0;

    UniqueFd out, err;
    XtInputId outInput = 0, errInput = 0;
    bool outClosed = false, errClosed = false;
    bool readFailed = false;
};

// The stages running now (the pipeline has at most one) and the daemon.
struct ProcessTable {
    static constexpr std::size_t kMaxEntries = 50;
    rnexec::ServerRecord server;
    std::vector<std::unique_ptr<ProcEntry>> entries;
    int connectSeconds = 100;  // longest wait for a stage's connections
    // What the stage started last wrote on its error stream (the start
    // kept, up to a bound): the failure message quotes its coded lines.
    std::string stageErrors;
    bool noDaemon = false;     // the last call reached no daemon at all
    // The daemon the last call went to took it but did not answer within
    // the bound (stopped or hung): the client's words, which name it; empty
    // when it answered or was not reached.
    std::string silentDaemon;

    // A daemon call waits on its worker thread (Wait_For_Daemon): no command
    // runs meanwhile. A Stop or a Quit asked in that time is remembered here
    // and acted on from the event loop once the call has returned.
    bool callWaiting = false;
    bool stopAsked = false;
    std::optional<int> quitAsked;  // the exit status the quit asked for
    XtIntervalId askedTimer = 0;
};

// What the pipeline keeps between its stages.
struct PipelineState {
    std::string workDir;
    std::string projectList;  // path of the project list handed to the first stages
    std::vector<std::string> loadArguments;  // the model load command
    // The target's files as they were when the build began: what differs
    // after a step is what the step wrote, and is recorded in the mark.
    TargetRecord targetBefore;
    // The include copies named in the mark of `includesTarget` before the
    // generator ran, and the lines they replaced: taken back after it for a
    // copy it did not make, however the build ends (a failure, a Stop, a
    // stage that never started). `includesTarget` is empty when nothing is
    // left to take back.
    RecordedIncludes includes;
    std::string includesTarget;
    // The build's directories, held from before anything is cleared until
    // the chain ends, as a driver run holds them: neither program clears or
    // writes what the other is building.
    DirectoryLock databaseLock;
    DirectoryLock targetLock;
};

struct RunState {
    WorkArea work;
    ProcessTable processes;
    PipelineState pipeline;
};

}  // namespace zarn::xgui
