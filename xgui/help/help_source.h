// The source of the help texts, from which the build makes xzarn.hlp and
// xzarn.ndx: topics with symbolic links by title, so that nobody ever writes
// a byte offset by hand.
//
//   # a comment line
//   == Title of the topic
//   key: a key a window passes to the help viewer
//   Body lines. A link is {Title of another topic} or {text shown|Title};
//   a brace of the text itself is doubled: {{ and }}.
//   see: Title one; Title two        (related topics, listed apart too)
//   @index                           (links to every topic, by title)
//
// The first topic is the contents. Every title is also a key of the index.
#pragma once

#include <string>
#include <vector>

namespace zarn::xgui::helpsource {

struct BuiltHelp {
    std::string helpText;   // xzarn.hlp
    std::string indexText;  // xzarn.ndx
    std::vector<std::string> errors;  // "line N: ..." ; nothing is built when there are any
};

BuiltHelp buildHelp(const std::string& source);

}  // namespace zarn::xgui::helpsource
