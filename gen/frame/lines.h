// The generator's routines write the parallel program one statement at a
// time at the current nesting depth; these are the few words they all use
// for it, over the output manager's line writer.
#pragma once

#include "flow/output/out.h"

#include <string>

namespace zarn::gen_lines {

inline void code(const char* text) { Out_code_puts(text); }
inline void code(const std::string& text) { Out_code_puts(text.c_str()); }
inline void in() { Out_incNest(); }
inline void out() { Out_decNest(); }
inline std::string num(long n) { return std::to_string(n); }

}  // namespace zarn::gen_lines
