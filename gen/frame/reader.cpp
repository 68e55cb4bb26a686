// The reader of the joined source and its rewrites. 0.src is read once into
// memory; statements are reached through the model's statement table, whose
// copied flags say what the writers of the current module have copied.
#include "gen/frame/reader.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/berror.h"
#include "base/str.h"
#include "flow/lpf/nodes.h"
#include "flow/module/mod.h"
#include "flow/options/env.h"
#include "flow/output/out.h"
#include "flow/prog/prog.h"
#include "flow/run/run.h"
#include "flow/stat/stat.h"
#include "flow/support/util.h"
#include "formats/file_bytes.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/mod_line_record.h"
#include "formats/syntax/stop_text_record.h"
#include "gen/names/decls.h"
#include "gen/names/model.h"
#include "gen/names/user_names.h"
#include "stage/fixed_form.h"
#include "stage/tokenizer.h"
#include "zivid/endian.h"

namespace zarn {

namespace {

inline constexpr const char* unitIn = "source/in";

enum CommentState : int { inPragma = 0, inGenerated = 1, normal = 2 };

struct Reader {
    Prog* prog = nullptr;
    std::vector<std::string> lines;  // lines[n]: line n of 0.src without its newline; lines[0] unused
    std::unordered_map<std::int32_t, StopTextRecord> lexemes;
    Mod* curMod = nullptr;
    std::int32_t cur = 0;  // the current statement's line, 0 at the end of the module
    bool raw = false;
    bool hideLocalCommon = false;
    int commentState = normal;
    std::set<std::int32_t> usedLabels;  // of the current module
    std::int32_t nextFreeLabel = 0;
    // The labelled DO loops of the current module by the line of the
    // statement that ends them, where the copy of that statement must close
    // them with an ENDDO of its own: their lines and whether each is placed
    // on workers, outermost first.
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, bool>>> loopsClosedAt;
};

// The source a run's writers read, while it is open.
struct OpenSource : RunPart {
    std::unique_ptr<Reader> reader;
};

std::unique_ptr<Reader>& openReader() { return Run_current(unitIn).part<OpenSource>().reader; }

bool checkModule() {
    if (!openReader() || !openReader()->curMod) {
        Flow_internal(unitIn, "in->curMod != NULL");
        return false;
    }
    return true;
}

Stup* stupOf(std::int32_t line) { return &openReader()->prog->stups[static_cast<std::size_t>(line)]; }
bool isCopied(std::int32_t line) { return Stup_isSet(stupOf(line), StupState_copied); }
void markCopied(std::int32_t line) { stupOf(line)->flags |= StupState_copied; }

const std::string& sourceLine(std::int32_t line) {
    static const std::string none;
    if (line <= 0 || static_cast<std::size_t>(line) >= openReader()->lines.size()) return none;
    return openReader()->lines[static_cast<std::size_t>(line)];
}

// The label field of a generated line: the label, or six blanks.
std::string labelField(std::int32_t label) {
    char field[16];
    if (label > 0) std::snprintf(field, sizeof field, "%-5ld ", static_cast<long>(label));
    else std::snprintf(field, sizeof field, "      ");
    return field;
}

// Blanks the label of a statement's first line: the digits before the
// statement field (columns 1 to 5, or up to a tab).
std::string withoutLabel(std::string line) {
    for (std::size_t i = 0; i < line.size() && i < 5; ++i) {
        if (line[i] == '\t') break;
        if (std::isdigit(static_cast<unsigned char>(line[i]))) line[i] = ' ';
    }
    return line;
}

// Whether a comment line ends in the tag the comment writer puts into
// columns 74 to 77 of its lines: "zarn" there with nothing after it but
// blanks. A card's sequence field (columns 73 to 80) that happens to hold
// the word is the user's, and the comment stays.
bool isGeneratorTag(const std::string& upper) {
    std::size_t end = upper.find_last_not_of(" \t\r");
    return end == 76 && upper.compare(73, 4, "ZARN") == 0;
}

bool isLoopControlName(const Lname* index) {
    return !index || Str_eq_s(&index->name, "_control") || Str_len(&index->name) == 0;
}

// The text of "DO <label>[,] WHILE (<condition>)" after its label: "while(...)".
std::string whileTail(const std::string& squeezed) {
    std::string l = Gen_lower(squeezed);
    std::size_t i = l.rfind("do", 0) == 0 ? 2 : 0;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
    if (i < l.size() && l[i] == ',') ++i;
    return squeezed.substr(i);
}

// The I/O control specifiers END=, ERR= and EOR= of a statement's squeezed
// text: their labels replaced by `replacement(k)` for the k-th (from 1);
// the original labels in order.
std::vector<std::int32_t> replaceJumpLabels(std::string& text, const std::function<std::int32_t(int)>& replacement) {
    std::vector<std::int32_t> labels;
    std::string l = Gen_lower(text);
    int depth = 0;
    bool quote = false;
    char q = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        char c = l[i];
        if (quote) {
            if (c == q) quote = false;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = true;
            q = c;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth != 1 || !(c == '(' || c == ',')) continue;
        for (const char* key : {"end=", "err=", "eor="}) {
            if (l.compare(i + 1, 4, key) != 0) continue;
            std::size_t digits = i + 5;
            std::size_t j = digits;
            while (j < l.size() && std::isdigit(static_cast<unsigned char>(l[j]))) ++j;
            if (j == digits) continue;
            labels.push_back(static_cast<std::int32_t>(std::stol(l.substr(digits, j - digits))));
            std::string label = std::to_string(replacement(static_cast<int>(labels.size())));
            text.replace(digits, j - digits, label);
            l.replace(digits, j - digits, label);
        }
    }
    return labels;
}

void loadSource(const char* path) {
    FS* fs = FS_open(path, "r");
    if (!FS_isOpen(fs)) {
        FS_close(&fs);
        return;
    }
    openReader()->lines.assign(1, std::string());
    Str line;
    while (Str_gets(&line, fs)) openReader()->lines.emplace_back(Str_s(&line));
    FS_close(&fs);
}

void loadLexemes(const std::string& path) {
    auto bytes = readFileBytes(path);
    if (!bytes) {
        Err_prn(ErrOpenFile, path.c_str());
        return;
    }
    ByteReader reader(*bytes);
    while (!reader.at_end()) {
        StopTextRecord r;
        if (!decodeStopTextRecord(reader, r)) {
            Err_prn(ErrReadFile, path.c_str());
            return;
        }
        openReader()->lexemes[r.start] = r;
    }
}

// The user's names that meet generated ones, respelled in the statement
// fields of the source and in the lexemes' texts. A character constant
// continued onto the next card stays a constant there.
void respellSource(const UserNames& names) {
    char quote = 0;
    for (std::size_t n = 1; n < openReader()->lines.size(); ++n) {
        std::string& line = openReader()->lines[n];
        if (readFixedFormCard(line).kind == CardKind::initial) quote = 0;
        line = names.respellCard(line, quote);
    }
    for (auto& [start, lexeme] : openReader()->lexemes) {
        lexeme.condition = names.respell(lexeme.condition);
        lexeme.operand = names.respell(lexeme.operand);
    }
}

const StopTextRecord* lexemeAt(std::int32_t line) {
    auto found = openReader()->lexemes.find(line);
    return found == openReader()->lexemes.end() ? nullptr : &found->second;
}

void writeUserLine(const std::string& line) {
    Out_putRaw(line.c_str());
    Out_putc('\n');
}

// The stop itself. The master alone prints what the compiler's runtime
// prints for the user's STOP, where it prints it: "STOP " and the message
// or the code on standard error (unit 0), so that a user who redirects
// the program's output gets the same data. A message ends with code 0; a
// code is the program's exit status.
void writeStopCall(const std::string& argument) {
    const bool message = !argument.empty() && (argument[0] == '\'' || argument[0] == '"');
    const bool digits = !argument.empty() && argument.find_first_not_of("0123456789") == std::string::npos;
    if (message || digits) {
        Out_code_puts("if ( zarn_is_master(zarn_n) ) then");
        Out_incNest();
        if (message) {
            Out_code_printf("write ( 0, '(a, a)' ) 'STOP ', %s\n", argument.c_str());
        } else {
            const std::size_t first = std::min(argument.find_first_not_of('0'), argument.size() - 1);
            Out_code_printf("write ( 0, '(a)' ) 'STOP %s'\n", argument.substr(first).c_str());
        }
        Out_decNest();
        Out_code_puts("endif");
    }
    Out_code_printf("call zarn_stop_2( zarn_n, %s )\n", argument.empty() || message ? "0" : argument.c_str());
}

// The position after the condition of a logical IF's squeezed text
// ("if(...)"); npos when it does not close.
std::size_t logicalIfEnd(const std::string& text) { return Tok_closingParenthesis(text, 2); }

// The label of the FORMAT statement at a line, 0 when the statement there
// is none. The front end files a FORMAT with the non-executable lines
// (declarations and the like) and gives it no statement record, so its
// label is read from its card.
std::int32_t formatLabelAt(std::int32_t line) {
    HeldStat stat(openReader()->prog, line);
    if (!stat || Stat_gst(stat.get())->code != static_cast<std::int32_t>(ModLineKind::specification)) return 0;
    const std::string text = Gen_lower(In_textAt(line));
    if (text.rfind("format(", 0) != 0 || Tok_closingParenthesis(text, 6) != text.size()) return 0;
    for (std::int32_t n = stat->start; n <= stat->end; ++n) {
        const std::string& card = sourceLine(n);
        if (!carriesNoStatement(card)) return readFixedFormCard(card).label;
    }
    return 0;
}

// Whether a READ or WRITE (under a logical IF too) reads or writes an
// internal file, a CHARACTER variable of the module, from its squeezed
// text: it touches no file, so in the DYNAMIC model every node runs it and
// holds what it sets. The master alone once wrote the file, which no
// broadcast follows, and a level that sent it to the workers sent them
// what they happened to hold.
bool isInternalFileIo(const std::string& text, Mod* mod) {
    std::string l = Gen_lower(text);
    if (l.rfind("if(", 0) == 0) l = l.substr(std::min(logicalIfEnd(l), l.size()));
    std::size_t at = 0;
    if (l.rfind("read(", 0) == 0) at = 5;
    else if (l.rfind("write(", 0) == 0) at = 6;
    else return false;
    if (l.compare(at, 5, "unit=") == 0) at += 5;
    std::size_t end = at;
    while (end < l.size() && Util_isIdChar(static_cast<unsigned char>(l[end]))) ++end;
    if (end == at || std::isdigit(static_cast<unsigned char>(l[at]))) return false;
    if (end < l.size() && l[end] == '=') return false;  // another specifier: no unit first
    const Lname* unit = mod ? Mod_findLname(mod, l.substr(at, end - at).c_str()) : nullptr;
    return unit && unit->type == characterDtype;
}

// The operand of a STOP that ends a logical IF, from the statement's
// squeezed text ("if(...)stop'...'"), whose character constant keeps its
// blanks as the compiler reads them; empty when the text is no such IF.
std::string ifStopOperand(const std::string& text) {
    if (Gen_lower(text).rfind("if(", 0) != 0) return "";
    const std::size_t at = logicalIfEnd(text);
    return at < text.size() && Gen_lower(text.substr(at, 4)) == "stop" ? text.substr(at + 4) : std::string();
}

// The STOP of MASTER code, which ends every node through zarn_stop_2.
bool writeStop(Stat* stat) {
    if (const StopTextRecord* lex = lexemeAt(stat->start)) {
        Out_stat_printf("%sif ( %s ) then\n", labelField(stat->lab1).c_str(), lex->condition.c_str());
        Out_incNest();
        // The lexeme's operand has lost the blanks that pad a message's
        // card to column 72; the statement's own text keeps them.
        const std::string operand = ifStopOperand(In_textAt(stat->start));
        writeStopCall(operand.empty() ? lex->operand : operand);
        Out_decNest();
        Out_code_puts("endif");
        return true;
    }
    std::string text = In_textAt(stat->start);
    std::size_t at = Gen_lower(text).find("stop");
    if (at == std::string::npos) return false;
    if (stat->lab1 > 0) Out_stat_printf("%-5ld continue\n", static_cast<long>(stat->lab1));
    writeStopCall(text.substr(at + 4));
    return true;
}

}  // namespace

