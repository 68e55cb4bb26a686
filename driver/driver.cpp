// Main flow of the driver: read the settings in their layers, prepare or
// resume the database, then run each stage and stop at the first failure.
#include "driver/driver.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/directories.h"
#include "driver/ini.h"
#include "driver/messages.h"
#include "zivid/nfile.h"
#include "zivid/nfile_os.h"

namespace zarn {

namespace {

// Starts one stage and waits for it; true when it ended with status 0. A
// stage ended by a signal has failed, and is named with its signal.
bool runStage(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t driver = getpid();
    const pid_t child = fork();
    if (child < 0) driverMessage(DriverMessage::ForkFailed, arguments[0].c_str(), errno);
    if (child == 0) {
        // A stage must not go on writing into the database of a driver that
        // is gone: the next run would find it half written, or a second run
        // would share it. The check after the request closes the window in
        // which the driver died before it was made.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != driver) _exit(-1);
        execv(argv[0], argv.data());
        _exit(-1);
    }
    int status = 0;
    pid_t ended = 0;
    do {
        ended = waitpid(child, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended < 0) driverMessage(DriverMessage::WaitFailed, arguments[0].c_str(), errno);
    debugPrint(8, "WEXITSTATUS(%d) = %d, errno = %d\n", status, WEXITSTATUS(status), errno);
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* name = strsignal(signal);
        driverMessage(DriverMessage::StageEndedBySignal, arguments[0].c_str(), signal, name != nullptr ? name : "unknown");
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void printInputList(const DriverState& state) {
    int index = 0;
    for (const std::string& file : state.commandLineFiles) {
        debugPrint(2, "Command line file[%d] = %s\n", index++, file.c_str());
    }
    index = 0;
    for (const std::string& file : state.xzpFiles) {
        debugPrint(2, "currProject.pszFileNames[%d] = %s\n", index++, file.c_str());
    }
    index = 0;
    for (const std::string& file : state.projectListFiles) debugPrint(2, "Files3[%d] = %s\n", index++, file.c_str());
}

}  // namespace

DriverState readRunSettings(const std::string& installDir, const DriverEnvironment& environment, int argc,
                            const char* const* argv) {
    DriverState state;
    state.installDir = installDir + "/";

    preScanArguments(state, argc, argv);

    readDefaults(state, environment);
    if (driverDebugLevel() == 3) dumpOptions(state);

    parseDriverOptions(state, argc, argv);
    if (!state.xzpFile.empty()) readOptionsSection(state, state.xzpFile);
    if (state.projectListName.ends_with(".prj")) state.projectListFiles = readProjectList(state.projectListName);
    if (!state.xzpFile.empty()) readProjectFiles(state, state.xzpFile);
    return state;
}

DriverState readRunSettings(const std::string& installDir, int argc, const char* const* argv) {
    return readRunSettings(installDir, processEnvironment(), argc, argv);
}

namespace {

int runPipeline(int argc, const char* const* argv) {
    const char* zarn = std::getenv("ZARN");
    if (zarn == nullptr || access(zarn, R_OK) != 0) {
        // Information requests need no installation.
        int status = 0;
        if (answerInformationRequest(argc, argv, status)) return status;
        if (zarn == nullptr) driverMessage(DriverMessage::ZarnNotSet);
        driverMessage(DriverMessage::ZarnNotAccessible, zarn);
    }
    DriverState state = readRunSettings(zarn, argc, argv);
    state.options.databaseDir = plainDirectoryName(state.options.databaseDir);
    state.options.targetDir = plainDirectoryName(state.options.targetDir);

    printInputList(state);
    if (state.inputFiles().empty()) driverMessage(DriverMessage::NoInputFiles);
    // Every input file is named by its absolute path before any directory
    // is looked at: a missing one is the first thing the user hears of.
    const std::string projectList = projectListText(state);
    checkDirectoriesAreSafe(state);
    checkOwnership(state);
    // Held until the driver ends; the stages inherit them. A database below
    // the target can only be made once the target is.
    const bool targetFirst = databaseInsideTarget(state);
    DirectoryLock targetLock;
    if (targetFirst) targetLock = lockTarget(state);
    const DirectoryLock databaseLock = lockDatabase(state);
    if (!targetFirst) targetLock = lockTarget(state);
    removeTemporaryFiles(state);

    const DriverOptions& options = state.options;
    int resumeAt = readStageFile(state);
    const std::string& target = options.targetDir;
    // The files written into the target are recorded in its mark after
    // every step, so that the next run replaces them and nothing else.
    if (resumeAt != 0)
        keepEditedTargetFilesAside(state);
    else
        prepareDirectories(state);
    const TargetRecord before = targetFingerprints(target, options.name);
    // The runtime files go with the generated program: copied whenever the
    // generator runs in this run, so that a database the GUI (which copies
    // them after the generator) took as far as the scheduler is finished
    // with a target that can be built and run.
    const bool generatorRuns = resumeAt <= static_cast<int>(Stage::sourcesGeneration);
    if (!options.pio && generatorRuns) copyRuntimeFiles(state);
    if (resumeAt == 0) writeProjectList(state, projectList);
    recordTargetFiles(state, before);
    if (driverDebugLevel() == 3) dumpOptions(state);

    std::fflush(stdout);
    std::fprintf(stderr, "\n  PROFILE:  %s\n\n", chosenTriplet(state).description);
    std::fflush(stderr);

    int counter = resumeAt;
    for (std::size_t i = static_cast<std::size_t>(resumeAt); i < kStageTable.size(); ++i) {
        const StageRow& stage = kStageTable[i];
        if (stage.stage == Stage::collectingInformation && !options.full) continue;
        // Pragma copies and an analysis-only run end with the generator: it
        // writes no program, so there is nothing to make a Makefile for.
        const bool endsWithGenerator = options.pio || state.analyseOnly;
        if (stage.stage == Stage::makefileGeneration && endsWithGenerator) continue;
        const StageArguments arguments = stageArguments(state, stage.stage);
        ++counter;
        std::printf("%s%d%s\n", std::string(kStageBannerPrefix).c_str(), counter, std::string(stage.bannerTitle).c_str());
        std::fflush(stdout);
        struct stat info {};
        if (stat(arguments[0].c_str(), &info) != 0) {
            driverMessage(DriverMessage::StageProgramMissing, arguments[0].c_str());
        }
        if (driverDebugLevel() == 4) {
            std::printf("STAGE [%zu] OPTIONS: \"", i + 1);
            for (const std::string& argument : arguments) std::printf("%s ", argument.c_str());
            std::printf("\"\n");
        }
        const bool generator = stage.stage == Stage::sourcesGeneration;
        const RecordedIncludes includes = generator ? recordInstalledIncludes(state) : RecordedIncludes{};
        const bool succeeded = runStage(arguments);
        recordTargetFiles(state, before);
        if (generator) takeBackInstalledIncludes(state, includes);
        if (!succeeded) {
            if (!options.savetmp) removeDatabase(state);
            return -1;
        }
        const bool last = stage.stage == Stage::makefileGeneration ||
                          (stage.stage == Stage::sourcesGeneration && endsWithGenerator);
        // The information collector is not recorded: the run goes on to the
        // generator. A run that ends with the generator is complete, so the
        // next run starts afresh rather than resuming at a Makefile with no
        // program.
        if (stage.stage != Stage::collectingInformation)
            writeStageFile(state, last ? kCompletedBuild : stage.stageFileNumber);
        if (last) {
            if (!options.savetmp) removeDatabase(state);
            std::printf("\nSuccess. Files generated by ZARN 77 are in %s directory.\n\n", options.targetDir.c_str());
            break;
        }
    }
    return 0;
}

}  // namespace

int runDriver(int argc, const char* const* argv) {
    name_of_me = program_number::driver;
    // A write past the file-size limit must fail and be reported, not kill
    // the driver (the stages it starts inherit this too).
    os_report_file_size_limit_as_error();
    registerDriverMessages();
    Msg_moduleName();
    driverDebugLevel() = 0;
    const int status = runPipeline(argc, argv);
    std::fflush(stdout);
    return status;
}

}  // namespace zarn
