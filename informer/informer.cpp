// zarn.inf: options, the readers of the schedule report and of the
// parallelism listing, and the writer of the heaviest-levels report. The
// readers look only for the marker texts that the scheduler and the
// parallelism analysis keep fixed; everything else is copied as it stands.
#include "informer/informer.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/berror.h"
#include "base/text_stream.h"
#include "formats/parallel/report_markers.h"
#include "zivid/nfile.h"

namespace zarn::informer {

namespace {

// Entries are found by their code, so their order is free. The arguments given to berror must fit
// the conversion in the text: the two option messages take a C string, the last one a long, which
// is why readPar keeps its line number in a long.
const ErrInfo messages[] = {
    {InfUnknownOption, 1, 8, "unknown option %s", "Args: 1) the option."},
    {InfIllegalOptionFormat, 1, 8, "illegal option format %s", "Args: 1) the option."},
    // A block of the listing that the schedule report lacks is left out of the
    // report; the other blocks and projects are still written.
    {InfNoInstruction, 3, 8, "*.SCH file doesn't contain instruction %ld", "Args: 1) line number."},
};

// Scans the table for the code. A code inside the registered range but absent from the table is an
// internal error, and the empty entry after it gives the function a value to return should
// internalError come back.
ErrInfo lookup(int code) {
    for (const ErrInfo& info : messages)
        if (info.code == code) return info;
    internalError("code of the information collector");
    return {code, 0, 8, "", ""};
}

bool contains(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

// The pieces of a line between any of the separator characters.
std::vector<std::string> split(const std::string& line, const char* separators) {
    // Runs of separators count as one and leave no empty piece, so indexes into the result count
    // real words: "a  b" split at blanks gives "a" and "b", and a line of separators alone gives
    // an empty vector.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos) end = line.size();
        if (end > start) pieces.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A marker line with too few words yields an empty string instead of an access past the end. The
// readers rely on this: the number conversions turn the empty text into 0.
std::string piece(const std::vector<std::string>& pieces, std::size_t index) {
    return index < pieces.size() ? pieces[index] : std::string();
}

// Words of the schedule report's marker lines.
std::vector<std::string> words(const std::string& line) { return split(line, " |:\n#"); }


}  // namespace

void registerMessages() {
    Err_addSet(ErrCode_first, ErrCode_last, Err_info, nullptr);
    // The bounds lie one below the first and one above the last code of the table, so a code added
    // after InfNoInstruction must be entered here as well as in the table.
    Err_addSet(InfUnknownOption - 1, InfNoInstruction + 1, lookup, nullptr);
}

std::string usageText() {
    return "zarn.inf version 1.10\n"
           "ZARN information collector: the heaviest levels of a schedule report\n"
           "Usage: zarn.inf [<options>]\n"
           "Available options:\n"
           "    -? or h   = for help\n"
           "    -p <path> = a place where info-files are placed and\n"
           "                file *.INF would be placed (. by default).\n"
           "    -n <#>    = num of heaviest levels\n";
}

// Walks the words once, left to right. A help or message list request returns at once and ignores
// what follows it; a bad word is reported and skipped, so the remaining options still count; a
// repeated option overrides the earlier one.
InformerSettings parseOptions(const std::vector<std::string>& words) {
    InformerSettings settings;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "-?" || word == "-h" || word == "-help" || word == "--help") {
            settings.request = InformerSettings::Request::usage;
            return settings;
        }
        if (word == "-MessageList") {
            settings.request = InformerSettings::Request::messageList;
            return settings;
        }
        // Only the first letter after the dash selects the option, the rest of the word being its
        // value: "-n5" means a count of 5, while "-name" is taken as -n with the value "ame" and
        // refused below as no number.
        if (word.size() < 2 || word[0] != '-' || (word[1] != 'p' && word[1] != 'n')) {
            berror(InfUnknownOption, word.c_str());
            continue;
        }
        std::string value = word.substr(2);
        if (value.empty()) {
            if (i + 1 >= words.size()) {
                berror(InfIllegalOptionFormat, word.c_str());
                continue;
            }
            // The value may also be the next word, as in "-n 5". Advancing the index consumes it,
            // so it is not parsed as an option itself, even when it starts with a dash.
            value = words[++i];
        }
        if (word[1] == 'p') {
            settings.tpath = value;
        } else {
            // A count that is no decimal number would silently become some
            // other count; it is refused instead.
            char* end = nullptr;
            // strtol sets errno on overflow but never clears it, so an old value would make a good
            // number look out of range.
            errno = 0;
            long count = std::strtol(value.c_str(), &end, 10);
            // The test for an empty value is needed because strtol stops at once on an empty
            // string, where the end test alone would pass; this happens when the next word is an
            // empty argument. Zero is accepted.
            if (value.empty() || *end != '\0' || errno != 0 || count < 0) {
                // The message repeats the option as it was typed: a bare "-n" is joined to its
                // separate value with a blank, while "-nabc" already contains it.
                berror(InfIllegalOptionFormat, (word + (word.size() == 2 ? " " + value : "")).c_str());
                continue;
            }
            settings.numOfLevs = count;
        }
    }
    return settings;
}

// Keeps the list in descending order of time, which lets writeInfo take the heaviest levels from
// the front. Equal times depend on the list's length: with one level present the new one goes
// behind it, with more it goes before the first equal one. Three levels A, B, C of time 5 thus end
// up as C, A, B.
void insertLevel(std::vector<std::unique_ptr<Lev>>& levs, std::unique_ptr<Lev> lev) {
    if (levs.size() == 1) {
        auto at = lev->time > levs.front()->time ? levs.begin() : levs.end();
        levs.insert(at, std::move(lev));
        return;
    }
    auto at = std::find_if(levs.begin(), levs.end(),
                           [&](const std::unique_ptr<Lev>& e) { return !(e->time > lev->time); });
    levs.insert(at, std::move(lev));
}

std::vector<std::unique_ptr<Prj>> readInfo(const InformerSettings& settings) {
    std::vector<std::string> names;
    DIR* dir = opendir(settings.tpath.c_str());
    if (!dir) {
        berror(ErrSystem, settings.tpath.c_str());
        return {};
    }
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The length test drops a file called just ".SCH", whose project name would be empty;
        // "demo.SCH" gives the project "demo".
        if (name.size() > 4 && name.ends_with(".SCH")) names.push_back(name.substr(0, name.size() - 4));
    }
    if (closedir(dir) != 0) berror(ErrSystem, settings.tpath.c_str());
    // The listing order of a directory differs between file systems; the
    // reports come out in name order so that a run is repeatable.
    std::sort(names.begin(), names.end());

