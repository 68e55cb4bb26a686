/* The parts of LOAD that do not depend on the message layer: the command
   line, the programs the Makefile built, and the child that runs the job. */
#define _POSIX_C_SOURCE 200809L

#include "load.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

int load_nodes(int argc, char **argv) {
    char *end = NULL;
    /* strtol sets errno on overflow but does not clear it, so a stale value would refuse a good
       number. */
    errno = 0;
    long nodes = argc == 2 ? strtol(argv[1], &end, 10) : 0;
    /* The argc test comes first because `end` is still NULL without an argument. "12x" stops at
       the x and is refused; "x" leaves `end` at its start. */
    if (argc != 2 || end == argv[1] || *end != '\0' || errno != 0 || nodes < 1 || nodes > 65536) {
        fprintf(stderr,
                "usage: ./LOAD <nodes>\n"
                "Runs the parallel program built in this directory on <nodes> nodes (1 to 65536):\n"
                "node 0 runs the master program, every other node a worker.\n");
        exit(2);
    }
    return (int)nodes;
}

static int is_program(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

int load_is_flow(void) {
    struct stat info;
    /* Either sign is enough: with worker.prj present but no worker built, the test below reports
       it instead of running the master alone. */
    int flow = stat("worker.prj", &info) == 0 || is_program("worker");
    if (!is_program("master")) {
        fprintf(stderr, "LOAD: this directory holds no program master; build it with make first\n");
        exit(2);
    }
    if (flow && !is_program("worker")) {
        fprintf(stderr, "LOAD: this directory holds no program worker; build it with make first\n");
        exit(2);
    }
    return flow;
}

/* 0 means no job to signal; kill with pid 0 would reach LOAD's own process group. */
static volatile sig_atomic_t child = 0;

/* A signal from the terminal reaches the whole process group, the job
   included; any other is handed on. */
static void hand_on(int signal, siginfo_t *info, void *context) {
    (void)context;
    /* SI_KERNEL marks a signal the kernel raised, as for Ctrl-C at the terminal; passing that on
       would give it to the job twice. */
    if (child > 0 && (!info || info->si_code != SI_KERNEL)) kill((pid_t)child, signal);
}

int load_run(char *const argv[]) {
    const int handed[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = hand_on;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof handed / sizeof handed[0]; ++i) sigaction(handed[i], &action, NULL);

    fflush(NULL);
    pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "LOAD: cannot start %s: %s\n", argv[0], strerror(errno));
        return 127;
    }
    if (pid == 0) {
        /* Until execv the child would still run hand_on, where `child` is 0 and the signal would
           be lost; the default action ends it. */
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        execv(argv[0], argv);
        fprintf(stderr, "LOAD: cannot start %s: %s\n", argv[0], strerror(errno));
        /* _exit skips the exit handlers and stdio buffers copied from the parent. */
        _exit(127);
    }
    child = pid;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "LOAD: lost the job: %s\n", strerror(errno));
            return 127;
        }
    }
    /* Once waited for, the pid may be given to another process, so hand_on must stop using it. */
    child = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    /* A job killed by SIGKILL (9) gives 137. */
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}
