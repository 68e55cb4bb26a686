// A small program model for the tests of the statement table and the model
// file: two modules (the main program calling a subroutine), an LPF tree
// with a parallel DO loop, statements with every optional part, and the
// database files the model reads (0.ds) in a directory of the test's own.
#pragma once

#include <cstdint>
#include <string>

#include "flow/options/env.h"
#include "flow/prog/prog.h"

namespace zarn {

// Writes <dir>/0.ds for lines 1..lines: lines up to `split` come from file
// 0 (line n), the others from file 1 (line n - split).
void writeSourceLines(const std::string& dir, std::int32_t lines, std::int32_t split);

// The current Env must name `dir` as tmpDir. The model:
//   global names 0..5 (2 "*main" and 3 "sub" modules, 4 a COMMON block with
//   member 5) and a generated COMMON block 6;
//   module 2 (lines 1..10): level 2..8 = { statement 2, DO loop 3..7 whose
//   body level holds 4 and 5, CALL 8 (calls module 3) }; statement 9 has no
//   instruction; module 3 (lines 11..20): level { 12, 13 }.
Prog* buildSampleModel(const std::string& dir);

// A project of two files, "main.f" (number 0) and "sub.f" (number 1).
void addSampleFiles(Prog* prog);

// What Prog_prn writes, with the capacities of strings taken out.
std::string dumpOf(const Prog* prog);
// The same without the statements' swap-file lengths, which only a model
// that swapped has.
std::string withoutStorage(const std::string& dump);

}  // namespace zarn