    std::vector<std::unique_ptr<Prj>> prjs;
    for (const std::string& name : names) {
        auto prj = std::make_unique<Prj>();
        prj->num = static_cast<long>(prjs.size());
        prj->name = name;
        prj->schFile = settings.tpath + "/" + name + ".SCH";
        prjs.push_back(std::move(prj));
    }
    for (auto& prj : prjs) {
        // The schedule report must be read first: readPar attaches its blocks to the instructions
        // found there, and it builds the listing's file name from the project name, which readSch
        // may replace with the one given in the report.
        readSch(*prj);
        readPar(*prj, settings.tpath);
    }
    return prjs;
}

// Goes through the report once, with the current module, file and level as state. Text is not
// stored, only the stream positions at which the title, the scale and the levels begin and end,
// from which writeInfo later copies. The branches are tried in order, so a line with several marks
// is handled by the first that matches.
void readSch(Prj& prj) {
    TextStream in(prj.schFile, "r", true);
    if (!in.isOpen()) return;
    Mod* mod = nullptr;
    File* file = nullptr;
    Lev* open = nullptr;
    int separators = 0;
    // Ends the open level at the start of the line that closes it, so that line is not part of the
    // level. Calling it with no level open changes nothing.
    auto closeLevel = [&](long position) {
        if (open) open->schEndPos = position;
        open = nullptr;
    };
    const std::string schRule(kSchRuleMarkWidth, kSchRuleChar);
    std::string line;
    // The position is taken before each line is read, so inside the loop it is the start of the
    // current line. It is renewed from the stream after every pass, which also accounts for the
    // extra lines read further down.
    for (long position = in.position(); in.readLine(line); position = in.position()) {
        if (contains(line, kSchProjectLabel)) {
            prj.name = piece(words(line), 1);
            prj.schTitleStartPos = position;
        } else if (contains(line, kSchSequentialTimeLabel)) {
            prj.time = std::strtod(piece(split(line, " \t"), 3).c_str(), nullptr);
        } else if (contains(line, kSchModuleMark)) {
            closeLevel(position);
            auto m = std::make_unique<Mod>();
            m->num = static_cast<long>(prj.mods.size());
            m->name = piece(words(line), 1);
            mod = m.get();
            prj.mods.push_back(std::move(m));
        } else if (contains(line, kSchFileMark)) {
            std::string name = piece(words(line), 1);
            // A file that comes up again, for example under another module, reuses its entry, so
            // all its instructions gather in one list and readPar has one place to search for a
            // file name.
            auto known = std::find_if(prj.files.begin(), prj.files.end(),
                                      [&](const std::unique_ptr<File>& f) { return f->name == name; });
            if (known != prj.files.end()) {
                file = known->get();
            } else {
                auto f = std::make_unique<File>();
                f->num = static_cast<long>(prj.files.size());
                f->name = name;
                file = f.get();
                prj.files.push_back(std::move(f));
            }
        } else if (contains(line, kSchLevelMark)) {
            closeLevel(position);
            if (!mod) {
                internalError("mod != NULL");
                continue;
            }
            auto lev = std::make_unique<Lev>();
            lev->time = std::strtod(piece(words(line), 2).c_str(), nullptr);
            lev->mod = mod;
            // Start and end are equal at first, which is an empty range; closeLevel sets the real
            // end.
            lev->schStartPos = lev->schEndPos = position;
            // The plain pointer is taken before ownership passes to the list. It stays good when
            // later insertions shift the list, because only the owning pointers move and not the
            // level itself.
            open = lev.get();
            insertLevel(prj.levs, std::move(lev));
        } else if (contains(line, schRule)) {
            closeLevel(position);
            // The first rule line ends the title and starts the scale, the second is the last line
            // of the scale. Later rule lines only close a level.
            if (++separators == 1) {
                prj.schTitleEndPos = prj.schSchaleStartPos = position;
            } else if (separators == 2) {
                prj.schSchaleEndPos = position;
            }
        } else if ((contains(line, " block ") || contains(line, " +-")) && !contains(line, "------------------") &&
                   !contains(line, "+-begin") && !contains(line, "+-[end]")) {
            if (contains(line, "-+")) {
                closeLevel(position);
                continue;
            }
            long number = 0;
            if (contains(line, " block ")) {
                number = std::strtol(piece(words(line), 0).c_str(), nullptr, 10);
            } else {
                // For a line such as "  +-25" the number is read right after the first dash,
                // giving 25; in the " block " form it is the first word of the line.
                number = std::strtol(line.c_str() + line.find('-') + 1, nullptr, 10);
            }
            if (!mod || !file || !open) {
                internalError("mod != NULL && file != NULL && lev != NULL");
                continue;
            }
            // The first instruction gives the level its own start line.
            if (open->inss.empty()) open->start = number;
            auto ins = std::make_unique<Ins>();
            ins->start = number;
            ins->file = file;
            ins->mod = mod;
            // The level owns the instruction; the file's list only refers to it, so instructions
            // must not be removed from a level while the file lists are in use.
            file->inss.push_back(ins.get());
            open->inss.push_back(std::move(ins));
            if (contains(line, "+-")) {
                std::string skipped;
                // The two lines after a "+-" line are read past so that they are not tested for
                // marks. They still belong to the level's range and are copied into the report
                // with it.
                in.readLine(skipped);
                in.readLine(skipped);
            }
        }
    }
    // A report cut short still gives its last level the lines it has.
    closeLevel(in.position());
}

