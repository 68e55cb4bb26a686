// Comments of generated files: the boxed header that names every generated
// file, the explanatory comments written before generated routines with
// -cb, and the comment writer under both (tagged lines, borders, words kept
// whole), which the generator also uses for pragma lines.
#pragma once

#include <cstdint>

#include "formats/parallel/comment_kind.h"

namespace zarn {

struct Ins;
struct Obj;
struct Prog;

enum CommentType : int {
    CommentType_text = 0,    // the text alone
    CommentType_box = 1,     // top border, text, bottom border
    CommentType_top = 2,     // the top border alone
    CommentType_bottom = 3,  // the bottom border alone
};

// The text lines of a comment never pass this column; the tag "zarn"
// stands in columns 74 to 77.
inline constexpr int commentTextWidth = 70;

// Writes text as comment lines through Out_putRaw. indent: blanks after the
// "C"; breakChar: put after every line but the last; untagged: no fill and
// no tag on text lines. Returns the characters of the last line written.
int Comment_put(const char* text, int type, int indent, char breakChar, int untagged);

// The comment of a kind (CommentKind): file headers always, explanations
// only with -cb. The overloads carry the kind's argument, as the table
// notes it: a module number, a level or an instruction node, or a module
// number and an instruction.
void Comment_header(Prog* prog, int kind);
void Comment_header(Prog* prog, int kind, std::int32_t moduleNum);
void Comment_header(Prog* prog, int kind, Obj* node);
void Comment_header(Prog* prog, int kind, std::int32_t moduleNum, Ins* ins);

// The banner that ends every file header.
const char* Comment_banner();

}  // namespace zarn
