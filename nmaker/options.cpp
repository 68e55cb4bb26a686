// zarn.mak options: the error set, the three compilers, the option handler
// shared by the command line and Makefile.cfg, and the include directories
// that each compiler's -I flags name.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/berror.h"
#include "base/text_stream.h"
#include "nmaker/nmaker.h"
#include "nmaker/paths.h"

namespace zarn::nmaker {

namespace {

// The rows stand in the order of NmakerCode with no gaps, because lookup finds a row by position:
// NmNoEnd is 27, so it reads row 27 - 23 = 4. A row inserted or left out would shift the text of
// every later code.
const ErrInfo messages[] = {
    {NmUnknownOption, 1, 7, "%s (%d): unknown option <%s>", "Args: 1) place, 2) line, 3) option."},
    {NmUnknownExtension, 1, 7, "Unknown file name extension \"%s\".\n\tOnly %s may be used. Sorry",
     "Args: 1) extension, 2) known extensions."},
    {NmNoFileForCommand, 1, 7, "%s (%ld): no file the command `%s' has to be used",
     "Args: 1) project file, 2) line, 3) the line."},
    {NmNoEnvironmentVariable, 1, 7, "There are no \"%s\" environment variable", "Args: 1) variable."},
    {NmNoEnd, 1, 7, "%s (%ld): no <tab>@end command", "Args: 1) project file, 2) line."},
    {NmIllegalCommand, 1, 7, "%s (%ld): illegal command `%s'", "Args: 1) project file, 2) line, 3) command."},
    {NmDollarInFlags, 3, 7,
     "** Warning ** : option string \"%s\"\n"
     "                contains '$' symbol, but can't be interpreted as\n"
     "                makefile variable substitution. It's possible,\n"
     "                you use shell variable. Use $(...) format.\n",
     "Args: 1) flags."},
    {NmNoIncludeDirectory, 3, 7, "%s: no directory, pointed by -I option", "Args: 1) directory."},
    {NmSameDestinations, 3, 7, "files %s from %s and %s from %s have the same destinations, but different flags",
     "Args: 1) file, 2) its project, 3) file, 4) its project."},
    {NmInformation, 4, 7, "%s", "Args: 1) text."},
    {NmSameTargets, 1, 7, "projects %s and %s have the same targets", "Args: 1) project, 2) project."},
    {NmUnsafeName, 1, 7, "name \"%s\" cannot be written into a Makefile: it holds %s",
     "Args: 1) the name, 2) what make or the shell would take for syntax.\nFile and project names in a Makefile "
     "may hold letters, digits, the signs ._+,/@-\nand make variables $(NAME); directory names may hold anything "
     "but a line break."},
    {NmUsersMakefile, 1, 7, "%s was not written by ZARN 77: it is kept, and no Makefile is written",
     "Args: 1) the Makefile's path.\nA Makefile that zarn.mak writes begins with a line of dashes ending in "
     "\"zarn\"; one\nwithout it is the user's own. Give another directory with -p or another name\nwith -name."},
};

// Maps a code of this program's set to its row. A code outside 23 to 35 is reported as an internal
// error, and if that call returns, an entry with empty texts is handed back so the table is not
// indexed out of range.
ErrInfo lookup(int code) {
    if (code < NmUnknownOption || code > NmUsersMakefile) {
        internalError("code of the Makefile generator");
        return {code, 0, 7, "", ""};
    }
    return messages[code - NmUnknownOption];
}

std::string currentDirectory() {
    std::error_code error;
    // The overload with an error code does not throw, so a failure, such as a working directory
    // that was removed, goes through berror like other errors.
    std::string dir = std::filesystem::current_path(error).string();
    if (error) {
        // The error code is copied into errno before the system error is reported, since the
        // filesystem call hands its failure back in the error object.
        errno = error.value();
        berror(ErrSystem, "getcwd");
    }
    return withSlash(dir);
}

enum class Opt { cfg, t, p, cc, cppc, fc, arRanlib, arf, ar, cf, cppf, ff, ldOpt, ldf, ld, inc, lib, name, D };

struct OptionSpec {
    const char* name;
    Opt opt;
    bool exact;     // the whole word is the option
    bool plus;      // takes an optional '+' right after the name
    bool argument;  // takes an argument
};

// In the order the words are tested: "-cfg" before "-cf", "-ar:ranlib"
// before "-arf" and "-ar", "-ld:opt" and "-ldf" before "-ld".
const OptionSpec options[] = {
    {"-cfg", Opt::cfg, false, false, true},      {"-t", Opt::t, false, false, true},
    {"-p", Opt::p, false, false, true},          {"-cc", Opt::cc, false, false, true},
    {"-cppc", Opt::cppc, false, false, true},    {"-fc", Opt::fc, false, false, true},
    {"-ar:ranlib", Opt::arRanlib, true, false, false},
    {"-arf", Opt::arf, false, true, true},       {"-ar", Opt::ar, false, false, true},
    {"-cf", Opt::cf, false, true, true},         {"-cppf", Opt::cppf, false, true, true},
    {"-ff", Opt::ff, false, true, true},         {"-ld:opt", Opt::ldOpt, false, false, false},
    {"-ldf", Opt::ldf, false, true, true},       {"-ld", Opt::ld, false, false, true},
    {"-inc", Opt::inc, false, false, false},     {"-lib", Opt::lib, false, false, false},
    {"-name", Opt::name, false, false, true},    {"-D", Opt::D, false, false, true},
};

// Returns the text from the first character at or after `from` that is neither blank nor tab. When
// there is none, or `from` is at the end of the text, the result is empty, so callers can test for
// a blank word with empty().
std::string skipBlanks(const std::string& text, std::size_t from = 0) {
    std::size_t start = text.find_first_not_of(" \t", from);
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string trimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// An option word split into its option, the '+' mark and the attached text.
struct Matched {
    // Null means the word matches no option; handleOption then treats it as a continuation of
    // flags or as an error.
    const OptionSpec* spec = nullptr;
    // Set for "-ff+" and its like, where it means append, and for "-inc+" and "-lib+", where it
    // means switch on.
    bool add = false;
    // Stays empty when the option stands alone or takes no argument; tokenize reads that emptiness
    // as a sign to look at the next word.
    std::string attached;
};

// Compares the start of the word with the table rows in order, and the first row that fits wins.
// "-cf+ -O2" gives the row of "-cf", add = true and attached "-O2"; "-ff-g" gives "-ff" with
// attached "-g". The word must already be free of leading blanks.
Matched match(const std::string& word) {
    Matched m;
    for (const OptionSpec& spec : options) {
        const std::string name = spec.name;
        if (!word.starts_with(name)) continue;
        // Trailing blanks are ignored here. A longer word goes on to the later rows, so
        // "-ar:ranlibx" ends up as "-ar" with the argument ":ranlibx".
        if (spec.exact && trimEnd(word) != name) continue;
        if (spec.opt == Opt::inc || spec.opt == Opt::lib) {
            // Only the '+' and '-' forms exist; any other word is unknown.
            std::string rest = trimEnd(word.substr(name.size()));
            // Returning without a spec makes "-include" an unknown word, so after a flags option
            // it is added to those flags instead of being taken for "-inc".
            if (rest != "+" && rest != "-") return m;
            m.spec = &spec;
            m.add = rest == "+";
            return m;
        }
        m.spec = &spec;
        std::size_t at = name.size();
        // The '+' counts as a mark only directly behind the name: "-ff+ -g" adds "-g", while "-ff
        // +x" replaces the flags with "+x".
        if (spec.plus && at < word.size() && word[at] == '+') {
            m.add = true;
            ++at;
        }
        if (spec.argument) m.attached = skipBlanks(word, at);
        return m;
    }
    return m;
}

// Wording for the replacement warning of one kind of flags: whose flags changed and which option
// form would have added to them.
struct FlagsKind {
    const char* what;
    const char* addForm;
};
// The position is the `kind` number that handleOption passes to setFlags, 0 to 4, and also the
// index into Nmaker::replacements. A new kind needs a row here and a larger replacements array.
const FlagsKind flagsKinds[] = {{"FORTRAN compiler", "-ff+"}, {"C compiler", "-cf+"}, {"C++ compiler", "-cppf+"},
                                {"loader", "-ldf+"},          {"archivator", "-arf+"}};

// Replaces or extends one flags string inside nm and remembers its address for continuation words.
// `flags` must therefore be a string that lives as long as nm and does not move.
void setFlags(Nmaker& nm, std::string& flags, int kind, bool add, const std::string& argument) {
    if (add) {
        // The blank goes in front even when the flags are still empty, so adding "-g" to nothing
        // gives " -g".
        flags += " " + argument;
    } else {
        // The count rises on every replacement, but the first one stays silent because it replaces
        // the default value. The increment stands before the && so that it also happens while
        // warnings are off.
        if (++nm.replacements[kind] > 1 && nm.warnings)
            std::fprintf(stderr,
                         "**Warning** : previous flags <%s>\n"
                         "              for %s were changed by new flags\n"
                         "              <%s>.\n"
                         "              To add flags use %s option.\n",
                         flags.c_str(), flagsKinds[kind].what, argument.c_str(), flagsKinds[kind].addForm);
        flags = argument;
    }
    // Set after adding as well as after replacing, so unknown words that follow land behind the
    // newest flags of this kind.
    nm.lastFlags = &flags;
}

// One option word. `next` is the following command-line word when the
// option takes it as its argument; configuration lines have none.
void handleOption(Nmaker& nm, const std::string& rawWord, const std::optional<std::string>& next, bool commandLine) {
    // Configuration lines arrive with their leading blanks, and match compares from the first
    // character, so they are removed here. A blank line ends at the next check and leaves
    // lastFlags as it was.
    const std::string word = skipBlanks(rawWord);
    if (word.empty()) return;
    Matched m = match(word);
    if (!m.spec) {
        // Words that are no option continue the last flags option. With "-ff -g -O2" on the
        // command line, "-g" is the argument of "-ff" and "-O2" arrives here, giving "-g -O2".
        if (nm.lastFlags) {
            *nm.lastFlags += " " + word;
        } else {
            // The cast to int matches the %d in this message's format; the other messages with a
            // line number use %ld and need a long.
            berror(NmUnknownOption, nm.location.c_str(), static_cast<int>(nm.locationLine), word.c_str());
        }
        return;
    }
    std::string argument = m.attached;
    // Text attached to the option takes precedence. If there is neither attached text nor a next
    // word, the argument stays empty and is stored like that.
    if (m.spec->argument && argument.empty() && next) argument = *next;
    const Opt opt = m.spec->opt;
    const bool flagsOption =
        opt == Opt::ff || opt == Opt::cf || opt == Opt::cppf || opt == Opt::ldf || opt == Opt::arf;
    // Any other option ends the continuation: after "-ff -g", "-cc gcc", a lone "-O2" is reported
    // as unknown instead of joining the FORTRAN flags.
    if (!flagsOption) nm.lastFlags = nullptr;
    switch (opt) {
        case Opt::cfg:
            // A "-cfg" line within a configuration file has no effect, so one configuration file
            // cannot lead to another.
            if (commandLine) nm.env.cfgPath = argument;
            break;
        case Opt::t:
            addProject(nm, argument);
            break;
        case Opt::p:
            // The first -p wins. readOptions handles the command line's -p words before it reads
            // the configuration file, so they take precedence over a -p line there, and the second
            // pass over the same words changes nothing.
            if (!nm.pathTaken) {
                nm.pathTaken = true;
                // A relative path is taken from the directory the program was started in. Project
                // lookup, Makefile.cfg and relative -I directories all build on the result.
                nm.env.defaultPath = withSlash(normalPath(absoluteIn(nm.settings.currentDir, argument)));
            }
            break;
        case Opt::cc: nm.compiler(SrcType_C).name = argument; break;
        case Opt::cppc: nm.compiler(SrcType_CPP).name = argument; break;
        case Opt::fc: nm.compiler(SrcType_F).name = argument; break;
        case Opt::arRanlib: nm.settings.ranlib = true; break;
        case Opt::ar: nm.env.archiver = argument; break;
        case Opt::ldOpt: nm.settings.linkWithoutObjects = true; break;
        case Opt::ld: nm.env.linker = argument; break;
        case Opt::inc: nm.settings.includeDeps = m.add; break;
        case Opt::lib: nm.settings.libraryDeps = m.add; break;
        case Opt::name: nm.env.makefileName = argument; break;
        // Values pile up in the order given, those of the configuration file first. The early pass
        // of readOptions skips -D, which keeps them from being stored twice.
        case Opt::D: nm.env.definitions.push_back(argument); break;
        // The numbers 0 to 4 in these calls are positions in flagsKinds and replacements and have
        // to agree with both.
        case Opt::ff: setFlags(nm, nm.compiler(SrcType_F).flags, 0, m.add, argument); break;
        case Opt::cf: setFlags(nm, nm.compiler(SrcType_C).flags, 1, m.add, argument); break;
        case Opt::cppf: setFlags(nm, nm.compiler(SrcType_CPP).flags, 2, m.add, argument); break;
        case Opt::ldf: setFlags(nm, nm.env.linkerFlags, 3, m.add, argument); break;
        case Opt::arf: setFlags(nm, nm.env.archiverFlags, 4, m.add, argument); break;
    }
}

// A command-line word with the word its option takes as argument. The
// argument is the next word whatever it holds: an empty word, "-pthread",
// "-ldl" or "-h" after an option are values, never options.
struct Token {
    std::string word;
    // Without a value when the option takes no argument, has it attached, or is the last word. A
    // present but empty string means the user gave an empty argument.
    std::optional<std::string> next;
};

// Pairs options with their arguments once, before any option is carried out, so both passes of
// readOptions see the same division. The words "-ff", "-pthread", "-t", "a" become two tokens;
// without the pairing "-pthread" would be read as "-p" with the argument "thread".
std::vector<Token> tokenize(const std::vector<std::string>& words) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Token token{words[i], std::nullopt};
        const std::string word = skipBlanks(words[i]);
        Matched m = match(word);
        // The ++i consumes the argument word, so it is not looked at again as an option. match is
        // the same function handleOption uses, which keeps the two in agreement on what takes an
        // argument.
        if (m.spec && m.spec->argument && m.attached.empty() && i + 1 < words.size()) token.next = words[++i];
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Compares the whole word, so "-help" counts but "-helpme" does not. readOptions asks this only
// for the option word of a token, not for its argument.
bool isHelpWord(const std::string& word) {
    return word == "-?" || word == "-h" || word == "-help" || word == "--help";
}

}  // namespace

// Runs of blanks and tabs count as one separator, and a blank line gives an empty list. Quotes
// have no meaning here: "-I 'a b'" yields three words.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(" \t", start)) != std::string::npos) {
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        start = end;
    }
    return words;
}

