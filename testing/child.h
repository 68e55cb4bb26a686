// Runs a piece of a program in a forked child with its stdout and stderr
// captured, so that tests can check exact output and exit statuses of code
// that ends the process.
#pragma once

#include <functional>
#include <string>

namespace zarn::test {

struct ChildRun {
    bool exited = false;     // ended through exit/_exit (not a signal)
    int status = 0;          // exit status as the program gave it (-6, -5, ...)
    bool returned = false;   // the body returned without ending the program
    std::string out;
    std::string err;
};

ChildRun runChild(const std::function<void()>& body);

}  // namespace zarn::test
