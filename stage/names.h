// The name numbering of a running analysis stage (global names, then the
// local names of the current module) and the printable text of a name index,
// plus the small text and integer helpers the stages share.
#pragma once

#include <string>
#include <vector>

namespace zarn {

// Filled by the stage's database reader. Global index 0 is the file pseudo-
// name and 1 the STOP pseudo-name; the last local (index T-1) is the GOTO
// pseudo-name "_control" once zarn.dan has appended it to the module.
struct StageNames {
    std::vector<std::string> globals;     // indices 0 .. G-1, as stored
    std::vector<char> globalIsCommon;     // per global: 1 = COMMON block name, 0 = module name
    std::vector<std::string> locals;      // indices G .. T-1, as stored

    int G() const { return static_cast<int>(globals.size()); }
    int T() const { return G() + static_cast<int>(locals.size()); }
    int packedLength() const { return (T() + 7) / 8; }        // P: bytes of a packed row
    int packedGlobalLength() const { return (G() + 7) / 8; }  // bytes of a packed global row
};

StageNames& Stage_names();

// Printable text of name index i; each call uses the next of three rotating
// buffers, so three texts can be used together (e.g. in one message).
const char* Name_text(int i);

// Free-memory probe of the stages; always ample here.
long Mem_avail();
int Mem_check();

std::size_t Text_lower(std::string& s);  // A-Z only; returns the length
void Text_upper(std::string& s);
void Text_tolower(std::string& s);
std::string Int_text(long i);
long Int_gcd(long a, long b);  // 0 when either is 0 or their signs differ
long Int_lcm(long a, long b);

}  // namespace zarn
