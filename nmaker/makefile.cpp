// The Makefile that zarn.mak writes: tools, one target per project with its
// objects, a rule per object with its include dependencies, suffix rules and
// the housekeeping targets, then the pass-through text of Makefile.cfg.
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/berror.h"
#include "nmaker/nmaker.h"
#include "nmaker/paths.h"
#include "zivid/directory_mark.h"
#include "zivid/nfile_os.h"
#include "zivid/trusted_open.h"

namespace zarn::nmaker {

namespace {

// The ranges are spelled out instead of calling isalnum, so the locale cannot widen the set, and
// bytes above 0x7f are refused whatever the sign of char. A blank, ':', ';', '$' or a quote would
// mean something to make or to the shell.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._+,/@-").find(c) != std::string_view::npos;
}

// What a character is called in the refusal.
std::string described(char c) {
    switch (c) {
        case '\n': return "a line break";
        case ' ': return "a blank";
        case '\t': return "a tab";
        default: break;
    }
    // The cast matters where char is signed: a byte such as 0xe9 would be negative, compare below
    // 0x20 and be called a control character instead of being shown.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character";
    return std::string("'") + c + "'";
}

// makeWord, singleLine and makeVariableValue count on this not returning: they have no path of
// their own for a refused character.
[[noreturn]] void refuseName(const std::string& text, char c) {
    berror(NmUnsafeName, text.c_str(), described(c).c_str());
    std::abort();  // not reached: the message is fatal
}

// An empty directory leaves the name bare, so it is relative to the place where make runs.
std::string inDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : withSlash(dir) + name;
}

