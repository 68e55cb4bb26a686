// The comment writer of generated files and the texts of the comment kinds:
// file headers with the product banner, and the explanations of generated
// routines and code sections that -cb asks for.
#include "flow/output/comment.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/support/util.h"
#include "zivid/formatted.h"

namespace zarn {

namespace {

// Writes the comments of generated Fortran files. The Comment_header overloads all lead to
// writeComment, which takes either a file title from a table or an explanation built from the
// node's line numbers, and hands the text to Comment_put for wrapping, tagging and output through
// Out_putRaw. File titles are written in every case, explanations only when the cb switch is on.
// Much of the wording depends on Out_isMst and Out_fileNum, so the output state has to describe
// the intended file before a header is requested.
inline constexpr const char* unitComment = "source/comment";

// "C" and 72 more characters fill 73 columns before the tag. Comment_put pads its text lines to
// the same 73, so the two widths have to change together for the right edge of a box to stay
// straight.
const std::string rule = "C" + std::string(72, '-') + "zarn\n";
const std::string blankTagged = "C" + std::string(72, ' ') + "zarn\n";

// The comment kind is the index, so the order has to follow the kind constants. Entries with %ld
// and %s are used as formats that take a module number and a name; the others are plain names.
const char* const fileEntries[commentLastFileHeader + 1] = {
    nullptr,      "master",      "mstspr",          "worker",          "wrkspr",
    "support.f",  "lpf.inc",     "fthread.inc",     "%ld.sps (for module %s)",
    "%ld.sfn (for module %s)",   "%ld.rcv (for module %s)", "%ld.snd (for module %s)",
    "%ld.wrk (for module %s)",   "profile.inc",     "ftimew.inc",      "net.inc",
    "buf.inc",    "unpack.inc",  "pack.inc",        "fnet.inc",        "error.inc",
    "packet.inc", "conv.inc",
};

// What a comment about a node says of it: its line in the joined source
// (the number generated routines carry), its line in the user's file, and
// the file part " file <name>" when the project has more than one file.
struct NodeFacts {
    // Stays 0 when there is no node, as does userLine; kinds whose text names no line can
    // therefore be requested without one.
    long number = 0;
    long userLine = 0;
    std::string filePart;
};

// Tells a level from a statement by the isA tag before casting, since each keeps its start line in
// its own type. A node of another class is reported as an internal error and yields zeros.
NodeFacts factsOf(Prog* prog, const Obj* node) {
    NodeFacts facts;
    if (!node) return facts;
    std::int32_t line = 0;
    if (node->isA == LevClass) line = static_cast<std::int32_t>(static_cast<const Lev*>(node)->start);
    else if (node->isA == InsClass) line = static_cast<std::int32_t>(static_cast<const Ins*>(node)->start);
    else {
        Flow_internal(unitComment, "Ins_check(node) || Lev_check(node)");
        return facts;
    }
    facts.number = line;
    facts.userLine = Prog_oriLine(prog, line);
    // With a single file the name would add nothing, so the part stays empty and the texts can
    // append it unconditionally.
    if (prog && prog->prj && prog->prj->files && prog->prj->files->len > 1) {
        File* file = Prog_fileOfLine(prog, line);
        if (file) facts.filePart = std::string(" file ") + Str_s(&file->name);
    }
    return facts;
}

// An unknown module, or no program, gives an empty name, so callers can format the result without
// a test.
std::string moduleName(Prog* prog, std::int32_t num) {
    const Gname* g = prog ? Prog_gname(prog, num) : nullptr;
    return g ? Str_s(&g->name) : "";
}

// The explanation of a -cb kind, or nullptr for a kind without a text.
bool explanation(Prog* prog, int kind, std::int32_t moduleNum, Obj* node, std::string& text) {
    // One kind serves both sides of the parallel program: in master files the routines are called
    // functions, in worker files subroutines, and the direction of the data changes with it.
    bool mst = Out_isMst() != 0;
    const char* prefix = mst ? "Function " : "Subroutine ";
    NodeFacts f = factsOf(prog, node);
    switch (kind) {
    case commentExecLevel:
        text = std::string(prefix) +
               formatted("EXEC_LEVELst_%ld\n\nPurpose\n\n    Send input data and receive output data for statements\n"
                      "    from level of LPF started at line %ld",
                      f.number, f.userLine) +
               f.filePart;
        return true;
    case commentSendLevel:
        text = std::string(prefix) +
               formatted("ZARN_SEND_LEVELst_%ld\n\nPurpose\n\n    Sends input data for parallel statements belonging to "
                      "level\n    started at line %ld",
                      f.number, f.userLine) +
               f.filePart;
        return true;
    case commentSendStatement:
        // The master sends input to WORKER, the worker sends output to MASTER. The receiving kinds
        // below use the opposite words, because what one side sends as input the other receives as
        // input.
        text = std::string(prefix) +
               formatted("ZARN_SEND_%ld\n\nPurpose\n\n    Sends %s data for statement at line %ld", f.number,
                      mst ? "input" : "output", f.userLine) +
               f.filePart + " to " + (mst ? "WORKER" : "MASTER");
        return true;
    case commentSendBlock: text = formatted("Send input data for block statement at line %ld", f.userLine) + f.filePart; return true;
    case commentSplitPardo: {
        long parts = node ? static_cast<long>(Node_lb(node)->numParts) : 1;
        text = formatted("Split up PARDO at line %ld", f.userLine) + f.filePart +
               formatted(" into %ld parts and send input data to them.", parts);
        return true;
    }
    case commentSendPacket: text = "Send packet to the network."; return true;
    case commentPackDummies: text = "Pack module's dummy arguments."; return true;
    case commentPackPartition: text = "Pack partition parameters of PARDO."; return true;
    case commentPackData: text = formatted("Pack %s data.", mst ? "input" : "output"); return true;
    case commentMainUnit: text = formatted("Main unit of program %s. Program starts here.", mst ? "MASTER" : "WORKER"); return true;
    case commentInputUnit: {
        const Mod* mod = prog ? Prog_mod(prog, moduleNum) : nullptr;
        // The main program gets a fixed text under the name MASTER_MAIN; other modules are shown
        // by their own name in capitals.
        if (mod && prog->mainMod == mod) {
            text = "Source of input program unit MASTER_MAIN\n\nDescription.\n\n    Given program unit was produced "
                   "directly from input PROGRAM.";
        } else {
            std::string name = moduleName(prog, moduleNum);
            // The cast to unsigned char is needed because toupper is undefined for negative
            // values, which a plain char above 127 can have.
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            text = "Source of input program unit " + name;
        }
        return true;
    }
    case commentLevelExchange: text = "Sends and receives data for parallel statements of given level."; return true;
    case commentReceiveLevel:
        text = std::string(prefix) +
               formatted("ZARN_REC_LEVELst_%ld\n\nPurpose\n\n    Receives output data for parallel statements of level \n"
                      "    started at line %ld",
                      f.number, f.userLine) +
               f.filePart;
        return true;
    case commentReceiveStatement:
        text = std::string(prefix) +
               formatted("ZARN_REC_%ld\n\nPurpose\n\n    Receives %s data for statement at line %ld", f.number,
                      mst ? "output" : "input", f.userLine) +
               f.filePart;
        return true;
    case commentUnpackPacketId: text = "Unpack packet identifier"; return true;
    case commentCallReceiver: text = "Call the appropriate receiver."; return true;
    case commentReceivePartition: text = "Receive partition parameters of the parallel loop."; return true;
    case commentUnpackData: text = formatted("Unpack %s data.", mst ? "output" : "input"); return true;
    case commentModuleStatement:
        text = formatted("Statement from line %ld module %s", f.userLine, moduleName(prog, moduleNum).c_str()) +
               f.filePart;
        return true;
    case commentErrorRoutine:
        text = std::string("Subroutine ZARN_ERROR\n\nPurpose\n\n    Error handling routine.") +
               (mst ? " It performs runtime diagnostic and terminates MASTER process."
                    : " It sends WORKER error code to MASTER and terminates WORKER processes.");
        return true;
    case commentStopWorkerRoutine:
        // This routine is described for the master only. In a worker file the false result makes
        // writeComment report an internal error and write nothing.
        if (!mst) return false;
        text = "Subroutine ZARN_STOP_WORKER\n\nPurpose\n\n    Worker control routine. It sends messages to stop workers.";
        return true;
    case commentStopRoutine: text = "Subroutine ZARN_STOP\n\nPurpose\n\n    To stop all parts of the parallel program."; return true;
    case commentActualArguments: text = "Place for actual arguments."; return true;
    default: return false;
    }
}

void writeComment(Prog* prog, int kind, std::int32_t moduleNum, Obj* node) {
    // Handled before the switch test below, so that generated files carry their title and banner
    // even without -cb.
    if (kind >= commentMasterFile && kind <= commentLastFileHeader) {
        std::string text;
        // Three ways to form the title: the first kinds add a two-digit file number, as in
        // "master01.f"; the module kinds fill their format, as in "3.sps (for module SOLVE)"; the
        // rest use the entry unchanged.
        if (kind <= commentWorkerSupportFile) {
            text = formatted("%s%02ld.f", fileEntries[kind], static_cast<long>(Out_fileNum()));
        } else if (kind >= commentSpsFile && kind <= commentWrkFile) {
            text = formatted(fileEntries[kind], static_cast<long>(moduleNum), moduleName(prog, moduleNum).c_str());
        } else {
            text = fileEntries[kind];
        }
        // The banner begins with two line ends: the first closes the title line, the second leaves
        // one blank comment line under it.
        text += Comment_banner();
        Comment_put(text.c_str(), CommentType_box, 3, ' ', 0);
        return;
    }
    if (Env_isNotSwt(EnvSwt_cb)) return;
    // These kinds have no text on purpose. Without this return they would reach the default case
    // of explanation and be reported as an internal error.
    if (kind == commentSilent || kind == commentTransfers || kind == commentSilentToo) return;
    if (node && !(node->isA == InsClass || node->isA == LevClass)) {
        Flow_internal(unitComment, "Ins_check(node) || Lev_check(node)");
        return;
    }
    std::string text;
    if (!explanation(prog, kind, moduleNum, node, text)) {
        Flow_internal(unitComment, "Fals");
        return;
    }
    Comment_put(text.c_str(), CommentType_box, 3, ' ', 0);
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned pointer stays valid and
// must not be freed.
const char* Comment_banner() {
    static const std::string banner = std::string("\n\nZARN - an automatic symbolic parallelizing converter.\nVersion "
                                                  "1.04.UNIX\n") +
                                      Env_notice;
    return banner.c_str();
}

// A box is top, text and bottom in one call; the separate types let a caller open a box, add
// several texts and close it later. indent must not be negative, as it is converted to an unsigned
// length. Returns the length of the last text line with tag and line end, or 0 when no text line
// was written. A null text counts as empty.
int Comment_put(const char* text, int type, int indent, char breakChar, int untagged) {
    if (type == CommentType_box || type == CommentType_top) {
        Out_putRaw(rule.c_str());
        Out_putRaw(blankTagged.c_str());
    }
    int last = 0;
    if (type == CommentType_box || type == CommentType_text) {
        std::string s = text ? text : "";
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::string line = "C" + std::string(static_cast<std::size_t>(indent), ' ');
            // Counts text columns without the leading "C", so the indent uses up part of
            // commentTextWidth.
            int col = indent;
            bool wrote = false;  // the line holds a piece of the text
            while (pos < s.size()) {
                char c = s[pos];
                // A line end in the text is consumed and closes the line. Two in a row give an
                // empty comment line, because the next round meets the second one at once.
                if (c == '\n') {
                    ++pos;
                    break;
                }
                if (Util_isIdChar(static_cast<unsigned char>(c))) {
                    // A run of identifier characters is kept whole, so that a name is not split
                    // between two lines; other characters are placed one by one.
                    std::size_t j = pos;
                    while (j < s.size() && Util_isIdChar(static_cast<unsigned char>(s[j]))) ++j;
                    std::size_t length = j - pos;
                    if (col + static_cast<int>(length) > commentTextWidth) {
                        // A word wider than any line goes on a line of its own.
                        if (wrote) break;
                    }
                    line.append(s, pos, length);
                    col += static_cast<int>(length);
                    pos = j;
                    wrote = true;
                    continue;
                }
                int width = c == '\t' ? 8 : 1;
                // Breaking only after something was written guarantees that each line consumes at
                // least one character; otherwise a large indent would make the outer loop run
                // forever.
                if (col + width > commentTextWidth && wrote) break;
                line += c;
                col += width;
                ++pos;
                wrote = true;
            }
            // Blanks ending the text are no part of it: a line is never
            // continued onto nothing (a pattern's fields end in blanks, and
            // a pragma continued onto an empty comment line ends there).
            if (s.find_first_not_of(' ', pos) == std::string::npos) pos = s.size();
            // Marks a line that has more text after it, also when a '\n' ended it. The boxes
            // written here pass a blank, which leaves no visible mark.
            if (pos < s.size()) line += breakChar;
            if (!untagged) {
                // Brings the tag to the column it has in the rule lines. "C", 3 blanks,
                // "master01.f" and the break character make 15, so 58 blanks follow. A line
                // already longer than 73 is not cut; its tag simply follows the text.
                if (line.size() < 73) line.append(73 - line.size(), ' ');
                line += "zarn";
            }
            line += '\n';
            // Includes the tag and the line end: a tagged line padded to 73 counts 73 + 4 + 1 =
            // 78.
            last = static_cast<int>(line.size());
            Out_putRaw(line.c_str());
        }
    }
    if (type == CommentType_box || type == CommentType_bottom) {
        Out_putRaw(blankTagged.c_str());
        Out_putRaw(rule.c_str());
    }
    return last;
}

void Comment_header(Prog* prog, int kind) { writeComment(prog, kind, 0, nullptr); }
void Comment_header(Prog* prog, int kind, std::int32_t moduleNum) { writeComment(prog, kind, moduleNum, nullptr); }
void Comment_header(Prog* prog, int kind, Obj* node) { writeComment(prog, kind, 0, node); }
void Comment_header(Prog* prog, int kind, std::int32_t moduleNum, Ins* ins) {
    writeComment(prog, kind, moduleNum, ins);
}

}  // namespace zarn
