// Reader of the joined source 0.src and its line maps 0.ds and 0.fn: the
// analysis stages fetch a statement by the 0.src line of its first card and
// map a joined line back to the user's file and line.
#pragma once

#include <string>
#include <vector>

#include "stage/fixed_form.h"

namespace zarn {

struct NFILE;

// What one reader keeps between calls: 0.src open at the card after the
// last statement, with its line index, and 0.ds open with the file names of
// 0.fn. A stage keeps its reader in its own context and passes it down; the
// files close with the reader. Only the functions below touch the fields.
struct SourceReader {
    // One physical line of 0.src.
    struct Card {
        CardKind kind = CardKind::empty;
        std::string text;   // initial card: the card; continuation: its statement field
        long line = 0;      // 0.src line number
        long position = 0;  // file position of its first character
    };

    NFILE* source = nullptr;
    long lineCounter = 0;  // lines read so far
    bool haveLookahead = false;
    Card lookahead;
    std::vector<long> lineIndex;  // file position of the statement at each line; 0 = unknown
    int indexSize = 0;

    std::vector<std::string> sourceFiles;
    NFILE* lineMap = nullptr;

    SourceReader() = default;
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;
};

// A null `p` closes 0.src and resets the reader (result 0). Otherwise the
// next statement (first card whole, then columns 7-72 of each continuation
// card) goes to buffer and its 0.src line is returned; 0 at the end of the
// file, after which the reader starts again at the top.
int Src_nextStatement(SourceReader& src, const char* p, std::string& buffer);
// The statement that starts at 0.src line n: 1 and the text in buffer, or 0
// (and n set to 0) when no statement starts there.
int get_line(SourceReader& src, const char* p, std::string& buffer, int& n);
// As get_line, through an index of known statement positions when an index
// size is set.
int Src_getline(SourceReader& src, const char* p, std::string& buffer, int& n);
// Size of the line index (0 switches it off); set before the first use.
void Src_setIndexSize(SourceReader& src, int size);

// Reads the source file names of 0.fn.
void Src_readFileNames(SourceReader& src);
// Source file and line of 0.src line n (from 1); null when 0.fn has not been
// read. n = -1 closes 0.ds and returns null.
const char* Src_locate(SourceReader& src, long n, long& line);

}  // namespace zarn
