// The scheduler's own option handling: its Env constructor, which records
// the scheduler's module number in the file layer; the option parser, which
// reads the command line in two passes around the machine profile; and the
// profile reader, which takes the time unit and the network cost rows from
// the chosen entry of fun.std and from the optional user profile fun.usr.
#pragma once

#include <string>

namespace zarn {

struct Env;
struct Prog;

namespace tan {

// The library's defaults, with module number 8 in the file layer.
Env* Env_new();
// Fills the current Env and the program's project name from the command
// line; ends the program for -about, -?, -MessageList and fatal messages.
int Env_parseOptions(Prog* prog, int argc, char** argv);
// Adds the clock rate and the cost rows of one profile file to the current
// Env: fun.std (the path equals funStd) in the file layer's profile mode,
// any other path as a plain text file.
void readProfile(const std::string& path);

// The texts of -? and -about, and the banner of a run without arguments.
std::string usageText();
void printAbout();
void printBanner();

}  // namespace tan
}  // namespace zarn
