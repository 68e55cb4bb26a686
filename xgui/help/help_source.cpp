// Turns the help source into the help text file and its index: topics are
// rendered once with every offset field zero to learn their sizes (the
// fields have a fixed width), then again with the offsets filled in.
#include "xgui/help/help_source.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "xgui/help/help_file.h"

namespace zarn::xgui::helpsource {
namespace {

// Compiles the help source in two stages held together by Builder. The reading stage cuts the
// source into topics with their keys and body lines, and checks names and uniqueness; the building
// stage renders the topics, lays them out one after another and writes the index. Errors are
// collected with their source line numbers and not thrown, so one run can report several. Reading
// must come first, because links are resolved through the title table it fills, and building stops
// at once when reading found errors.
struct SourceLine {
    int number;
    std::string text;
};

// The line is that of the "==" heading; errors about duplicate titles and taken keys are reported
// there.
struct SourceTopic {
    int line = 0;
    std::string title;
    std::vector<std::string> keys;
    std::vector<SourceLine> body;
};

std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Holds a reference to the caller's BuiltHelp, which must outlive it, and adds to its errors and
// texts directly.
class Builder {
public:
    explicit Builder(BuiltHelp& out) : out_(out) {}

    void read(const std::string& source) {
        std::istringstream in(source);
        std::string text;
        int number = 0;
        SourceTopic* topic = nullptr;
        bool inHeader = false;
        while (std::getline(in, text)) {
            ++number;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            // Comment lines are dropped before the other tests, even inside a body, but they have
            // been counted, so error line numbers match the source.
            if (text.rfind("#", 0) == 0) continue;
            if (text.rfind("==", 0) == 0) {
                topics_.push_back({number, trim(text.substr(2)), {}, {}});
                // push_back may move the earlier topics in memory, so the pointer is taken anew
                // after each one; it points to the last topic throughout.
                topic = &topics_.back();
                inHeader = true;
                checkName(number, topic->title, "title");
                continue;
            }
            if (topic == nullptr) {
                if (!trim(text).empty()) error(number, "text before the first topic");
                continue;
            }
            // Keys count only directly below the title. The first other line, even a blank one,
            // ends the header, and a later "key:" line is body text.
            if (inHeader && text.rfind("key:", 0) == 0) {
                topic->keys.push_back(trim(text.substr(4)));
                checkName(number, topic->keys.back(), "key");
                continue;
            }
            inHeader = false;
            // The tilde is the escape character of the help text file, so one from the source
            // would be read back as the start of a link or the end of the topic.
            if (text.find('~') != std::string::npos) error(number, "a tilde has no place in a help text");
            topic->body.push_back({number, text});
        }
        if (topics_.empty()) error(number, "no topics");
        std::map<std::string, std::size_t> keyOwners;
        for (std::size_t i = 0; i < topics_.size(); ++i) {
            // The first topic of a title keeps it. The second is reported once and its keys are
            // skipped, so that they cause no follow-up errors.
            if (!titles_.emplace(topics_[i].title, i).second) {
                error(topics_[i].line, "a second topic titled \"" + topics_[i].title + "\"");
                continue;
            }
            for (const std::string& key : allKeys(topics_[i])) {
                const auto [owner, added] = keyOwners.emplace(key, i);
                // A topic may repeat a key or name its own title as one; only a key owned by a
                // different topic is an error.
                if (!added && owner->second != i) error(topics_[i].line, "the key \"" + key + "\" is taken");
            }
        }
    }

    void build() {
        if (!out_.errors.empty()) return;
        // The zeros make offsetOf usable in the first rendering, before the positions are known.
        offsets_.assign(topics_.size(), 0);
        // With every offset 0 the sizes are already the final ones.
        std::vector<std::string> rendered(topics_.size());
        for (std::size_t i = 0; i < topics_.size(); ++i) rendered[i] = render(topics_[i]);
        if (!out_.errors.empty()) return;
        // Starts behind the opening "~~", at 2, which is the kTopOffset the viewer opens. If the
        // first topic renders as "A", newline, "Hi", newline, "~~", it takes 7 bytes and the
        // second starts at 9.
        long at = static_cast<long>(std::string(helpfile::kFileStart).size());
        for (std::size_t i = 0; i < topics_.size(); ++i) {
            offsets_[i] = at;
            at += static_cast<long>(rendered[i].size());
        }
        out_.helpText = helpfile::kFileStart;
        // The second rendering must produce the same lengths as the first, or the offsets would
        // miss the titles. It can still add errors: links with the same text but different targets
        // all had offset 0 in the first pass and differ only now.
        for (const SourceTopic& topic : topics_) out_.helpText += render(topic);
        std::vector<std::pair<std::string, long>> entries;
        for (std::size_t i = 0; i < topics_.size(); ++i)
            for (const std::string& key : allKeys(topics_[i])) entries.emplace_back(key, offsets_[i]);
        // Sorted by key: a key that begins another comes first, so the first
        // line that begins with it is its own.
        std::sort(entries.begin(), entries.end());
        // A key equal to its topic's own title gives the same pair twice; sorting has put the two
        // side by side, as unique needs.
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
        for (const auto& [key, offset] : entries) out_.indexText += helpfile::indexLine(key, offset);
    }

private:
    static std::vector<std::string> allKeys(const SourceTopic& topic) {
        std::vector<std::string> keys = topic.keys;
        keys.push_back(topic.title);
        return keys;
    }

