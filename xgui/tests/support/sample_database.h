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

// Converts the Fortran files in a directory the same way, keeping the
// database in <directory>/db.
SampleDatabase convertProgram(const std::string& directory, const std::vector<std::string>& files);

}  // namespace zarn::xgui::test
