/* LOAD of the MPI profiles: "./LOAD <nodes>" runs the program built in the
   current directory with the mpirun of the MPI that built libZARN.a: the
   master program on node 0 and, on the FLOW model, the worker program on
   every other node.  Open MPI needs to be told that running as root and
   running more nodes than there are cores are wanted.  It is also told to
   pass messages through its own layer (pml ob1, shared memory on one host,
   TCP between hosts) rather than probe the network libraries for a faster
   one at every start, which costs about 0.2 s a job here; a layer the user
   chose (OMPI_MCA_pml in the environment) is left to him. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "load.h"

#ifndef ZARN_MPIRUN
#error "ZARN_MPIRUN names the mpirun of the MPI that builds libZARN.a"
#endif

int main(int argc, char **argv) {
    int nodes = load_nodes(argc, argv);
    int flow = load_is_flow();
    char all[16], workers[16];
    snprintf(all, sizeof all, "%d", nodes);
    snprintf(workers, sizeof workers, "%d", nodes - 1);

    char *args[16];
    int n = 0;
    args[n++] = ZARN_MPIRUN;
#if ZARN_OPEN_MPI
    if (geteuid() == 0) args[n++] = "--allow-run-as-root";
    args[n++] = "--oversubscribe";
    if (getenv("OMPI_MCA_pml") == NULL) {
        args[n++] = "--mca";
        args[n++] = "pml";
        args[n++] = "ob1";
    }
#endif
    args[n++] = "-np";
    if (flow && nodes > 1) {
        args[n++] = "1";
        args[n++] = "./master";
        args[n++] = ":";
        args[n++] = "-np";
        args[n++] = workers;
        args[n++] = "./worker";
    } else {
        args[n++] = all;
        args[n++] = "./master";
    }
    args[n] = NULL;
    return load_run(args);
}
