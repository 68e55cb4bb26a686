// Reader of the joined source 0.src and its line maps 0.ds and 0.fn: the
// analysis stages fetch a statement by the 0.src line of its first card and
// map a joined line back to the user's file and line.
#pragma once

#include <string>

namespace zarn {

// A null `p` closes 0.src and resets the reader (result 0). Otherwise the
// next statement (first card whole, then columns 7-72 of each continuation
// card) goes to buffer and its 0.src line is returned; 0 at the end of the
// file, after which the reader starts again at the top.
int Src_nextStatement(const char* p, std::string& buffer);
// The statement that starts at 0.src line n: 1 and the text in buffer, or 0
// (and n set to 0) when no statement starts there.
int get_line(const char* p, std::string& buffer, int& n);
// As get_line, through an index of known statement positions when an index
// size is set.
int Src_getline(const char* p, std::string& buffer, int& n);
// Size of the line index (0 switches it off); set before the first use.
void Src_setIndexSize(int size);

// Reads the source file names of 0.fn.
void Src_readFileNames();
// Source file and line of 0.src line n (from 1); null when 0.fn has not been
// read. n = -1 closes 0.ds and returns null.
const char* Src_locate(long n, long& line);

}  // namespace zarn