void registerMessages() {
    Err_addSet(ErrCode_first, ErrCode_last, Err_info, nullptr);
    // The bounds passed are 22 and 36, one outside the codes 23 to 35 that lookup accepts. A code
    // added after NmUsersMakefile needs changes in the enum, the table, lookup's check and here.
    Err_addSet(NmUnknownOption - 1, NmUsersMakefile + 1, lookup, nullptr);
}

// The extension includes its dot and case matters: ".c" belongs to the C compiler and ".C" to C++.
bool Compiler::hasExt(const std::string& ext) const {
    for (const std::string& e : exts)
        if (e == ext) return true;
    return false;
}

Nmaker::Nmaker() {
    settings.notice = "Makefile generator of the ZARN parallelizing system.";
    settings.currentDir = currentDirectory();
    // Without HOME the string stays empty, and readOptions then does not look for a Makefile.cfg
    // there.
    if (const char* home = std::getenv("HOME")) settings.homeDir = home;
    // Sized once and then left alone: lastFlags may point at the flags string inside an element,
    // and growing the vector later would leave that pointer dangling. The order F, C, CPP must
    // follow SrcType, as compiler() computes the index from it.
    compilers.resize(3);
    compilers[0].srcType = SrcType_F;
    compilers[0].prefix = "F";
    compilers[0].name = "f77";
    compilers[0].exts = {".f", ".for", ".f77"};
    compilers[1].srcType = SrcType_C;
    compilers[1].prefix = "C";
    compilers[1].name = "cc";
    compilers[1].exts = {".c"};
    compilers[2].srcType = SrcType_CPP;
    compilers[2].prefix = "CPP";
    compilers[2].name = "g++";
    compilers[2].exts = {".cxx", ".cc", ".C", ".cpp"};
    env.defaultPath = settings.currentDir;
}

