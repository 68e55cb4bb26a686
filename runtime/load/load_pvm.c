/* LOAD of the PVM profiles: "./LOAD <nodes>" runs the master program built
   in the current directory, which spawns the other nodes through PVM.  When
   no PVM virtual machine runs, LOAD starts one on this host for the job and
   halts it afterwards; a machine that was already running is left alone. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <pvm3.h>

#include "load.h"

#ifndef ZARN_PVM_ROOT
#error "ZARN_PVM_ROOT names the PVM installation"
#endif

/* Whether a PVM daemon answers; libpvm complains on stderr when none does,
   which is no news here. */
static int daemon_answers(void) {
    fflush(stderr);
    int saved = dup(2);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        dup2(quiet, 2);
        close(quiet);
    }
    pvm_setopt(PvmAutoErr, 0);
    int tid = pvm_mytid();
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (tid < 0) return 0;
    pvm_exit();
    return 1;
}

int main(int argc, char **argv) {
    int nodes = load_nodes(argc, argv);
    (void)load_is_flow();
    char count[16];
    snprintf(count, sizeof count, "%d", nodes);
    setenv("ZARN_NODES", count, 1);
    setenv("PVM_ROOT", ZARN_PVM_ROOT, 0);
    if (geteuid() == 0) setenv("PVM_ALLOW_ROOT", "1", 0);

    int started = 0;
    if (!daemon_answers()) {
        char *no_arguments[] = {NULL};
        if (pvm_start_pvmd(0, no_arguments, 1) < 0) {
            fprintf(stderr, "LOAD: cannot start a PVM virtual machine on this host\n");
            return 1;
        }
        started = 1;
        pvm_exit();
    }

    char *args[] = {"./master", NULL};
    int status = load_run(args);

    if (started) {
        /* Halting ends every task of the machine, and LOAD itself is one. */
        signal(SIGTERM, SIG_IGN);
        if (pvm_mytid() < 0 || pvm_halt() < 0) fprintf(stderr, "LOAD: cannot halt the PVM virtual machine\n");
    }
    return status;
}