// Gives each instruction the range of its block in the listing. A block starts at a line with the
// line label and ends at a label with another number, a skipped section, a rule line or the end of
// the file. Needs the files and instructions that readSch has filled in.
void readPar(Prj& prj, const std::string& tpath) {
    TextStream in(tpath + "/" + prj.name + ".PAR", "r", true);
    if (!in.isOpen()) return;
    Ins* current = nullptr;
    std::string missingFile;
    long missingLine = -1;
    auto endBlock = [&](long position) {
        if (current) current->parEndPos = position;
        current = nullptr;
    };
    const std::string parRule(kParRuleMarkWidth, kParRuleChar);
    std::string line;
    for (long position = in.position(); in.readLine(line); position = in.position()) {
        if (contains(line, kParLineLabel)) {
            std::vector<std::string> pieces = split(line, " :");
            std::string fileName = piece(pieces, 0);
            long number = std::strtol(piece(pieces, 2).c_str(), nullptr, 10);
            // Further labels with the same number belong to the block already open, so its start
            // stays at the first of them.
            if (current && current->start == number) continue;
            endBlock(position);
            // Successive labels of an instruction that the schedule report lacks give a single
            // message. Finding an instruction, a skipped section or a rule line resets the memory,
            // after which the same line would be reported again.
            if (fileName == missingFile && number == missingLine) continue;
            for (const auto& file : prj.files) {
                if (file->name != fileName) continue;
                auto found = std::find_if(file->inss.begin(), file->inss.end(),
                                          [&](const Ins* ins) { return ins->start == number; });
                if (found != file->inss.end()) {
                    current = *found;
                    break;
                }
            }
            if (current) {
                current->parStartPos = position;
                missingLine = -1;
            } else {
                berror(InfNoInstruction, number);
                missingFile = fileName;
                missingLine = number;
            }
        } else if (contains(line, kParBlockBegin)) {
            endBlock(position);
            missingLine = -1;
            // Passes over the section through its closing line, so labels inside it open no block.
            // Without a closing line this runs to the end of the file.
            while (in.readLine(line) && !contains(line, kParBlockEnd)) {
            }
        } else if (contains(line, parRule)) {
            endBlock(position);
            missingLine = -1;
        }
    }
    // The listing's last block runs to the end of the file.
    endBlock(in.position());
}