// Cuts at the last dot: "a.b.f" gives "a.b", and a name without a dot comes back whole. A dot in a
// directory part would count too, so pass the bare file name.
std::string stemOf(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The source path is not compared: two files of the same name from different directories are one
// destination when their destDir is the same.
bool sameDestination(const File& a, const File& b) { return a.name == b.name && a.destDir == b.destDir; }

// Every file of all projects in slot and list order.
std::vector<const File*> allFiles(const NmEnv& env) {
    std::vector<const File*> files;
    for (const auto& project : env.projects)
        for (const auto& file : project->files) files.push_back(file.get());
    return files;
}

void collectDeps(const Nmaker& nm, const File* file, std::vector<const File*>& deps) {
    for (const File* d : deps)
        if (sameDestination(*d, *file)) return;
    deps.push_back(file);
    if (!nm.settings.includeDeps) return;
    for (const File* inc : file->incFiles) collectDeps(nm, inc, deps);
}

// Collects the whole Makefile in out_ and touches no file, so a name refused halfway leaves the
// old Makefile as it was. It keeps references to the Nmaker, which must outlive it, and text()
// appends to out_, so one Writer serves for one call.
class Writer {
public:
    explicit Writer(const Nmaker& nm) : nm_(nm), env_(nm.env) {}

    std::string text() {
        // The order is binding. make expands prerequisites while it reads a rule, so MAKEFILE and
        // the TARGETn variables must be defined before the rules that name them. _all_targets_
        // must also stay the first ordinary target, because a plain "make" builds that one.
        header();
        definitions();
        tools();
        targets();
        targetRules();
        objectRules();
        housekeeping();
        return out_;
    }

private:
    void put(const std::string& text) { out_ += text; }
    // Variables are numbered from 1: the project at index 0 owns TARGET1 and TARGET1_OBJS. Each
    // section derives the number from the same index, which ties a rule to its variables.
    std::string n(std::size_t index) const { return std::to_string(index + 1); }
    void commands(const std::vector<std::string>& list) {
        // The leading tab is what makes a line part of a recipe; an empty list adds nothing.
        for (const std::string& command : list) put("\t" + command + "\n");
    }

    void header() {
        // A suffix rule works for suffixes that .SUFFIXES names. ZMWD goes through
        // makeVariableValue and not makeWord because a directory may hold blanks, which makeWord
        // refuses.
        put("#------------------------------------------------------------------------zarn\n"
            "#                                                                        zarn\n"
            "#   Makefile.                                                            zarn\n"
            "#                                                                        zarn\n"
            "#   ZARN - an automatic symbolic parallelizing converter.                zarn\n"
            "#   Version 1.04." + nm_.settings.system +
            "                                                    zarn\n"
            "#   " + nm_.settings.notice + "                 zarn\n"
            "#                                                                        zarn\n"
            "#------------------------------------------------------------------------zarn\n"
            "\n"
            ".SUFFIXES: .o .c .cc .cpp .cxx .s .S .ln .f .f77 .for .F .l .mod .sym .def .p .r .y .h .sh .cps\n"
            "\n"
            "ZMWD = " + makeVariableValue(nm_.settings.currentDir) + "\n"
            "\n");
    }

    void definitions() {
        if (env_.definitions.empty()) return;
        put("#\n#   -D definitions -----------------------------------------------------\n#\n");
        // These lines stand before the tools, so if one sets a variable that tools() sets too, the
        // later assignment wins.
        for (const std::string& d : env_.definitions) put(d + "\n");
    }

    void tools() {
        put("#\n#   Compilers definitions ----------------------------------------------\n#\n");
        for (const Compiler& c : nm_.compilers) {
            // The prefix builds the variable names, and objectRule and targetRules build them
            // again in the same way: prefix "F" gives FC and FFLAGS here and $(FC) in the recipes.
            put(c.prefix + "C = " + c.name + "\n" + c.prefix + "FLAGS = " + c.flags + "\n");
            if (c.srcType == SrcType_F) put("F77 = $(FC)\nF77FLAGS = $(FFLAGS)\n");
        }
        put("AR = " + env_.archiver + "\nARFLAGS = " + env_.archiverFlags + "\n");
        if (nm_.settings.ranlib) put("RANLIB = ranlib\n");
        put("LDFLAGS = " + env_.linkerFlags +
            "\nTOUCH = touch -mc\n\n#\n#   Targets definitions ------------------------------------------------\n#\n"
            "MAKEFILE     = " + makeWord(env_.makefileName) + "\n\n");
    }

    void targets() {
        for (std::size_t i = 0; i < env_.projects.size(); ++i) {
            const NmProject& p = *env_.projects[i];
            put("TARGET" + n(i) + "      = " + makeWord(p.target) + "\nTARGET" + n(i) + "_OBJS =");
            bool first = true;
            for (const auto& file : p.files) {
                // Every object after the first starts a continuation line, which make folds back
                // into one blank. Libraries are in this list too, under their own names, and so
                // reach the link command with the objects.
                put((first ? " " : "\\\n\t       ") + makeWord(objectName(*file)));
                first = false;
            }
            put("\n\n");
        }
        put("_all_targets_: $(MAKEFILE)");
        // A standalone project still gets its own rule below, but it is built only when asked for
        // or when another rule needs it.
        for (std::size_t i = 0; i < env_.projects.size(); ++i)
            if (!env_.projects[i]->standalone) put(" $(TARGET" + n(i) + ")");
        put("\n\t@echo All targets are up-to-date\n\n");
    }

    void targetRules() {
        for (std::size_t i = 0; i < env_.projects.size(); ++i) {
            const NmProject& p = *env_.projects[i];
            const std::string target = "$(TARGET" + n(i) + ")";
            put(target + ": $(TARGET" + n(i) + "_OBJS)\n");
            commands(p.commandsBefore);
            bool linked = false;
            // Replacement commands take the place of the archive or link step alone; the commands
            // before and after it are written in each case.
            if (!p.commandsInstead.empty()) {
                commands(p.commandsInstead);
            } else if (p.library) {
                put("\t$(AR) $(ARFLAGS) " + target + " $(TARGET" + n(i) + "_OBJS)\n");
                if (nm_.settings.ranlib) put("\t$(RANLIB) " + target + "\n");
            } else {
                // The linker given, else the compiler of the project's highest
                // source kind. Without either, building the target must fail:
                // make would otherwise call it up to date without making it.
                std::string linker = env_.linker;
                // The unknown kind is ruled out before compiler() is asked. A compiler without a
                // name does not count either, since its variable would expand to nothing and the
                // recipe would start with the objects.
                if (linker.empty() && p.srcTypeMax != SrcType_unknown &&
                    !nm_.compiler(p.srcTypeMax).name.empty())
                    linker = "$(" + nm_.compiler(p.srcTypeMax).prefix + "C)";
                if (linker.empty()) {
                    put("\t@echo \"** Error **: no linker for " + target +
                        ": it has no source file and no -ld was given\" 1>&2; exit 1\n");
                } else {
                    // Leaving the objects out of the command does not drop them as prerequisites
                    // above, so a changed object still causes a new link.
                    put("\t" + linker + (nm_.settings.linkWithoutObjects ? "" : " $(TARGET" + n(i) + "_OBJS)") +
                        " $(LDFLAGS) -o " + target + "\n");
                    linked = true;
                }
            }
            commands(p.commandsAfter);
            // A project without sources that was not linked here, such as one of libraries with
            // replacement commands, gets no closing message. After the failing "exit 1" recipe
            // make stops before this line.
            if (linked || p.srcTypeMax != SrcType_unknown) put("\t@echo " + target + " is up-to-date\n");
            put("\n");
        }
    }

    // make runs one recipe per target, so files with one destination must share a rule. If two
    // projects list util.f with the flags -O, the first gives the rule and the second is skipped;
    // with -O in one and -g in the other the clash is reported with both paths and both projects.
    void objectRules() {
        std::vector<const File*> rules;
        for (const File* file : allFiles(env_)) {
            const File* earlier = nullptr;
            for (const File* r : rules)
                if (sameDestination(*r, *file)) {
                    earlier = r;
                    break;
                }
            if (earlier) {
                if (earlier->flags == file->flags) continue;
                berror(NmSameDestinations, file->oriPath.c_str(), file->prj->path.c_str(), earlier->oriPath.c_str(),
                       earlier->prj->path.c_str());
            }
            rules.push_back(file);
        }
        for (const File* file : rules) objectRule(*file);
    }

    void objectRule(const File& file) {
        if (file.type == FileType_lib) {
            if (!nm_.settings.libraryDeps) return;
            bool built = false;
            // A library that is the target of one of the projects already has its rule from
            // targetRules. Both paths are normalized so that two spellings of one path still
            // match.
            for (const auto& p : env_.projects) built = built || normalPath(file.oriPath) == normalPath(p->target);
            if (!built) {
                // A library without a directory is made where the Makefile is:
                // "cd" without one would go to the home directory.
                put(makeWord(file.oriPath) + ": __empty__\n\t@( cd " +
                    makeWord(file.destDir.empty() ? "." : file.destDir) + "; make " + makeWord(file.name) + " )\n");
            }
            put("\n");
            return;
        }
        std::vector<const File*> deps;
        collectDeps(nm_, &file, deps);
        const std::string object = makeWord(objectName(file));
        put(object + ":");
        // The list begins with the file itself, so the source is the first prerequisite and its
        // includes follow.
        for (const File* d : deps) put(" " + makeWord(d->oriPath));
        put("\n");
        commands(file.commandsBefore);
        if (file.type == FileType_src) {
            if (!file.commandsInstead.empty()) {
                commands(file.commandsInstead);
            } else {
                const std::string& prefix = nm_.compiler(file.srcType).prefix;
                put("\t$(" + prefix + "C) $(" + prefix + "FLAGS)");
                // With neither flags nor a destination directory the compiler's default is enough:
                // -c puts solve.o into the current directory, which is also what objectName gives.
                // With the flags -O3 the line becomes "$(FC) $(FFLAGS) -O3 -c solve.f -o solve.o".
                if (!file.flags.empty() || !file.destDir.empty()) {
                    put(" " + file.flags + " -c " + makeWord(file.oriPath) + " -o " + object + "\n");
                } else {
                    put(" -c " + makeWord(file.oriPath) + "\n");
                }
            }
        } else {
            commands(file.commandsInstead);
            // The line with a lone tab gives the rule a recipe even when the file has no commands,
            // so make does not search for an implicit rule.
            put("\t\n");
        }
        commands(file.commandsAfter);
        put("\n");
    }

    void sizeList(const std::vector<const File*>& files) {
        for (const File* f : files) put(" " + makeWord(f->oriPath));
    }

    void lineCounts() {
        // Finishes a "wc -lwc" pipe begun by the caller. wc ends with a total line when it has
        // several files, and awk prints the last line it stored: the total, or the single file's
        // own counts. make turns "$$1" into the "$1" that awk needs.
        put("\\\n\t| awk '{ lines[ NR ] = $$1;\\\n\t         words[ NR ] = $$2;\\\n\t         chars[ NR ] = $$3;\\\n"
            "\t       }\\\n\t   END { print \"    Lines :\", lines[ NR ];\\\n"
            "\t         print \"    Words :\", words[ NR ];\\\n\t         print \"    Chars :\", chars[ NR ];\\\n"
            "\t       }'\n");
    }

    void housekeeping() {
        // When a project list is newer than the Makefile this recipe just prints a warning; it
        // does not run the generator.
        put("#\n#   Makefile dependencies ------------------------------------------\n#\n$(MAKEFILE):");
        for (std::size_t i = 0; i < env_.projects.size(); ++i) {
            // A project list of another directory is named by its way from here.
            const NmProject& p = *env_.projects[i];
            // The directory is joined as it stands, so it must bring its own closing slash.
            put(p.dir.empty() ? " $(TARGET" + n(i) + ").prj" : " " + makeWord(p.dir + p.target + ".prj"));
        }
        put("\n\t@echo \"** Warning **: $(MAKEFILE) is older projects. Run zarn.mak\"\n\n");
        // Suffix rules serve objects that have no recipe of their own from objectRule.
        for (const char* suffix : {".f", ".f77", ".for"}) put(std::string(suffix) + ".o:\n\t$(FC) $(FFLAGS) -c $<\n\n");
        put(".c.o:\n\t$(CC) $(CFLAGS) -c $<\n\n");
        for (const char* suffix : {".cpp", ".cxx", ".cc", ".C"})
            put(std::string(suffix) + ".o:\n\t$(CPPC) $(CPPFLAGS) -c $<\n\n");
        put("#\n#   Cleaning directory -------------------------------------------------\n#\n"
            "cleanbak:\n\t@echo -n \"Cleaning .bak files...\"\n\t@rm -f *.bak && echo \"ok!\"\n\n"
            "clean:\n\t@echo -n \"Cleaning directory...\"\n\t@rm -f");
        std::vector<const File*> cleaned;
        for (const File* file : allFiles(env_)) {
            // Libraries that a project merely lists are kept. The projects' own targets are
            // removed further down, also when they are libraries.
            if (file->type == FileType_lib) continue;
            bool seen = false;
            for (const File* c : cleaned) seen = seen || sameDestination(*c, *file);
            if (seen) continue;
            cleaned.push_back(file);
            put(" " + makeWord(objectName(*file)));
        }
        for (std::size_t i = 0; i < env_.projects.size(); ++i) put(" $(TARGET" + n(i) + ")");
        put(" && echo ok!\n");

        put("\nprojects:\n");
        for (const auto& p : env_.projects) {
            // Guards the compiler lookup and the call of size_of_<target>. That target is written
            // below under the same test, so the two conditions must change together.
            const bool sources = p->srcTypeMax != SrcType_unknown;
            put("\t@echo ' ' && echo " + recipeShellWord("   Project: " + p->path) + "\n\t@echo 'Standalone: " +
                (p->standalone ? "YES" : "NO") + "'\n\t@echo '   Sources: " +
                (sources ? nm_.compiler(p->srcTypeMax).prefix : std::string("UKNOWN")) + "'\n");
            if (sources) put("\t@echo -n '      Size: ' && make size_of_" + p->target + "\n");
        }

        put("#\n#   Size of projects ---------------------------------------------------\n#\nsize:\n\t@ls -l");
        std::vector<const File*> sized;
        for (const File* file : allFiles(env_)) {
            if (file->type == FileType_lib) continue;
            bool seen = false;
            // Compared by path and not by destination: a source shared by two projects would
            // otherwise be added twice to the sum.
            for (const File* s : sized) seen = seen || s->path == file->path;
            if (!seen) sized.push_back(file);
        }
        // The size is the fifth column of "ls -l".
        sizeList(sized);
        put("\\\n\t| awk '{ size += $$5 }\\\n\t   END { print \"Bytes :\", size }'\n\t@wc -lwc");
        sizeList(sized);
        lineCounts();
        for (const auto& p : env_.projects) {
            if (p->srcTypeMax == SrcType_unknown) continue;
            std::vector<const File*> own;
            for (const auto& file : p->files)
                if (file->type != FileType_lib) own.push_back(file.get());
            put("\nsize_of_" + p->target + ":\n\t@ls -l");
            sizeList(own);
            put("\\\n\t| awk '{ size += $$5 }\\\n\t   END { print size }'\n\t@wc -lwc");
            sizeList(own);
            lineCounts();
        }
        // The target has no prerequisites, no recipe and no file, so make counts it as just
        // remade. The library rules depend on it and thus run their own make each time; both are
        // written under the same setting.
        if (nm_.settings.libraryDeps) put("\n__empty__:\n\n");
        // Copied without any check or escape. Standing last, this text cannot take the place of
        // _all_targets_ as the default target.
        for (const std::string& line : env_.text) put(line + "\n");
        put("\n\n");
    }

    const Nmaker& nm_;
    const NmEnv& env_;
    std::string out_;
};

}  // namespace

