/*
 * Walks marked-up strings character by character and turns them into finished texts.
 * Titem_parseTexts goes through the first string, handing each range opening to
 * Titem_parseSection, which moves the shared position past the close; the result is the reference
 * and its subscripts. The second and third strings are expanded afterwards, because their marks
 * can stand for those finished texts. Titem_displayText runs the same parse in display mode and
 * falls back to the raw strings when a fault was recorded.
 */
#include "flow/stat/titem_parse.h"

#include <cstring>

#include "flow/stat/des.h"
#include "formats/parallel/des_record.h"

namespace zarn {

namespace {

// Reads one field of a section from position i up to one of the stop
// characters; the position is left on the stop character.
std::string field(const std::string& s, std::size_t& i, const char* stops) {
    // strchr also matches the terminating zero of `stops`, so a zero character in `s` ends the
    // field too. At the end of the string i equals s.size(), so callers test i before they read
    // s[i].
    std::string text;
    while (i < s.size() && !std::strchr(stops, s[i])) text += s[i++];
    return text;
}

// A section as the user reads it: low:up, then the step unless it is 1 and
// the overlap unless it is 0.
std::string shownSection(const TitemSection& p) {
    std::string text = p.low + ":" + p.up;
    // Low "1", up "N", step "2" and overlap "1" give "1:N:2|1"; with step "1" and overlap "0" only
    // "1:N" is left.
    if (!p.step.empty() && p.step != "1") text += ":" + p.step;
    if (!p.over.empty() && p.over != "0") text += "|" + p.over;
    return text;
}

// Control characters in caret notation, so that a string that did not parse
// can still be read.
std::string visible(const std::string& s) {
    std::string text;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            // Flipping bit 0x40 gives the letter: a tab (0x09) becomes "^I" and 0x7f becomes "^?".
            text += '^';
            text += static_cast<char>(u ^ 0x40);
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

std::string Titem_replaceLoop(const std::string& text, const std::string& by) {
    std::string result;
    // The inserted text is not scanned again, so a loop variable mark inside `by` stays as it is.
    for (char c : text) {
        if (c == kDesLoopVariable)
            result += by;
        else
            result += c;
    }
    return result;
}

std::string Titem_parseSection(bool& hasOver, const std::string& s, std::size_t& i, TitemSection& p, bool warn,
                               bool chosen, const TitemNames& names) {
    // Skips the opening mark, which the caller has already tested. Up to the overlap check a fault
    // returns with `p` untouched, though `i` has moved.
    ++i;
    std::string low = field(s, i, "\t\x10\x1a\x1b");
    if (i >= s.size() || s[i] != kDesSeparator) return "s1[i] == comma";
    ++i;
    std::string up = field(s, i, "\t\x10\x1a\x1b");
    if (i >= s.size() || s[i] != kDesSeparator) return "s1[i] == comma";
    ++i;
    std::string step = field(s, i, "\x10\x1a\x1b\t");
    if (i >= s.size() || !(s[i] == kDesRangeClose || s[i] == kDesOverlapOpen))
        return "s1[i] == mark_ind_end || s1[i] == mark_over";
    std::string over;
    bool hasOverPart = false;
    if (s[i] == kDesOverlapOpen) {
        ++i;
        over = field(s, i, "\x1b\x10");
        // The overlap must end the section, so its close has to be followed directly by the range
        // close; testing i + 1 covers both reads.
        if (!(i + 1 < s.size() && s[i] == kDesOverlapClose && s[i + 1] == kDesRangeClose))
            return "s1[i] == mark_over_end && s1[++i] == mark_ind_end";
        ++i;
        hasOverPart = true;
    }
    ++i;  // past the close
    if (desHasLoopVariable(low) || desHasLoopVariable(up) || desHasLoopVariable(step) || desHasLoopVariable(over))
        p.hasBigLoop = true;
    // The names of the loop's copy and part bounds exist only for a loop: a
    // block instruction's sections never hold "$".
    const std::string copy = p.hasBigLoop ? names.loopCopy() : std::string();
    p.isSection = true;
    // A chosen dimension may hold the loop variable in its lower bound, where it stays unreplaced,
    // but not in its upper bound.
    if (chosen) {
        if (desHasLoopVariable(up)) return "strchr(up, '$') == NULL";
        p.low = low;
        p.up = up;
        p.up1 = up;
    } else {
        p.low = Titem_replaceLoop(low, copy);
        p.up = Titem_replaceLoop(up, copy);
        // For "$+1" with copy "i1" and part bound "i2", up is "i1+1" and up1 is "i2+1". Without
        // partUp both are the same.
        p.up1 = desHasLoopVariable(up) ? Titem_replaceLoop(up, names.partUp ? names.partUp() : copy) : up;
    }
    p.step = Titem_replaceLoop(step, copy);
    if (hasOverPart) {
        std::string o = Titem_replaceLoop(over, copy);
        // Either way "*" is stored as "0", which skips the test below. Only without `warn` do the
        // flags still tell that an overlap exists.
        if (o == "*") {
            if (warn) {
                if (names.starOverlap) names.starOverlap();
            } else {
                p.hasOver = true;
                hasOver = true;
            }
            o = "0";
        }
        if (o != "0") {
            p.hasOver = true;
            // The caller's flag is only ever raised here, so one flag can gather the result over
            // several sections.
            hasOver = true;
        }
        p.over = o;
    } else {
        p.over = "0";
    }
    return "";
}

bool Titem_parseTexts(TitemTexts& t, const std::string& s1, const std::string& s2, const std::string& s3,
                      TitemMode mode, const TitemNames& names) {
    const bool display = mode == TitemMode::display;
    // Without a parenthesis find gives npos and the whole string is the name.
    t.name = s1.substr(0, s1.find('('));
    t.hasBigLoop =
        desHasLoopVariable(s1) || desHasLoopVariable(s2) || desHasLoopVariable(s3);
    // loopCopy must be set once a string holds the mark. Each section with the mark asks for it
    // again, so the texts agree only if it returns the same name each time.
    if (t.hasBigLoop) t.copy = names.loopCopy();
    const std::string& copy = t.copy;

    // The reference, with its sections parsed into dims.
    for (std::size_t i = 0; i < s1.size();) {
        char c = s1[i];
        if (c == kDesRangeOpen) {
            TitemSection p;
            // Counts sections, not subscripts: plain subscripts between two sections do not raise
            // the number.
            p.dimnum = static_cast<int>(t.dims.size()) + 1;
            std::string fault = Titem_parseSection(t.hasOver, s1, i, p, true, false, names);
            if (!fault.empty()) {
                t.faults.push_back(fault);
                return false;
            }
            t.ref += names.dimName ? names.dimName(p.dimnum) : shownSection(p);
            t.dims.push_back(p);
            // The section parse already left i after the close, so the increment at the end of the
            // loop must be skipped.
            continue;
        }
        if (c == kDesOverlapOpen) {
            // The generated program leaves a neighbour's overlap to the
            // section that moves it; the user is shown it.
            if (display) t.ref += '|';
            ++i;
            // Display mode also stops at a separator, which the test below then reports as a
            // missing close.
            while (i < s1.size() && s1[i] != kDesOverlapClose && !(display && s1[i] == kDesSeparator)) {
                if (display) t.ref += s1[i] == kDesLoopVariable ? copy : std::string(1, s1[i]);
                ++i;
            }
            if (display && (i >= s1.size() || s1[i] != kDesOverlapClose)) {
                t.faults.emplace_back("s1[i] == mark_over_end");
                return false;
            }
            ++i;
            continue;
        }
        if (c == '#') {
            t.faults.emplace_back("strchr(ditem->str1, '#') == NULL");
            return false;
        }
        if (c == kDesSeparator)
            t.ref += ',';
        else if (c == kDesLoopVariable)
            t.ref += copy;
        else
            t.ref += c;
        ++i;
    }
    // "A(I,J)" gives "(I,J)". This has to precede the expansion of the statements, which insert it
    // at separators.
    std::size_t open = t.ref.find('(');
    t.subsText = open == std::string::npos ? std::string() : t.ref.substr(open);
    // Generate mode calls temp whatever the second string holds, so the callback must be set
    // there.
    const std::string temp = display ? std::string("#") : names.temp();
    auto statementText = [&](const std::string& s, const std::string& hash) {
        std::string text;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (c == kDesRangeOpen || c == kDesRangeClose || c == kDesOverlapOpen || c == kDesOverlapClose) {
                t.faults.emplace_back("no section marks in str2 and str3");
                return text;
            }
            if (c == '#') {
                text += hash;
                // A separator right after "#" is swallowed, so the replacement gets no subscripts
                // of its own. After other text it becomes subsText: "T", separator, "=#" gives
                // "T(I,J)=" and then the replacement.
                if (i + 1 < s.size() && s[i + 1] == kDesSeparator) ++i;
            } else if (c == kDesSeparator) {
                if (!display) text += t.subsText;
            } else if (c == kDesLoopVariable) {
                text += copy;
            } else {
                text += c;
            }
        }
        return text;
    };
    t.text2 = statementText(s2, temp);
    t.text3 = statementText(s3, display ? std::string("#") : t.ref);
    // True does not mean free of faults: one from a statement string is only in t.faults, so
    // callers must look there as well.
    return true;
}

TitemDisplay Titem_displayText(const std::string& s1, const std::string& s2, const std::string& s3,
                               const std::function<std::string()>& loopCopy) {
    TitemTexts t;
    TitemNames names;
    names.loopCopy = loopCopy ? loopCopy : [] { return std::string(); };
    auto raw = [&](const std::string& fault) {
        std::string text = visible(s1);
        if (!s2.empty()) text += ", " + visible(s2);
        if (!s3.empty()) text += ", " + visible(s3);
        return TitemDisplay{text, fault};
    };
    // Each false return adds a fault first, so front() has an element in both cases.
    if (!Titem_parseTexts(t, s1, s2, s3, TitemMode::display, names) || !t.faults.empty()) return raw(t.faults.front());

    std::string text;
    if (t.name.find('@') != std::string::npos) {
        // A COMMON member is named _BLOCK@MEMBER inside the model.
        if (t.name.front() != '_') return raw("*src == '_'");
        // "_BLK@X" becomes "/BLK.X/"; starting at 1 drops the underscore.
        text = "/";
        for (std::size_t k = 1; k < t.name.size(); ++k) text += t.name[k] == '@' ? '.' : t.name[k];
        text += "/";
    } else {
        text = t.name;
    }
    // Two sections give "A( 1:N, 2:M:2|1 )". The text is built from dims rather than ref, so plain
    // subscripts do not appear.
    for (std::size_t k = 0; k < t.dims.size(); ++k) text += (k == 0 ? "( " : ", ") + shownSection(t.dims[k]);
    if (!t.dims.empty()) text += " )";
    if (!t.text2.empty()) text += ", " + t.text2;
    if (!t.text3.empty()) text += ", " + t.text3;
    return TitemDisplay{text, ""};
}

}  // namespace zarn
