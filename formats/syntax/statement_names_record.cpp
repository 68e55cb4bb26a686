// The statement names file %d.ni.
//
//   offset size field
//   0      4    c: byte count of the body
//   4      c    body; for a statement int32 words:
//                 defined items..., -10000,
//                 used items..., 1, -20000,
//                 per call group: callee, -10001, argument items..., -10002
//               an item is a NameId, or NameId, -21, (v, c) pairs..., -22
#include "formats/syntax/statement_names_record.h"

namespace zarn {

namespace {

// A name item of the dump: NameId, optionally -21 pairs -22.
std::string dumpItem(std::span<const std::int32_t> w, std::size_t& i, const DumpNames& names) {
    std::string out = names.name(w[i++]);
    if (i < w.size() && w[i] == kSubscriptsBegin) {
        ++i;
        out += "(";
        bool first = true;
        while (i + 1 < w.size() && w[i] != kSubscriptsEnd) {
            std::int32_t v = w[i], c = w[i + 1];
            i += 2;
            if (!first) out += ",";
            first = false;
            if (v == kSubscriptConstant) {
                out += std::to_string(c);
            } else if (v == kSubscriptUnknown && c == 0) {
                out += "?";
            } else {
                out += names.name(v) + (c >= 0 ? "+" : "") + std::to_string(c);
            }
        }
        if (i < w.size()) ++i;
        out += ")";
    }
    return out;
}

// Moves p from the first (v, c) pair of a subscript group to its end
// marker, pair by pair: a constant subscript c may be any number, the
// marker's own among them (A(I-22)), while v never is. False when the
// words end first.
bool skipPairs(std::span<const std::int32_t> words, std::size_t& p) {
    while (p < words.size() && words[p] != kSubscriptsEnd) {
        if (words.size() - p < 2) return false;
        p += 2;
    }
    return p < words.size();
}

}  // namespace

bool readItem(std::span<const std::int32_t> words, std::size_t& p, NameItemWords& item) {
    item.word = words[p];
    item.position = p;
    ++p;
    if (p < words.size() && words[p] == kSubscriptsBegin) {
        item.subscripted = true;
        item.pairsBegin = ++p;
        if (!skipPairs(words, p)) return false;
        item.pairsEnd = p;
        ++p;
    }
    return true;
}

void encodeStatementNames(ByteWriter& out, std::span<const std::int32_t> words) {
    out.i32(static_cast<std::int32_t>(words.size() * 4));
    for (std::int32_t w : words) out.i32(w);
}

void encodeStatementNamesBody(ByteWriter& out, std::span<const std::uint8_t> body) {
    out.i32(static_cast<std::int32_t>(body.size()));
    out.bytes(body);
}

bool decodeStatementNamesRecord(ByteReader& in, StatementNamesRecord& r) {
    std::int32_t count = in.i32();
    if (!in.ok() || count < 0 || static_cast<std::size_t>(count) > in.remaining()) return false;
    auto body = in.bytes(static_cast<std::size_t>(count));
    r.body.assign(body.begin(), body.end());
    return true;
}

std::vector<std::int32_t> statementWords(const StatementNamesRecord& r) {
    ByteReader in(r.body);
    std::vector<std::int32_t> words;
    while (in.remaining() >= 4) words.push_back(in.i32());
    return words;
}

std::int32_t callGroupCount(std::span<const std::int32_t> words) {
    std::int32_t groups = 0;
    for (std::int32_t w : words) groups += w == kCallArguments;
    return groups;
}

CallGroupFault readCallGroup(std::span<const std::int32_t> words, std::size_t& p, CallGroupWords& group) {
    group = CallGroupWords{};
    group.callee = words[p];
    ++p;
    if (p >= words.size() || words[p] != kCallArguments) return CallGroupFault::noArguments;
    ++p;
    while (p < words.size() && words[p] != kEndCall) {
        CallArgumentWords a;
        if (!readItem(words, p, a)) return CallGroupFault::unended;
        group.arguments.push_back(a);
    }
    if (p >= words.size()) return CallGroupFault::unended;
    ++p;
    return CallGroupFault::none;
}

namespace {

// Reads the name items of one section up to `end`; p moves past the marker.
StatementNamesFault readItems(std::span<const std::int32_t> words, std::size_t& p, std::int32_t end,
                              std::vector<NameItemWords>& items, StatementNamesFault unended) {
    while (p < words.size() && words[p] != end) {
        NameItemWords item;
        if (!readItem(words, p, item)) return StatementNamesFault::unendedItem;
        items.push_back(item);
    }
    if (p >= words.size()) return unended;
    ++p;
    return StatementNamesFault::none;
}

}  // namespace

StatementNamesFault decodeStatementNames(std::span<const std::int32_t> words, StatementNames& names) {
    names = StatementNames{};
    names.usedMarker = words.size();
    std::size_t p = 0;
    StatementNamesFault fault = readItems(words, p, kEndDefined, names.defined, StatementNamesFault::unendedDefined);
    if (fault != StatementNamesFault::none) return fault;
    fault = readItems(words, p, kEndUsed, names.used, StatementNamesFault::unendedUsed);
    if (fault != StatementNamesFault::none) return fault;
    names.usedMarker = p - 1;  // readItems stops past the marker
    while (p < words.size()) {
        CallGroupWords group;
        const CallGroupFault call = readCallGroup(words, p, group);
        names.calls.push_back(std::move(group));
        if (call != CallGroupFault::none) return StatementNamesFault::badCall;
    }
    return StatementNamesFault::none;
}

std::string dumpStatementNames(std::span<const std::int32_t> w, const DumpNames& names) {
    std::string out = "def";
    std::size_t i = 0;
    while (i < w.size() && w[i] != kEndDefined) out += " " + dumpItem(w, i, names);
    out += " | use";
    if (i < w.size()) ++i;
    while (i < w.size() && w[i] != kEndUsed) out += " " + dumpItem(w, i, names);
    if (i < w.size()) ++i;
    out += " | calls";
    while (i < w.size()) {
        out += " " + names.name(w[i++]) + "(";
        if (i < w.size() && w[i] == kCallArguments) ++i;
        bool first = true;
        while (i < w.size() && w[i] != kEndCall) {
            if (!first) out += ",";
            first = false;
            out += dumpItem(w, i, names);
        }
        if (i < w.size()) ++i;
        out += ")";
    }
    return out;
}

}  // namespace zarn
