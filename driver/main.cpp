// The command-line driver `zarn`: runs the pipeline of stage programs.
#include "driver/driver.h"
#include "stage/msg.h"

int main(int argc, char** argv) { zarn::Msg_exit(zarn::runDriver(argc, argv)); }