    void error(int line, const std::string& text) {
        out_.errors.push_back("line " + std::to_string(line) + ": " + text);
    }

    void checkName(int line, const std::string& name, const char* what) {
        if (name.empty()) error(line, std::string("an empty ") + what);
        // These characters have a meaning in the source or the output: the tilde escapes, braces
        // enclose links, the bar parts shown text from title, and the semicolon parts the titles
        // of a "see:" line.
        if (name.find_first_of("~{}|;") != std::string::npos)
            error(line, std::string("a ") + what + " may not hold ~ { } | or ;");
        // Index lines are read 255 characters at a time elsewhere; stay well below.
        if (name.size() > 200) error(line, std::string("a ") + what + " longer than 200 characters");
    }

    // An unknown title is reported and answered with 0, so rendering goes on and can find further
    // errors.
    long offsetOf(int line, const std::string& title) {
        const auto found = titles_.find(title);
        if (found == titles_.end()) {
            error(line, "no topic titled \"" + title + "\"");
            return 0;
        }
        return offsets_.empty() ? 0 : offsets_[found->second];
    }

    // Copies the line piece by piece, with at marking the first character not yet handled. The
    // links map is shared by the lines of one topic, so clashing link texts are found across
    // lines.
    std::string renderLine(const SourceLine& line, std::map<std::string, long>& links) {
        std::string result;
        std::size_t at = 0;
        for (;;) {
            const std::size_t open = line.text.find_first_of("{}", at);
            if (open == std::string::npos) {
                result += line.text.substr(at);
                return result;
            }
            // A doubled brace is one of the text itself: a pragma's fields
            // are written in braces.
            if (open + 1 < line.text.size() && line.text[open + 1] == line.text[open]) {
                // For "a{{b" this appends "a~{" and goes on at the b; the reader turns "~{" back
                // into a plain brace.
                result += line.text.substr(at, open - at) + helpfile::braceText(line.text[open]);
                at = open + 2;
                continue;
            }
            if (line.text[open] == '}') {
                error(line.number, "a } without its {");
                return result;
            }
            result += line.text.substr(at, open - at);
            const std::size_t close = line.text.find_first_of("{}", open + 1);
            // The search stops at either kind of brace, so a second opening brace inside a link is
            // an error too.
            if (close == std::string::npos || line.text[close] != '}') {
                error(line.number, "a { without its } on the same line");
                return result;
            }
            const std::string inside = line.text.substr(open + 1, close - open - 1);
            const std::size_t bar = inside.find('|');
            // "{the index|ZARN Index}" shows "the index" and leads to the topic "ZARN Index";
            // without a bar the one text serves as both.
            const std::string shown = trim(bar == std::string::npos ? inside : inside.substr(0, bar));
            const std::string target = trim(bar == std::string::npos ? inside : inside.substr(bar + 1));
            if (shown.empty()) error(line.number, "a link without text");
            const long offset = offsetOf(line.number, target);
            // The viewer finds a link by its text alone.
            const auto [place, added] = links.emplace(shown, offset);
            if (!added && place->second != offset)
                error(line.number, "two links shown as \"" + shown + "\" lead to different topics");
            result += helpfile::linkText(shown, offset);
            at = close + 1;
        }
    }

    std::string render(const SourceTopic& topic) {
        std::string text = topic.title + "\n";
        std::map<std::string, long> links;
        // Works on a copy, since the topic is rendered twice and must stay as read; blank lines at
        // the end are cut from the copy.
        std::vector<SourceLine> body = topic.body;
        while (!body.empty() && trim(body.back().text).empty()) body.pop_back();
        for (const SourceLine& line : body) {
            if (line.text.rfind("see:", 0) == 0) {
                text += "See also: ";
                std::istringstream names(line.text.substr(4));
                std::string name;
                bool first = true;
                while (std::getline(names, name, ';')) {
                    name = trim(name);
                    // Empty names, as after a closing semicolon, are skipped; first keeps the
                    // commas only between names that were written.
                    if (name.empty()) continue;
                    if (!first) text += ", ";
                    text += helpfile::relatedText(name, offsetOf(line.number, name));
                    first = false;
                }
                text += "\n";
            } else if (trim(line.text) == "@index") {
                std::vector<std::string> titles;
                for (const SourceTopic& each : topics_) titles.push_back(each.title);
                std::sort(titles.begin(), titles.end());
                for (const std::string& title : titles)
                    text += "  " + helpfile::linkText(title, offsetOf(line.number, title)) + "\n";
            } else {
                text += renderLine(line, links) + "\n";
            }
        }
        return text + helpfile::kTopicEnd;
    }

    BuiltHelp& out_;
    std::vector<SourceTopic> topics_;
    std::map<std::string, std::size_t> titles_;
    std::vector<long> offsets_;
};

}  // namespace

BuiltHelp buildHelp(const std::string& source) {
    BuiltHelp out;
    Builder builder(out);
    builder.read(source);
    builder.build();
    // The second rendering can fail after helpText and indexText have been filled, so both are
    // emptied to keep errors and output from appearing together.
    if (!out.errors.empty()) {
        out.helpText.clear();
        out.indexText.clear();
    }
    return out;
}

}  // namespace zarn::xgui::helpsource
