// The progress protocol of the stages, what a failed stage's dialog quotes
// of its error stream, and the statistics of a source file.
// No X here: the work area shows what these give.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zarn::xgui {

// The fields of the information bar a progress item can go to.
enum class ProgressField { Action, File, Module, Line, Pass };

// Where one piece of a stage's standard output goes: a field of the
// information bar with its text, or the log window.
struct ProgressRoute {
    bool toLog = false;
    ProgressField field = ProgressField::Action;
    std::string text;  // the field's new text, or the piece for the log
};

// Routes one '$'-ended piece: "ACT", "FIL", "MOD", "LIN" and "PAS" select a
// field and the value starts at the fifth character (a piece of at most 4
// characters empties the field); any other piece goes whole to the log.
ProgressRoute Route_Progress_Token(std::string_view token);

// A file name as the file field shows it: whole up to `wholeUpTo`
// characters, else "..." and its last 12 characters.
std::string Shorten_File_Name(std::string_view name, std::size_t wholeUpTo);

// Splits a stage's standard output, which arrives in pieces of any size,
// into '$'-ended tokens. Text after the last '$' waits for the next chunk
// (also across stages). What would pass the carry's bound is no token the
// stages write: it goes to the log as it is, so nothing is lost and the
// carry stays bounded.
class ProgressReader {
public:
    static constexpr std::size_t kCarryLimit = 2047;

    using Sink = std::function<void(std::string_view token)>;
    // Hands every complete token of the chunk to `token`, and text that
    // overflows the carry to `overflow`.
    void feed(std::string_view chunk, const Sink& token, const Sink& overflow);
    const std::string& carry() const { return carry_; }

private:
    std::string carry_;
};

// Line count and size of a source file as the file list shows them: the
// lines are 1 plus the newlines before the first NUL byte; a file that
// cannot be examined or read gives 0 and 0.
struct FileStatistics {
    long lines = 0;
    long long size = 0;
};
FileStatistics Count_File(const std::string& path);

// A sentence in lines of at most `width` characters, broken after a comma
// where one is near enough, else at a blank, a word wider than a line (a
// long path) after a slash, a name wider than a line where the line ends:
// a dialog wider than the screen cannot be read.
std::string Fold_Sentence(const std::string& sentence, std::size_t width);

// A message of several lines with each line longer than `width` folded as
// a sentence, the lines already short enough left as they are: what the
// message dialog shows, whatever path or reason a message quotes.
std::string Fold_Message(const std::string& text, std::size_t width);

// The longest line of a message dialog: about 800 pixels in the dialog's
// font, so that a dialog fits the narrowest screen the GUI is used on (a
// window wider than the screen cuts its text off) and a short line stays
// whole.
inline constexpr std::size_t kDialogLineWidth = 110;

// What a failed stage's dialog quotes of the stage's error stream: its
// first few coded error lines ("**Fatal**", "**Error**"), each with the line
// right before it when that is the system's reason for a database file that
// could not be written or closed ("<path>: <reason>"), folded to 80
// characters. Other output stays in the log.
std::string Stage_Error_Lines(const std::string& text);

}  // namespace zarn::xgui