Compiler& Nmaker::compiler(int srcType) {
    // Valid kinds are 1 to 3. SrcType_unknown is 0 and would give the index -1, far outside the
    // vector once converted to size_t.
    if (srcType < SrcType_F || srcType > SrcType_CPP) internalError("SrcType_F <= srcType && srcType <= SrcType_CPP");
    return compilers[static_cast<std::size_t>(srcType - 1)];
}

// The cast reuses the range check and index of the other overload, which changes no member.
const Compiler& Nmaker::compiler(int srcType) const { return const_cast<Nmaker*>(this)->compiler(srcType); }

// The whole line goes in as a single word, so "-ff+ -Nstack 16384" keeps everything after the '+'
// as one argument. No next word is passed: an argument has to be on the option's own line.
void handleConfigLine(Nmaker& nm, const std::string& line) { handleOption(nm, line, std::nullopt, false); }

void readConfigFile(Nmaker& nm, const std::string& path, bool quiet) {
    TextStream in(path, "r", quiet);
    if (!in.isOpen()) return;
    // Replacement warnings are on only while a configuration file is read. There a second "-ff" is
    // probably unintended, whereas the command line is meant to override.
    nm.warnings = true;
    std::string line;
    for (long number = 1; in.readLine(line); ++number) {
        nm.location = path;
        nm.locationLine = number;
        const std::string text = skipBlanks(line);
        if (text.starts_with("#")) continue;
        std::vector<std::string> words = wordsOf(text);
        // "@begin" needs a name behind it to open a block; alone it goes to handleConfigLine like
        // any other line.
        if (words.size() >= 2 && words[0] == "@begin") {
            // Pass-through text up to a line that is "@end" alone. The file may
            // end inside the text: the text ends there.
            while (in.readLine(line)) {
                ++number;
                std::vector<std::string> inner = wordsOf(line);
                if (inner.size() == 1 && inner[0] == "@end") break;
                // The line is stored as read, with its leading tab, because make recognises recipe
                // lines by that tab.
                nm.env.text.push_back(line);
            }
            continue;
        }
        handleConfigLine(nm, line);
    }
    nm.warnings = false;
}