// For the right side of an assignment, where blanks may stay. "/home/a#b$c" becomes
// "/home/a\#b$$c", which make reads back as the original. A line break would end the assignment,
// so singleLine refuses it first.
std::string makeVariableValue(const std::string& text) {
    std::string value;
    for (char c : singleLine(text)) {
        if (c == '$') value += "$$";
        else if (c == '#') value += "\\#";
        // make would read a backslash before '#' or the line's end as an
        // escape of its own.
        else if (c == '\\') refuseName(text, c);
        else value += c;
    }
    return value;
}

// The word is read twice, by make and then by the shell. "it's $5" becomes 'it'\''s $$5'; make
// reduces the "$$" to "$", and the single quotes keep the shell from expanding it.
std::string recipeShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : singleLine(text)) {
        if (c == '\'') word += "'\\''";
        else if (c == '$') word += "$$";
        else word += c;
    }
    return word + "'";
}

// Checks and does not escape, because the same name serves as a prerequisite, a variable value and
// a shell argument, each with its own quoting. The result is the argument itself, so it lives no
// longer than that. An empty text passes.
const std::string& makeWord(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isNameCharacter(text[i])) continue;
        // $(NAME) or ${NAME}: a variable of make or of the environment.
        if (text[i] == '$' && i + 1 < text.size() && (text[i + 1] == '(' || text[i + 1] == '{')) {
            // In "$(HOME)/a.f" the scan runs from index 2 to the ")" at 6, and the loop goes on
            // with the "/". "$()", an unclosed "$(A" and "$(shell ls)" fail the test below and are
            // refused at their "$", so no make function gets through.
            const char close = text[i + 1] == '(' ? ')' : '}';
            std::size_t end = i + 2;
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
            if (end > i + 2 && end < text.size() && text[end] == close) {
                i = end;
                continue;
            }
        }
        refuseName(text, text[i]);
    }
    return text;
}

