// Names in place of numbers in the text dumps: global names by their 0.gn
// line, local names by their NameId, and the pseudo-names every stage knows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

class DumpNames {
public:
    void setGlobals(std::vector<std::string> globals) { globals_ = std::move(globals); }
    void setLocals(std::vector<std::string> locals) { locals_ = std::move(locals); }
    std::size_t globalCount() const { return globals_.size(); }

    // A global name (0.gn line); "#<id>" for an id outside the table.
    std::string global(std::int32_t id) const;
    // Any NameId of a per-module record: global, local, or a pseudo-name.
    std::string name(std::int32_t id) const;

private:
    std::vector<std::string> globals_;
    std::vector<std::string> locals_;
};

}  // namespace zarn
