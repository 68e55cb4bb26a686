// The rows of the differential harness (gen/tools/differential.sh) that the
// quick test runs on every build: a program of gen/tests/programs in one
// model on a few node counts. The slow test runs every other row of the
// harness, on 2, 3 and 5 nodes, so that each program runs in both models.
#pragma once

#include <array>
#include <string>

namespace zarn::test {

struct ProgramCase {
    const char* name;   // gen/tests/programs/<name>.f, or oldcode (written by programs/oldcode.sh)
    const char* model;  // flow or dynamic
    const char* nodes;  // node counts, blank-separated
};

inline constexpr std::array kQuickHarnessRows = {
    ProgramCase{"steps", "flow", "2 3"},
    ProgramCase{"steps", "dynamic", "2 3"},
    ProgramCase{"dowhile", "flow", "2 3"},
    ProgramCase{"dowhile", "dynamic", "3"},
    ProgramCase{"dummies", "flow", "2"},
    ProgramCase{"implicit", "flow", "2"},
    ProgramCase{"nests", "dynamic", "2"},
    ProgramCase{"segment", "flow", "2"},
    ProgramCase{"segment", "dynamic", "3"},
    ProgramCase{"reduction", "flow", "2 3"},
    ProgramCase{"commonargs", "flow", "2 3"},
    ProgramCase{"branchtmp", "dynamic", "3"},
    ProgramCase{"workarr", "flow", "2"},
    ProgramCase{"callees", "flow", "2"},
    ProgramCase{"anysize", "dynamic", "2"},
    ProgramCase{"rewrite", "flow", "2 3"},
    ProgramCase{"passed", "flow", "2"},
    ProgramCase{"passed", "dynamic", "2"},
    ProgramCase{"results", "flow", "2"},
    ProgramCase{"unwritten", "flow", "2 3"},
    ProgramCase{"unwritten", "dynamic", "3"},
    ProgramCase{"pivot", "flow", "2 3"},
    ProgramCase{"minbound", "flow", "2"},
    ProgramCase{"minbound", "dynamic", "3"},
    ProgramCase{"privates", "dynamic", "3"},
    ProgramCase{"bandrows", "flow", "2 3"},
    ProgramCase{"bandrows", "dynamic", "3"},
    ProgramCase{"indwrite", "flow", "3"},
    ProgramCase{"indwrite", "dynamic", "3"},
    ProgramCase{"lastk", "dynamic", "3"},
    ProgramCase{"columns", "flow", "2 3"},
    ProgramCase{"columns", "dynamic", "3"},
    ProgramCase{"redorder", "flow", "5"},
    ProgramCase{"redorder", "dynamic", "5"},
    ProgramCase{"stopmsg", "flow", "2 3"},
    ProgramCase{"stopmsg", "dynamic", "2"},
    ProgramCase{"halo", "flow", "2 3"},
    ProgramCase{"stride", "flow", "2 3"},
    ProgramCase{"stride", "dynamic", "3"},
    ProgramCase{"stfunc", "dynamic", "2"},
    ProgramCase{"blockhalo", "flow", "2 3"},
    ProgramCase{"cards", "flow", "2 3 5"},
    ProgramCase{"cards", "dynamic", "2 3 5"},
    ProgramCase{"cardscu", "flow", "2 3 5"},
    ProgramCase{"cardscu", "dynamic", "2 3 5"},
    ProgramCase{"names", "flow", "2 3 5"},
    ProgramCase{"names", "dynamic", "2 3 5"},
    ProgramCase{"bounds", "flow", "3"},
    ProgramCase{"incr", "dynamic", "3"},
    ProgramCase{"tasksegs", "flow", "2 3 5"},
    ProgramCase{"bcastask", "flow", "2 3 5"},
    ProgramCase{"loopsegs", "flow", "2 3 5"},
    ProgramCase{"procnone", "flow", "2 3"},
    ProgramCase{"procimpl", "dynamic", "3"},
    ProgramCase{"savetime", "flow", "3"},
    ProgramCase{"enddo", "flow", "2 3 5"},
    ProgramCase{"enddo", "dynamic", "2 3 5"},
    ProgramCase{"nmlread", "dynamic", "2 3 5"},
    ProgramCase{"informs", "dynamic", "2 3 5"},
    ProgramCase{"readargs", "dynamic", "2 3 5"},
    ProgramCase{"redrange", "flow", "2 3 5"},
    ProgramCase{"pragfld", "flow", "2"},
    ProgramCase{"fmtloop", "flow", "2 3 5"},
    ProgramCase{"fmtloop", "dynamic", "2 3 5"},
    ProgramCase{"assignpart", "flow", "2 3 5"},
    ProgramCase{"assignpart", "dynamic", "2 3 5"},
    ProgramCase{"dovarhome", "flow", "2 3 5"},
    ProgramCase{"dostep", "dynamic", "2 3 5"},
    ProgramCase{"dofunc", "dynamic", "2 3 5"},
    ProgramCase{"dotypes", "flow", "2 3 5"},
    // Dummies named whole in blocks: what the callers pass, not the note.
    ProgramCase{"wholedum", "flow", "2 3 5"},
    ProgramCase{"wholedum", "dynamic", "2 3 5"},
    // Sums whose running value a callee or a logical IF reads.
    ProgramCase{"sumread", "flow", "2 3 5"},
    ProgramCase{"sumread", "dynamic", "2 3 5"},
    // COMMON storage a routine passed as an argument reaches, seen by the
    // callers of the routine that calls it through its dummy.
    ProgramCase{"proccom", "flow", "2 3 5"},
    ProgramCase{"proccom", "dynamic", "2 3 5"},
    // COMMON storage a callee reaches through a local it EQUIVALENCEs there.
    ProgramCase{"eqvread", "flow", "2 3 5"},
    ProgramCase{"eqvread", "dynamic", "2 3 5"},
    // A dummy read and written under a condition to an end its declared
    // bound does not bound, beside neighbours that keep their loops.
    ProgramCase{"runpast", "flow", "2 3 5"},
    ProgramCase{"runpast", "dynamic", "2 3 5"},
};

// A row's test name: the case's name and its model capitalised
// ("stepsFlow"), so that ctest -R picks a program in one model.
inline std::string rowTestName(const std::string& name, std::string model) {
    if (!model.empty() && model[0] >= 'a' && model[0] <= 'z') model[0] = static_cast<char>(model[0] - 'a' + 'A');
    return name + model;
}

}  // namespace zarn::test
