// Reader of the profile manifest: the readable list of fun.std's nodes, each
// profile naming the text files whose concatenation is its entry.  The build
// tool turns it into the database; tests read it to compare the database with
// its sources.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/funstd_writer.h"

namespace zarn {

// One profile line of the manifest.
struct ProfileSource {
    std::string path;                // entry path inside fun.std, e.g. "Generic/f77"
    std::string tools;               // configuration set installed as config/<path>/
    std::vector<std::string> parts;  // text files, relative to the parts directory
    std::string comment;
    std::string text;                // the parts joined, each ending in a newline
};

struct ProfileManifest {
    std::vector<FunStdItem> tree;        // top level of the database
    std::vector<ProfileSource> profiles; // in manifest order
    std::string error;                   // "<file>:<line>: <what>" on failure
};

// Reads the manifest and every part it names from `partsDir`.
//
// Manifest lines (blank lines and lines starting with '#' are skipped):
//   group   <path>                                 | <comment>
//   profile <path> <tools> <part> [<part> ...]     | <comment>
// A node's parent group comes before it; siblings keep the manifest's order.
ProfileManifest ProfileManifest_read(const std::filesystem::path& manifest,
                                     const std::filesystem::path& partsDir);

}  // namespace zarn
