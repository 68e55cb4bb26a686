// A stand-in for every stage program in driver tests: it records how it was
// started and then behaves as the test asks through its environment.
//   STUB_LOG            file to append the record of this start to
//   STUB_RUN_<name>     a program to run first with the stub's own arguments
//                       (the real stage, before the stub kills its driver)
//   STUB_EXIT_<name>    exit status (name = program name with '.' as '_')
//   STUB_SIGNAL_<name>  signal to end itself with
//   STUB_TOUCH_<name>   file name to create in the -m database directory
//   STUB_TARGET_<name>  comma-separated file names to write into the -tg
//                       target directory, each holding "<program> <name>"
//   STUB_KILL_PARENT_<name>  kill the driver with SIGKILL (an interrupted run)
//   STUB_FILL_<name>    file name in the -m database directory to write until
//                       the disk is full
//   STUB_BLOCK_<name>   write the stub's process id into this file, then wait
//                       until a signal ends it (a stage still at work)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char* setting(const char* what, const std::string& program) {
    return std::getenv((std::string("STUB_") + what + "_" + program).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argv[0];
    program = program.substr(program.rfind('/') + 1);
    std::string key = program;
    for (char& c : key) {
        if (c == '.') c = '_';
    }
    if (const char* log = std::getenv("STUB_LOG")) {
        std::ofstream out(log, std::ios::app);
        out << "CALL " << program << "\n";
        for (int i = 0; i < argc; ++i) out << "ARG " << argv[i] << "\n";
        out << "END\n";
    }
    if (const char* real = setting("RUN", key)) {
        const pid_t child = fork();
        if (child == 0) {
            argv[0] = const_cast<char*>(real);
            execv(real, argv);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 99;
    }
    if (const char* touch = setting("TOUCH", key)) {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("-m", 0) == 0) std::ofstream(arg.substr(2) + "/" + touch) << "stub\n";
        }
    }
    if (const char* names = setting("TARGET", key)) {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("-tg", 0) != 0) continue;
            std::string list = names;
            for (std::size_t from = 0; from <= list.size();) {
                std::size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                const std::string name = list.substr(from, comma - from);
                std::ofstream(arg.substr(3) + "/" + name) << program << " " << name << "\n";
                from = comma + 1;
            }
        }
    }
    if (const char* fill = setting("FILL", key)) {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.rfind("-m", 0) != 0) continue;
            std::FILE* out = std::fopen((arg.substr(2) + "/" + fill).c_str(), "wb");
            const std::string block(4096, 'x');
            while (out != nullptr && std::fwrite(block.data(), 1, block.size(), out) == block.size() &&
                   std::fflush(out) == 0) {
            }
            if (out != nullptr) std::fclose(out);
        }
    }
    if (setting("KILL_PARENT", key) != nullptr) kill(getppid(), SIGKILL);
    if (const char* block = setting("BLOCK", key)) {
        {
            std::ofstream pid(std::string(block) + ".tmp");
            pid << getpid() << "\n";
        }
        std::rename((std::string(block) + ".tmp").c_str(), block);
        for (;;) pause();
    }
    if (const char* signal = setting("SIGNAL", key)) raise(std::atoi(signal));
    if (const char* status = setting("EXIT", key)) return std::atoi(status);
    return 0;
}
