// make_help: builds xzarn.hlp and xzarn.ndx from the help source at build
// time, so that every byte offset in them is computed, never written by hand.
//   make_help <source> <help file> <index file>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "xgui/help/help_source.h"

namespace {

bool writeFile(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_help <source> <help file> <index file>\n";
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::ostringstream source;
    source << in.rdbuf();
    const zarn::xgui::helpsource::BuiltHelp built = zarn::xgui::helpsource::buildHelp(source.str());
    for (const std::string& error : built.errors) std::cerr << argv[1] << ": " << error << "\n";
    if (!built.errors.empty()) return 1;
    if (!writeFile(argv[2], built.helpText) || !writeFile(argv[3], built.indexText)) {
        std::cerr << "make_help: cannot write " << argv[2] << " or " << argv[3] << "\n";
        std::remove(argv[2]);
        std::remove(argv[3]);
        return 1;
    }
    return 0;
}