void In_open(Prog* prog, const UserNames* names) {
    if (openReader()) {
        Flow_internal(unitIn, "in == NULL");
        return;
    }
    openReader() = std::make_unique<Reader>();
    openReader()->prog = prog;
    const Env* env = Env_current();
    loadSource(Str_s(&env->src));
    std::string dir = Str_s(&env->tmpDir);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    loadLexemes(dir + "0.prt");
    if (names && !names->empty()) respellSource(*names);
}

void In_close() { openReader().reset(); }

void In_setMod(Prog* prog, Mod* mod) {
    if (!openReader()) In_open(prog);
    openReader()->curMod = mod;
    openReader()->commentState = normal;
    openReader()->usedLabels.clear();
    openReader()->nextFreeLabel = 0;
    openReader()->loopsClosedAt.clear();
    // The loops are paired with their ends by the analysis's rule. A
    // labelled DO is copied without its label, as a block DO: a labelled
    // statement that ends it is followed by an ENDDO, while an END DO (with
    // or without a label) is copied as it stands and closes it itself.
    struct OpenLoop {
        std::int32_t line;
        bool labelled;
        bool onWorker;
    };
    std::vector<OpenLoop> open;
    std::vector<std::int32_t> openLabels;
    for (std::int32_t line = mod->firstLine; line <= mod->lastLine; ++line) {
        if (!Prog_hasStat(prog, line)) continue;
        HeldStat stat(prog, line);
        if (!stat) continue;
        if (stat->lab1 > 0) openReader()->usedLabels.insert(stat->lab1);
        if (const std::int32_t format = formatLabelAt(line); format > 0) openReader()->usedLabels.insert(format);
        const bool endDo = baseStatementType(stat->type) == typeEndDo;
        std::vector<std::pair<std::int32_t, bool>> closed;
        for (int n = Ins_loopsClosed(stat->type, stat->lab1, openLabels); n > 0 && !open.empty(); --n) {
            if (open.back().labelled && !endDo) closed.emplace(closed.begin(), open.back().line, open.back().onWorker);
            open.pop_back();
            openLabels.pop_back();
        }
        if (!closed.empty()) openReader()->loopsClosedAt[line] = std::move(closed);
        if (stat->type == typeDo) {
            open.push_back({line, stat->lab2 > 0, stat->ins && Ins_wtype(stat->ins) != InsWType_undef});
            openLabels.push_back(std::max(stat->lab2, 0));
        }
    }
    In_seek(mod->firstLine);
}

