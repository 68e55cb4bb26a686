// The user's names that meet the names the generator invents. The parallel
// program holds both in one name space: its own names (zarn_..., the
// suffixes ..._zarn... of a loop's names, the programs and routines master,
// worker, master_main and worker_main, the transferable names <block>_1 and
// <member>_<k> of COMMON blocks) and every name of the user's program. A
// user name that meets one of them gets a fresh spelling in everything the
// generator writes, so the generated names never have to change.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarn {

struct Prog;

class UserNames {
public:
    // Whether a name (any case) is one the generator may write of its own.
    static bool isGeneratedName(std::string_view name);

    // The user's names of a program that meet a generated one, each with
    // its fresh spelling, and the routines outside the program that do,
    // which cannot be renamed.
    static UserNames of(Prog* prog);

    bool empty() const { return spelling_.empty(); }
    const std::vector<std::string>& outsideRoutines() const { return outside_; }
    // The fresh spelling of a name (lower case), or the name itself.
    std::string spell(std::string_view name) const;
    // A Fortran text with the renamed names respelled: names outside
    // character constants; a quote left open at the end is reported in
    // `quote` (0 none) and closes the constant on the next card.
    std::string respell(std::string_view text, char* quote = nullptr) const;
    // The card of a fixed-form source line: its label field, column 6 and
    // comment lines stay as they are. `quote` carries an open character
    // constant from one card of a statement to the next.
    std::string respellCard(const std::string& line, char& quote) const;

    // Gives the model the fresh spellings: global and local names, bound
    // and loop texts, descriptor texts.
    void applyTo(Prog* prog) const;

    // Sets a spelling by hand (lower case), as a test of the respelling does.
    void add(const std::string& name, const std::string& fresh) { spelling_[name] = fresh; }

private:
    std::unordered_map<std::string, std::string> spelling_;  // lower case
    std::vector<std::string> outside_;
};

}  // namespace zarn
