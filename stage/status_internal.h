// Hooks between the message printer and the start-up/exit code: the printer
// tells when counters change so that the interrupt handler always has a
// current, ready-encoded status record to write.
#pragma once

namespace zarn::status_internal {

void programChanged();
void countersChanged();

// The file layer's module number of the running program.
int moduleNumber();
// Ends the process through the file layer, which closes its files first.
[[noreturn]] void exitThroughFileLayer(int status);

}  // namespace zarn::status_internal
