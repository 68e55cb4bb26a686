/* What the LOAD programs of the MPI and of the PVM profiles share: the
   command line "./LOAD <nodes>", the built programs of the target
   directory, and running the job in a child that passes standard input and
   output through and ends with the job's status. */
#ifndef ZARN_LOAD_H
#define ZARN_LOAD_H

/* The number of nodes of the command line; prints the usage and exits with
   status 2 when it is missing or not a number from 1 to 65536. */
int load_nodes(int argc, char **argv);

/* Whether the program of the current directory follows the FLOW model (a
   master and a worker program) rather than the DYNAMIC one (the master
   program alone); exits with status 2 when a program it needs is not built. */
int load_is_flow(void);

/* Runs argv (argv[0] a path) and waits for it, handing it the signals that
   are sent to LOAD alone; its exit status, 128 + the signal that killed it,
   or 127 when it could not be started. */
int load_run(char *const argv[]);

#endif