// Rebuilds the compiler's include search from its final flags, so it has to run after all options
// are handled. incDirs, oriIncDirs and incDirMissing are parallel: index k means the same
// directory in all three.
void setupIncludeDirs(Nmaker& nm, Compiler& compiler) {
    compiler.incDirs = {nm.env.defaultPath};
    compiler.oriIncDirs = {"."};
    compiler.incDirMissing = {false};
    // Each -I word with every $(NAME) in it replaced by the variable's value;
    // the word as written is the directory's written form.
    if (compiler.flags.find("$(") == std::string::npos && compiler.flags.find('$') != std::string::npos)
        berror(NmDollarInFlags, compiler.flags.c_str());
    std::vector<std::string> real;
    std::vector<std::string> written;
    const std::string& flags = compiler.flags;
    // Finds "-I" anywhere in the flags. Since wordsOf skips blanks, "-Iinc" and "-I inc" both give
    // "inc"; an "-I" at the very end gives an empty word, which is dropped below.
    for (std::size_t at = flags.find("-I"); at != std::string::npos; at = flags.find("-I", at + 2)) {
        std::vector<std::string> after = wordsOf(flags.substr(at + 2));
        const std::string word = after.empty() ? std::string() : after.front();
        std::string expanded;
        std::size_t from = 0;
        // With HOME set to /u/a, "$(HOME)/inc" has open = 0 and close = 6, so expanded becomes
        // "/u/a", from becomes 7, and the rest "/inc" is appended after the loop. An unclosed "$("
        // ends the loop and stays as written.
        for (std::size_t open; (open = word.find("$(", from)) != std::string::npos;) {
            std::size_t close = word.find(')', open);
            if (close == std::string::npos) break;
            const std::string variable = word.substr(open + 2, close - open - 2);
            const char* value = std::getenv(variable.c_str());
            if (!value) berror(NmNoEnvironmentVariable, variable.c_str());
            expanded += word.substr(from, open - from) + (value ? value : "");
            from = close + 1;
        }
        real.push_back(expanded + word.substr(from));
        written.push_back(word);
    }
    for (std::size_t k = 0; k < real.size(); ++k) {
        if (real[k].empty()) continue;
        // Relative directories count from the Makefile's directory, not from where the program was
        // started, because the compiler commands are to run there.
        std::string dir = withSlash(normalPath(absoluteIn(nm.env.defaultPath, real[k])));
        bool known = false;
        // A directory already in the list is skipped, so it keeps its earlier place in the search
        // order and its first written form.
        for (const std::string& d : compiler.incDirs) known = known || d == dir;
        if (known) continue;
        std::error_code error;
        // With the error code overload a failed lookup returns false instead of throwing, so an
        // unreadable path also counts as missing.
        bool missing = !std::filesystem::is_directory(dir, error);
        compiler.incDirs.push_back(dir);
        compiler.oriIncDirs.push_back(written[k]);
        // A missing directory is still entered in all three lists, which keeps their indexes
        // aligned.
        compiler.incDirMissing.push_back(missing);
        if (missing) berror(NmNoIncludeDirectory, dir.c_str());
    }
}

