// A stand-in for a stage program, installed under the stage names in a test
// installation: it reports its arguments, environment, directory and ids on
// both output streams, then ends as its arguments ask ("exit=N", "kill=N",
// "sleep=N" seconds first; "pause=N" sleeps before reporting, for a
// program whose caller has gone away).
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

void report(std::FILE* stream, const char* name, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) std::fprintf(stream, "%s arg %d %s\n", name, i, argv[i]);
    for (char** e = environ; *e != nullptr; ++e) std::fprintf(stream, "%s env %s\n", name, *e);
    std::vector<char> cwd(4096);
    std::fprintf(stream, "%s cwd %s\n", name, getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : "?");
    std::fprintf(stream, "%s ids %d %d %d %d\n", name, static_cast<int>(getuid()), static_cast<int>(geteuid()),
                 static_cast<int>(getgid()), static_cast<int>(getegid()));
    std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)) + 1);
    int count = getgroups(static_cast<int>(groups.size()), groups.data());
    std::fprintf(stream, "%s groups", name);
    for (int i = 0; i < count; ++i) std::fprintf(stream, " %d", static_cast<int>(groups[static_cast<std::size_t>(i)]));
    std::fprintf(stream, "\n%s end\n", name);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "pause=", 6) == 0) sleep(static_cast<unsigned>(std::atoi(argv[i] + 6)));
    }
    report(stdout, "out", argc, argv);
    report(stderr, "err", argc, argv);
    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "sleep=", 6) == 0) sleep(static_cast<unsigned>(std::atoi(argv[i] + 6)));
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "kill=", 5) == 0) raise(std::atoi(argv[i] + 5));
        if (std::strncmp(argv[i], "exit=", 5) == 0) exitCode = std::atoi(argv[i] + 5);
    }
    return exitCode;
}