void In_endMod() {
    if (!checkModule()) return;
    for (std::int32_t line = openReader()->curMod->firstLine; line <= openReader()->curMod->lastLine; ++line)
        if (Prog_hasStat(openReader()->prog, line)) stupOf(line)->flags &= ~static_cast<std::uint32_t>(StupState_copied);
    openReader()->curMod = nullptr;
    openReader()->cur = 0;
}

bool In_atEnd() { return checkModule() ? openReader()->cur == 0 : true; }

void In_seek(std::int32_t line) {
    if (!checkModule()) return;
    Mod* mod = openReader()->curMod;
    if (!(mod->firstLine <= line && line <= mod->lastLine)) {
        Flow_internal(unitIn, "in->curMod->firstLine <= line && line <= in->curMod->lastLine");
        return;
    }
    // A line without a statement stands for the next statement after it.
    while (line <= mod->lastLine && !Prog_hasStat(openReader()->prog, line)) ++line;
    openReader()->cur = line <= mod->lastLine ? line : 0;
}

bool In_next() {
    if (!checkModule() || openReader()->cur == 0) return false;
    for (std::int32_t line = openReader()->cur + 1; line <= openReader()->curMod->lastLine; ++line)
        if (Prog_hasStat(openReader()->prog, line)) {
            openReader()->cur = line;
            return true;
        }
    openReader()->cur = 0;
    return true;
}