// Works in two passes over the same tokens. The first applies just what is needed to find the
// configuration file; then that file is read, and the second pass applies the whole command line
// on top of it.
Request readOptions(Nmaker& nm, const std::vector<std::string>& words) {
    const std::vector<Token> tokens = tokenize(words);
    nm.location = "options";
    nm.locationLine = 1;
    for (const Token& token : tokens) {
        const std::string word = skipBlanks(token.word);
        // Message list and help requests return before any configuration file is read and before
        // projects are searched.
        if (word == "-MessageList") return Request::messageList;
        if (isHelpWord(word)) return Request::usage;
        // Other options must wait: flags set now would be replaced by the configuration file, and
        // -t would add its projects twice.
        if (word.starts_with("-p") || word.starts_with("-cfg")) handleOption(nm, token.word, token.next, true);
    }

    if (!nm.env.cfgPath.empty()) {
        readConfigFile(nm, nm.env.cfgPath, false);
    } else {
        // At most one configuration file is read. The probe tells whether the one beside the
        // Makefile can be opened; if so, the one in the home directory is not consulted.
        TextStream probe(nm.env.defaultPath + "Makefile.cfg", "r", true);
        if (probe.isOpen()) {
            probe.close();
            readConfigFile(nm, nm.env.defaultPath + "Makefile.cfg", true);
        } else if (!nm.settings.homeDir.empty()) {
            readConfigFile(nm, withSlash(nm.settings.homeDir) + "Makefile.cfg", true);
        }
    }

    nm.location = "line options";
    nm.locationLine = 1;
    nm.warnings = false;
    // Flags given here override without a warning: with "-ff -g" in the file, "-ff -O" leaves
    // "-O", while "-ff+ -O" leaves "-g -O".
    for (const Token& token : tokens) handleOption(nm, token.word, token.next, true);

    for (Compiler& compiler : nm.compilers) setupIncludeDirs(nm, compiler);
    // One -t, on the command line or in the configuration file, is enough to turn off the search
    // for project files.
    if (nm.env.projects.empty()) findProjects(nm);
    return Request::run;
}

