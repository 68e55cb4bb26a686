// The help text file xzarn.hlp and the help index file xzarn.ndx: their one
// home. The generator writes them with these pieces and the help viewer
// reads them with these readers, so that the two never disagree.
//
// xzarn.hlp is plain text: "~~", then each topic: its title, a newline, its
// body, and "~~". A topic is found by the byte offset of its title; the
// first, the contents, is at offset 2. In a body the tilde escapes:
//   "~~"                   ends the topic;
//   "{name~:0000012345}"   a link named name to the topic at that offset,
//                          shown as "{name}";
//   "~@name~:0000012345"   a related topic, shown as name and listed apart;
//   "~{" and "~}"          a brace of the text itself (a pragma's field).
// xzarn.ndx has one line per key: "key~:0000012345".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn::xgui::helpfile {

inline constexpr long kTopOffset = 2;
inline constexpr std::size_t kOffsetDigits = 10;
inline constexpr const char* kFileStart = "~~";
inline constexpr const char* kTopicEnd = "~~";

// ---- writing ----------------------------------------------------------------
// The ten digits of an offset, with leading zeros.
std::string offsetField(long offset);
std::string linkText(const std::string& name, long offset);
std::string relatedText(const std::string& name, long offset);
std::string indexLine(const std::string& key, long offset);
// A brace ('{' or '}') of the text, not of a link.
std::string braceText(char brace);

// ---- reading ----------------------------------------------------------------
struct Link {
    std::string name;
    long offset = 0;
};

// How a topic's text marks a link for the hypertext widget: characters no
// help text holds, so that the text may show braces of its own.
inline constexpr char kLinkStart = '\x01';
inline constexpr char kLinkEnd = '\x02';

struct Topic {
    std::string title;
    std::string text;  // for the hypertext widget: links between kLinkStart and kLinkEnd
    std::vector<Link> links;  // in text order
    // Related topics sorted by name, each once, with the offset of its last mention.
    std::vector<std::pair<std::string, long>> related;
};

enum class ReadStatus { Ok, NoFile, OffsetOutOfRange, Corrupted };

// Reads the topic at offset. An offset outside the file is OffsetOutOfRange;
// a title line that the file's end cuts is Corrupted. A body cut by the end
// of the file is read to the end.
ReadStatus readTopic(const std::string& path, long offset, Topic& topic);

// The offset of the first line of the index file that begins with key; none
// when the file cannot be read, no line begins with key, or that line has no
// "~:" after its last tilde.
std::optional<long> findIndexOffset(const std::string& path, const std::string& key);

// An offset field as the C library's atol reads it: leading blanks, a sign,
// digits, anything after ignored; 0 when there are no digits.
long parseOffset(const std::string& field);

}  // namespace zarn::xgui::helpfile