void In_advance() {
    if (!In_atEnd()) In_next();
}

void In_skipStat() {
    if (In_atEnd()) return;
    markCopied(openReader()->cur);
    In_next();
}

void In_skipLine(std::int32_t line) {
    In_seek(line);
    In_skipStat();
}

void In_skipUpTo(std::int32_t line, std::int32_t last) {
    In_seek(line);
    while (!In_atEnd() && openReader()->cur <= last) In_skipStat();
}

void In_copyLine(std::int32_t line) {
    if (!checkModule()) return;
    std::int32_t back = openReader()->cur;
    In_seek(line);
    In_copyStat();
    openReader()->cur = back;
}

void In_markCopied(std::int32_t line) {
    if (checkModule() && Prog_hasStat(openReader()->prog, line)) markCopied(line);
}

void In_copyUpTo(std::int32_t line, std::int32_t last) {
    In_seek(line);
    while (!In_atEnd() && openReader()->cur <= last) In_copyStat();
}

void In_copyStat() {
    if (In_atEnd()) return;
    Prog* prog = openReader()->prog;
    HeldStat stat(prog, openReader()->cur);
    if (!stat) return;
    const Gst* gst = Stat_gst(stat.get());
    if (gst->prevPragLine > 0 && gst->prevPragLine >= openReader()->curMod->firstLine) In_copyLine(gst->prevPragLine);
    if (isCopied(stat->start) && !openReader()->raw) {
        In_skipStat();
        return;
    }
    const bool pio = Env_isSwt(EnvSwt_pio) != 0;
    const bool dynamic = is1src() != 0;
    const bool io = Gen_isIoStat(stat.get()) && !(dynamic && isInternalFileIo(In_textAt(stat->start), openReader()->curMod));
    bool copyText = true;
    bool closeIf = false;
    std::vector<std::int32_t> jumps;  // user labels an I/O statement of the DYNAMIC model may jump to
    std::int32_t jumpFlagLabel = 0;
    Mod* mod = openReader()->curMod;
    if (!pio) {
        const bool localCommon = mod->com && Vec_hasSet(&mod->com->elems) && !openReader()->hideLocalCommon;
        if (Env_isSwt(EnvSwt_im) && gst->code2 == Gst2_implicitNone) {
            copyText = false;
        } else if ((gst->code == static_cast<std::int32_t>(ModLineKind::save) ||
                    gst->code == static_cast<std::int32_t>(ModLineKind::data)) &&
                   localCommon) {
            // The block data unit of the local COMMON block holds them.
            copyText = false;
        } else if (dynamic && io) {
            Out_stat_printf("%sif ( zarn_is_master(zarn_n) ) then\n", labelField(stat->lab1).c_str());
            closeIf = true;
            // Jumps out of the statement are taken by the master alone: it
            // notes which one it took and every node follows it below.
            std::string text = In_textAt(stat->start);
            std::vector<std::int32_t> targets;
            jumps = replaceJumpLabels(text, [&](int) {
                targets.push_back(In_freeLabel());
                return targets.back();
            });
            if (!jumps.empty()) {
                jumpFlagLabel = In_freeLabel();
                Out_incNest();
                Out_code_puts(text.c_str());
                Out_code_printf("goto %ld\n", static_cast<long>(jumpFlagLabel));
                for (std::size_t k = 0; k < targets.size(); ++k) {
                    Out_stat_printf("%-5ld zarn_io_jump = %ld\n", static_cast<long>(targets[k]),
                                    static_cast<long>(k + 1));
                    Out_code_printf("goto %ld\n", static_cast<long>(jumpFlagLabel));
                }
                Out_stat_printf("%-5ld continue\n", static_cast<long>(jumpFlagLabel));
                Out_decNest();
                copyText = false;
            }
        } else if (stat->type == typeDo && stat->lab2 > 0) {
            Lname* index = Stat_dol(stat.get())->index >= 0 ? Mod_lname(mod, Stat_dol(stat.get())->index) : nullptr;
            const Dol* dol = Stat_dol(stat.get());
            if (isLoopControlName(index) || Str_len(&dol->sup) == 0) {
                // A DO WHILE loop stays one: only its label goes, as for
                // every labelled loop, and its ENDDO closes it.
                Out_stat_printf("%sdo %s\n", labelField(stat->lab1).c_str(), whileTail(In_textAt(stat->start)).c_str());
            } else {
                Out_stat_printf("%sdo %s = (%s), (%s), (%s)\n", labelField(stat->lab1).c_str(), Str_s(&index->name),
                                Str_s(&dol->slow), Str_s(&dol->sup),
                                Str_len(&dol->sstep) ? Str_s(&dol->sstep) : "1");
            }
            copyText = false;
        } else if (gst->code == static_cast<std::int32_t>(ModLineKind::stop) && Out_isMst()) {
            if (writeStop(stat.get())) copyText = false;
        }
    }
    const bool blankLabel = stat->lab1 == -33 || (dynamic && io && stat->lab1 > 0);
    if (closeIf) Out_incNest();
    for (std::int32_t line = stat->start; line <= stat->end; ++line) {
        const std::string& text = sourceLine(line);
        if (gst->code == static_cast<std::int32_t>(ModLineKind::pragma)) {
            writeUserLine(text);
        } else if (carriesNoStatement(text)) {
            int kind = In_commentKind(text);
            if (Env_isSwt(EnvSwt_cu) && kind != inGenerated) writeUserLine(text);
        } else if (!gst->omitted && copyText) {
            In_commentKind(text);
            writeUserLine(line == stat->start && blankLabel && !pio ? withoutLabel(text) : text);
        }
    }
    if (closeIf) {
        Out_decNest();
        Out_code_puts("endif");
        Stat_outBcast(stat.get(), prog);
        if (!jumps.empty()) {
            Out_code_puts("call zarn_init_broadcast_dym()");
            Out_code_puts("call zarn_broadcast( zarn_io_jump, 1, 0, 4 )");
            Out_code_puts("call zarn_stop_broadcast()");
            for (std::size_t k = 0; k < jumps.size(); ++k)
                Out_code_printf("if ( zarn_io_jump .eq. %ld ) goto %ld\n", static_cast<long>(k + 1),
                                static_cast<long>(jumps[k]));
        }
    }
    if (!pio)
        for (std::int32_t n = In_doEnds(stat->start, 0); n > 0; --n) Out_code_puts("enddo");
    if (gst->postPragLine > 0 && gst->postPragLine <= mod->lastLine) In_copyLine(gst->postPragLine);
    markCopied(stat->start);
    if (openReader()->cur == stat->start) In_next();
}