std::string usageText(const Nmaker& nm) {
    const char* p = nm.settings.programName.c_str();
    std::string text = nm.settings.programName + " version " + nm.settings.version + ". " + nm.settings.system +
                       "\n" + nm.settings.notice + "\n";
    char buffer[4096];
    // snprintf cuts the text at 4095 characters, so a longer help text needs a larger buffer. The
    // three %s take the program name; another one, or a plain percent sign, has to be matched by
    // an argument or doubled.
    std::snprintf(buffer, sizeof buffer,
                  "Usage: %s [<options>]\n"
                  "Available options:\n"
                  "    -? or -h          = for help\n"
                  "    -MessageList      = list of all messages\n"
                  "    -t <target>[.prj] = build <target> depended on files from project file\n"
                  "                        <target>.prj (all *.prj files of -p by default)\n"
                  "    -p <path>         = directory of the makefile and of the project files\n"
                  "                        (current directory by default)\n"
                  "    -cfg <file>       = configuration file (Makefile.cfg of -p or of $HOME\n"
                  "                        by default)\n"
                  "    -name <makefile>  = name of the makefile (Makefile by default)\n"
                  "    -fc <compiler>    = FORTRAN compiler (f77 by default)\n"
                  "    -ff[+] <flags>    = FORTRAN compiler flags; '+' adds them\n"
                  "    -cc <compiler>    = C compiler (cc by default)\n"
                  "    -cf[+] <flags>    = C compiler flags\n"
                  "    -cppc <compiler>  = C++ compiler (g++ by default)\n"
                  "    -cppf[+] <flags>  = C++ compiler flags\n"
                  "    -ld <linker>      = linker (the compiler of the project's sources by default)\n"
                  "    -ldf[+] <flags>   = linker flags\n"
                  "    -ld:opt           = link command without the list of objects\n"
                  "    -ar <archiver>    = archiver (ar by default)\n"
                  "    -arf[+] <flags>   = archiver flags (rv by default)\n"
                  "    -ar:ranlib        = run ranlib after archiving\n"
                  "    -inc+ or -inc-    = with (by default) or without include dependencies\n"
                  "    -lib+ or -lib-    = with or without (by default) library dependencies\n"
                  "    -D <text>         = a line of definitions at the top of the makefile\n"
                  "  Example:\n"
                  "    %s -t path1/target1 -t path2/target2.prj -fc f77 -ff '-z -g'\n"
                  "\n"
                  "Project file <target>.prj, one item a line:\n"
                  "    # comment\n"
                  "    <file> [<destination directory>] [<flags>]\n"
                  "    <tab>@-<command>, <tab>@+<command>, <tab>@=<command>\n"
                  "                      = run before, after or instead of compiling the file above\n"
                  "    @-<command>, @+<command>, @=<command>\n"
                  "                      = run before, after or instead of building the target\n"
                  "    @begin before|after|instead ... @end (<tab>@begin ... <tab>@end for a file)\n"
                  "                      = a group of such commands, one a line\n"
                  "    @standalone       = the target is not built by default\n"
                  "  A <target> ending in .a is a library built with the archiver.\n"
                  "\n"
                  "Configuration file: one option of %s a line, its argument after it;\n"
                  "lines beginning with # are comments; the lines between @begin <name> and\n"
                  "@end are copied to the end of the makefile. Options of the command line\n"
                  "override those of the file. Example Makefile.cfg:\n"
                  "    -fc  nf77\n"
                  "    -ff  -g\n"
                  "    -ff+ -Nstack 16384 -Ncomm 71680\n"
                  "    -cppc g++\n"
                  "    -cppf -Wmissing-prototypes -funsigned-char\n",
                  p, p, p);
    return text + buffer;
}

}  // namespace zarn::nmaker