namespace {

// Copies the lines from `start` on: up to the line at `end` excluded, or
// through it with `inclusive`.
void writePos(TextStream& in, TextStream& out, long start, long end, bool inclusive) {
    // With lines starting at 0, 10 and 20 and an end of 20, the plain form copies the first two
    // and the inclusive form all three. Equal start and end copy nothing in the plain form. A last
    // line without a newline gets one.
    if (!in.setPosition(start)) return;
    std::string line;
    for (;;) {
        long position = in.position();
        if (inclusive ? position > end : position >= end) return;
        if (!in.readLine(line)) return;
        out.write(line);
        out.write("\n");
    }
}

// A title framed by a box of '-', '+' and '|' with `indent` before each line.
std::string box(const std::string& indent, const std::string& title) {
    // The title must already contain the indent and both bars, since the width is what remains: "|
    // AB  |" with no indent is 8 long and gives rules of 6 dashes. A shorter title would make the
    // unsigned subtraction wrap.
    std::size_t n = title.size() - indent.size() - 2;
    std::string rule = indent + "+" + std::string(n, '-') + "+\n";
    std::string blank = indent + "|" + std::string(n, ' ') + "|\n";
    return rule + blank + title + "\n" + blank + rule + "\n";
}

// Formats twice, first only to measure and then into a string of that length, so long module names
// are not cut. Arguments go straight to snprintf, so strings must be passed as C strings; a
// formatting error gives an empty text.
std::string format(const char* pattern, auto... args) {
    int n = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

}  // namespace

void writeInfo(const std::vector<std::unique_ptr<Prj>>& prjs, const InformerSettings& settings) {
    for (const auto& prj : prjs) {
        // The report is opened last, so that a missing input leaves no
        // emptied report behind.
        TextStream sch(prj->schFile, "r");
        TextStream par(settings.tpath + "/" + prj->name + ".PAR", "r");
        TextStream out(settings.tpath + "/" + prj->name + ".INF", "w");
        if (!sch.isOpen() || !par.isOpen() || !out.isOpen()) continue;

        out.write(box("  ", format("  |                     The heaviest %d blocks                      |",
                                   static_cast<int>(settings.numOfLevs))));
        writePos(sch, out, prj->schTitleStartPos, prj->schTitleEndPos, false);
        long written = 0;
        for (const auto& lev : prj->levs) {
            // The list is already in descending order, so the first ones are the heaviest. A count
            // of 0 leaves just the heading and the title, and a count above the number of levels
            // writes them all.
            if (written++ >= settings.numOfLevs) break;
            // The share is in percent of the project's sequential time: a level of 30 in a program
            // of 120 shows as 25.0%. The box is measured after formatting, so its frame fits
            // module names of different lengths.
            out.write(box("", format("|  LEVEL of %.1f%% program time. MODULE %s  |", lev->time / prj->time * 100,
                                     lev->mod->name.c_str())));
            // The scale is repeated above each level, through its closing rule line. Then come the
            // level's own lines and the listing blocks of its instructions, in the order in which
            // the schedule report names them.
            writePos(sch, out, prj->schSchaleStartPos, prj->schSchaleEndPos, true);
            out.write("\n");
            writePos(sch, out, lev->schStartPos, lev->schEndPos, false);
            for (const auto& ins : lev->inss) writePos(par, out, ins->parStartPos, ins->parEndPos, false);
        }
        out.close();
    }
}

int runInformer(int argc, char** argv) {
    // Must come before the options are parsed, because parseOptions already reports errors with
    // the codes registered here.
    registerMessages();
    name_of_me = program_number::reports;
    dava_use = 0;
    InformerSettings settings = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (settings.request == InformerSettings::Request::usage) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (settings.request == InformerSettings::Request::messageList) {
        berrorMessageList();
        return 0;
    }
    // All projects are read completely before the first report is written.
    writeInfo(readInfo(settings), settings);
    return 0;
}

}  // namespace zarn::informer