void In_copyFormats(std::int32_t first, std::int32_t last) {
    if (!checkModule()) return;
    const Mod* mod = openReader()->curMod;
    for (std::int32_t line = std::max(first, mod->firstLine); line <= std::min(last, mod->lastLine); ++line) {
        if (!Prog_hasStat(openReader()->prog, line) || formatLabelAt(line) <= 0) continue;
        HeldStat stat(openReader()->prog, line);
        for (std::int32_t n = stat->start; n <= stat->end; ++n)
            if (!carriesNoStatement(sourceLine(n))) writeUserLine(sourceLine(n));
    }
}

std::int32_t In_doEnds(std::int32_t line, int mode) {
    if (!checkModule()) return 0;
    auto found = openReader()->loopsClosedAt.find(line);
    if (found == openReader()->loopsClosedAt.end()) return 0;
    std::int32_t before = 0;  // loops before the first one placed on workers
    std::int32_t from = 0;    // that loop and the later ones
    for (const auto& [start, onWorker] : found->second) {
        if (onWorker || from > 0) ++from;
        else ++before;
    }
    if (mode == 0) return from > 0 ? from : before;
    return from > 0 ? before : 0;
}

std::int32_t In_line() { return In_atEnd() ? 0 : openReader()->cur; }

std::int32_t In_code() {
    if (In_atEnd()) return 0;
    HeldStat stat(openReader()->prog, openReader()->cur);
    return stat ? Stat_gst(stat.get())->code : 0;
}