// Returns its argument and not a copy, which lets the callers loop over the result directly.
const std::string& singleLine(const std::string& text) {
    if (const std::size_t at = text.find_first_of("\n\r"); at != std::string::npos) refuseName(text, text[at]);
    return text;
}

// solve.f gives solve.o, a library keeps its name, and another file such as notes.txt gives
// notes.txt.unknown. The object lists, the rules and "clean" all take the name from here, so they
// agree.
std::string objectName(const File& file) {
    std::string name = file.name;
    if (file.type == FileType_src) name = stemOf(name) + ".o";
    else if (file.type != FileType_lib) name += ".unknown";
    return inDir(file.destDir, name);
}

void writeMakefile(const Nmaker& nm) {
    const std::string text = Writer(nm).text();
    const std::string path = nm.env.defaultPath + nm.env.makefileName;
    // Run by hand in a directory of the user's, the generator would write
    // over the user's own Makefile (or through a link at its name): the old
    // one is opened once, never through a link, and judged on its descriptor.
    mode_t mode = os_default_file_mode();
    const CheckedFile old = openCheckedFile(path, OpenRules{TrustedOwner::anyone, false, false});
    // With no old file the default mode stays. Any other refusal counts as a file of the user's:
    // it is reported and left alone. The descriptor is read only after the open is known to have
    // succeeded.
    if (old.refusal != TrustRefusal::absent) {
        if (!old || !isReplaceableGenerated(old.fd.get(), '#')) {
            berror(NmUsersMakefile, path.c_str());
            return;
        }
        // Keeps the permissions of the file being replaced; the mask drops the file type bits, so
        // 0100640 becomes 0640.
        mode = old.info.st_mode & 07777;
    }
    // Written whole beside it and renamed over it: a full disk or a kill
    // leaves the old Makefile or none, never a cut one that the next run
    // would take for the user's.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (os_replace_file(path, std::span(bytes, text.size()), mode) != 0) berror(ErrSystem, path.c_str());
}

}  // namespace zarn::nmaker
