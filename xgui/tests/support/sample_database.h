// A real database for the browser tests: the bundled example converted by
// the installed driver with every stage run and the database kept, made
// once per test process.
#pragma once

#include <string>
#include <vector>

namespace zarn::xgui::test {

struct SampleDatabase {
    std::string directory;  // the project's directory, holding the sources
    std::string database;   // the database directory
    std::string schedule;   // the text of the .SCH report
    // The load command as the GUI builds it: "database", the generator's
    // switches, "&" and the project list.
    std::string command() const;
};

// Made on first use; the test fails when the driver does not succeed.
const SampleDatabase& sampleDatabase();

// A program whose times run from a tenth of a nanosecond (single
// assignments) to forty seconds (a loop nest of 8e10 iterations), with tiny
// loops that would lose thousands of times their time in parallel,
// converted under the installation's own profile (whose messages cost what
// they cost). Made once per process.
const SampleDatabase& tinyAndLargeTimes();

// Converts the Fortran files in a directory the same way, keeping the
// database in <directory>/db.
// The profile is one whose messages cost nothing unless `ownProfile` asks
// for the installation's default.
SampleDatabase convertProgram(const std::string& directory, const std::vector<std::string>& files,
                              bool ownProfile = false);

}  // namespace zarn::xgui::test