std::int32_t In_code2() {
    if (In_atEnd()) return 0;
    HeldStat stat(openReader()->prog, openReader()->cur);
    return stat ? Stat_gst(stat.get())->code2 : 0;
}

std::string In_text() { return In_atEnd() ? std::string() : In_textAt(openReader()->cur); }

std::string In_textAt(std::int32_t line) {
    if (!openReader()) return {};
    HeldStat stat(openReader()->prog, line);
    if (!stat) return {};
    std::string text;
    bool quote = false;
    char q = 0;
    for (std::int32_t n = stat->start; n <= stat->end; ++n) {
        const std::string l = sourceLine(n);
        if (carriesNoStatement(l)) continue;
        // The statement field only: the label and continuation field is no
        // text, and inside a continued character constant its blanks would
        // become some; columns 73 to 80 are the card's sequence field.
        const FixedFormCard card = readFixedFormCard(l);
        for (char c : card.text) {
            if (quote) {
                text += c;
                if (c == q) quote = false;
                continue;
            }
            // An inline comment ends the card; the next card may continue.
            if (c == '!') break;
            if (c == '\'' || c == '"') {
                quote = true;
                q = c;
                text += c;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            text += c;
        }
        // The compiler reads a plain card as 72 columns: a character
        // constant continued on the next card holds the blanks up to
        // column 72.
        if (quote && !card.tab && !card.ampersand && card.text.size() < kStandardFieldWidth)
            text.append(kStandardFieldWidth - card.text.size(), ' ');
    }
    return text;
}

std::string In_rawLines(std::int32_t first, std::int32_t last) {
    std::string text;
    for (std::int32_t n = first; n <= last; ++n) text += sourceLine(n) + "\n";
    return text;
}

std::int32_t In_numLines() { return openReader() ? static_cast<std::int32_t>(openReader()->lines.size()) - 1 : 0; }

bool In_setRaw(bool mode) {
    bool old = openReader()->raw;
    openReader()->raw = mode;
    return old;
}


bool In_isContinued(const std::string& line) {
    std::size_t slash = line.rfind('\\');
    if (slash == std::string::npos) return false;
    return line.find_first_not_of(' ', slash + 1) == std::string::npos;
}

int In_commentKind(const std::string& line) {
    if (!carriesNoStatement(line)) {
        openReader()->commentState = normal;
        return normal;
    }
    std::string upper = line.substr(0, 80);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool continued = In_isContinued(line);
    if (upper.rfind("C ZARN", 0) == 0) {
        openReader()->commentState = continued ? inGenerated : normal;
        return inGenerated;
    }
    if (upper.rfind("C$ZARN", 0) == 0) {
        openReader()->commentState = continued ? inPragma : normal;
        return inPragma;
    }
    int result = openReader()->commentState;
    if (isGeneratorTag(upper)) result = inGenerated;
    if (!continued) openReader()->commentState = normal;
    return result;
}

void In_hideLocalCommon(bool hide) {
    if (openReader()) openReader()->hideLocalCommon = hide;
}

std::int32_t In_freeLabel() {
    if (!openReader()) return 99000;
    if (openReader()->nextFreeLabel == 0) openReader()->nextFreeLabel = 99000;
    while (openReader()->usedLabels.count(openReader()->nextFreeLabel)) --openReader()->nextFreeLabel;
    openReader()->usedLabels.insert(openReader()->nextFreeLabel);
    return openReader()->nextFreeLabel--;
}

}  // namespace zarn
