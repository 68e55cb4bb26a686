// The points where the message system meets the file layer: the running
// program's module number, the exit that closes the layer's files and
// reports a close that could not write them, and the report of a database
// file (0.ext or a container) that the layer blames for a failed open.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stage/msg.h"
#include "stage/status_internal.h"
#include "zivid/nfile.h"

namespace zarn {

void Msg_databaseProblem() {
    const NfileProblem& problem = nfile_open_problem();
    if (!problem) return;
    // Copies: the report ends the program, which closes the layer again.
    const std::string path = problem.path;
    const std::string what = problem.what;
    Msg_common(0, path.c_str(), commonDatabaseError, what.c_str());
}

namespace status_internal {

int moduleNumber() { return name_of_me; }

void exitThroughFileLayer(int status) {
    // A program that ends well must have its files on the disk: a stream
    // that cannot be flushed, a 0.ext or container that cannot be written
    // back, is a failed run with its coded message, never a success. The
    // layer's files are closed first, so a failure is known with its file;
    // the reason goes on the line before the coded message, whose text is
    // fixed.
    if (status == 0) {
        CloseNfile(0);
        if (const NfileProblem& problem = nfile_close_problem()) {
            const std::string path = problem.path;
            std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.what.c_str());
            Msg_common(0, path.c_str(), commonCannotWrite);
        }
    }
    const bool flushed = std::fflush(nullptr) == 0;
    if (status == 0 && !flushed) {
        std::fprintf(stderr, "%s\n", std::strerror(errno));
        Msg_common(0, nullptr, commonCannotWrite);
    }
    nexit(status);
}

}  // namespace status_internal
}  // namespace zarn
