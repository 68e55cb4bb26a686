// The parse of a descriptor item's three marked-up strings into the texts of
// a transfer: the reference with its sections, the statements before and
// after the transfer. The code generator writes these texts into the
// parallel program; the GUI shows the same parse to the user, so both read
// the strings through this one parser. A malformed string is reported as the
// condition it broke, never by ending the program: the generator makes that
// an internal error, the GUI shows the item's raw text with a message.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zarn {

enum class TitemMode {
    generate,  // texts of the generated program
    display,   // texts shown to the user: overlaps kept, no placeholders
};

// One section or subscript of a reference.
struct TitemSection {
    int dimnum = 0;
    bool hasOver = false;
    bool hasBigLoop = false;
    bool isSection = false;
    std::string index, low, up, up1, step, over;
};

// The names a parse writes into its texts. Each is asked for only when a
// text needs it and in the order the texts are read, since asking may make
// the name in the generated program.
struct TitemNames {
    std::function<std::string()> loopCopy;    // the copy of the loop variable
    std::function<std::string()> partUp;      // the upper bound of the node's part
    std::function<std::string(int)> dimName;  // the loop variable of a section
    std::function<std::string()> temp;        // what "#" names in the second string
    std::function<void()> starOverlap;        // an undetermined overlap was met
};

struct TitemTexts {
    std::string name, ref, subsText, text2, text3;
    std::vector<TitemSection> dims;
    std::string copy;  // the loop copy, asked for when a string holds "$"
    bool hasBigLoop = false;
    bool hasOver = false;
    std::vector<std::string> faults;  // the conditions broken, in the order met
};

// The text with each "$" (the loop variable) replaced by `by`.
std::string Titem_replaceLoop(const std::string& text, const std::string& by);

// Reads the section opening at s[i]; i is left after its close. `warn`
// reports an undetermined overlap ("*") instead of keeping it as one;
// `chosen` keeps the bounds of the dimension a strided transfer runs over
// as written; `hasOver` is set when the section has an overlap. Returns the
// broken condition, or "" when the section parsed.
std::string Titem_parseSection(bool& hasOver, const std::string& s, std::size_t& i, TitemSection& p, bool warn,
                               bool chosen, const TitemNames& names);

// Parses the three strings into name, ref with its dims, subsText, text2 and
// text3. A fault in a statement string is noted in `faults` and the parse
// goes on; a fault in the reference ends it and gives false.
[[nodiscard]] bool Titem_parseTexts(TitemTexts& t, const std::string& s1, const std::string& s2, const std::string& s3,
                      TitemMode mode, const TitemNames& names);

// The one-line description of a transferred name and section for the user:
// a COMMON member as /BLOCK.NAME/, its sections as "( low:up:step|overlap, ...
// )" (a step of 1 and an overlap of 0 left out), then the statements around the
// transfer. A string that does not parse gives its raw text, control characters
// in caret notation, and the broken condition in `error`.
struct TitemDisplay {
    std::string text;
    std::string error;
};
TitemDisplay Titem_displayText(const std::string& s1, const std::string& s2, const std::string& s3,
                               const std::function<std::string()>& loopCopy);

}  // namespace zarn
