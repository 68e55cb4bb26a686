// Usage summaries %d.PGB and %d.FPR.
//
//   UsageEntry:
//     offset  size  field
//     0       1     tag: 0 none, 1 whole, 3 section, 4 section with argument bounds
//     1       4     tag 1 and 3: database type code
//     5       4     tag 3: 0
//     9       4     tag 3: d, the array's dimensions
//     13      8d    tag 3: d pairs (declared lower, declared upper)
//     13+8d   12d   tag 3: d triples (descriptor, low, up) of the section
//     13+20d  32d   tag 4 (tag 3 layout first): per dimension four bounds
//                   (argument, value): declared lower, declared upper,
//                   section low, section up; argument -2 unknown, -1 a
//                   constant, else the 0-based dummy position
//   %d.PGB: G use entries, byte 2, G mod entries
//   %d.FPR: n use entries, byte 2, n mod entries, byte 2, n recurrence bytes, byte 2
#include "formats/data/usage_summary.h"

namespace zarn {
namespace {

// Entries vary in length, so entry i can be found only by decoding those before it. A count of 0
// or less leaves the list empty and succeeds.
bool decodeEntries(ByteReader& in, std::int32_t count, std::vector<UsageEntry>& entries) {
    entries.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        UsageEntry e;
        if (!decodeUsageEntry(in, e)) return false;
        entries.push_back(std::move(e));
    }
    return true;
}

// Also serves as the check on the entry count. decodeUsageEntry refuses 2 as a tag, so a part with
// too few entries fails on its own end mark, and in a part with too many the next entry's tag is
// found here instead of 2.
bool partEnd(ByteReader& in) { return in.u8() == kUsagePartEnd && in.ok(); }

// The entries of one part that are not kUsageNone, with their index.
bool decodeUsedEntries(ByteReader& in, std::int32_t count, std::vector<std::pair<std::int32_t, UsageEntry>>& used) {
    used.clear();
    // One entry is reused for the whole loop, even after being moved from, because
    // decodeUsageEntry resets it before reading.
    UsageEntry e;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!decodeUsageEntry(in, e)) return false;
        // The index is kept with the entry, as the position in the list no longer gives it once
        // unused entries are skipped.
        if (e.tag != kUsageNone) used.emplace_back(i, std::move(e));
    }
    return true;
}

void encodeBound(ByteWriter& out, const ArgumentBound& b) {
    out.i32(b.argument);
    out.i32(b.value);
}

// An argument below kBoundUnknown, such as -3, is refused. There is no upper check here, since the
// number of dummy arguments is not known at this level.
bool decodeBound(ByteReader& in, ArgumentBound& b) {
    b.argument = in.i32();
    b.value = in.i32();
    return in.ok() && b.argument >= kBoundUnknown;
}

// A negative offset brings its own minus sign, so only the others get a "+": argument 0 gives
// "arg0-1" for value -1 and "arg0+2" for value 2.
std::string boundText(const ArgumentBound& b) {
    if (b.argument == kBoundUnknown) return "?";
    if (b.argument == kBoundConstant) return std::to_string(b.value);
    return "arg" + std::to_string(b.argument) + (b.value < 0 ? "" : "+") + std::to_string(b.value);
}

}  // namespace

void encodeUsageEntry(ByteWriter& out, const UsageEntry& e) {
    // In memory a section always has the tag kUsageSection; whether `arguments` is empty decides
    // which of the two section tags is written.
    const bool withArguments = e.tag == kUsageSection && !e.arguments.empty();
    out.u8(withArguments ? kUsageSectionArguments : e.tag);
    if (e.tag == kUsageNone) return;
    out.i32(e.type);
    if (e.tag != kUsageSection) return;
    out.i32(e.zero);
    // This one count serves both `declared` and `section` when read back, so the two must have the
    // same size.
    out.i32(static_cast<std::int32_t>(e.declared.size()));
    for (const DeclaredBounds& b : e.declared) {
        out.i32(b.lower);
        out.i32(b.upper);
    }
    for (const SectionDimension& d : e.section) {
        out.i32(d.desc);
        out.i32(d.low);
        out.i32(d.up);
    }
    if (!withArguments) return;
    for (std::size_t j = 0; j < e.section.size(); ++j) {
        // If `arguments` is shorter than `section`, the missing dimensions are written with
        // default bounds, meaning unknown. A section of 3 dimensions with 1 argument record gets 2
        // such fillers, which keeps the 32 bytes per dimension the reader expects.
        const DimensionArguments a = j < e.arguments.size() ? e.arguments[j] : DimensionArguments{};
        for (const ArgumentBound* b : {&a.declaredLower, &a.declaredUpper, &a.sectionLow, &a.sectionUp})
            encodeBound(out, *b);
    }
}

// Resets the entry first, so nothing from an earlier decode survives in a reused one. Each tag
// then decides how much more is read: nothing, the type code alone, or the full section layout.
bool decodeUsageEntry(ByteReader& in, UsageEntry& e) {
    e = UsageEntry{};
    e.tag = in.u8();
    if (!in.ok()) return false;
    if (e.tag == kUsageNone) return true;
    if (e.tag != kUsageWhole && e.tag != kUsageSection && e.tag != kUsageSectionArguments) return false;
    const bool withArguments = e.tag == kUsageSectionArguments;
    // Changed before the fields are read, so that the later tests and the callers meet a single
    // section tag. The filled `arguments` make encodeUsageEntry write tag 4 again.
    if (withArguments) e.tag = kUsageSection;
    e.type = in.i32();
    if (e.tag == kUsageWhole) return in.ok();
    e.zero = in.i32();
    std::int32_t d = in.i32();
    // Each dimension needs 8 bytes of declared bounds and 12 of section, so 50 bytes left allow 2
    // at most. This is tested before either resize.
    if (!in.ok() || d < 0 || static_cast<std::size_t>(d) > in.remaining() / 20) return false;
    e.declared.resize(static_cast<std::size_t>(d));
    for (DeclaredBounds& b : e.declared) {
        b.lower = in.i32();
        b.upper = in.i32();
    }
    e.section.resize(static_cast<std::size_t>(d));
    for (SectionDimension& s : e.section) {
        s.desc = in.i32();
        s.low = in.i32();
        s.up = in.i32();
    }
    if (!withArguments) return in.ok();
    // Four bounds of 8 bytes make 32 per dimension. The test is made anew because the earlier one
    // covered only the first 20.
    if (!in.ok() || static_cast<std::size_t>(d) > in.remaining() / 32) return false;
    e.arguments.resize(static_cast<std::size_t>(d));
    for (DimensionArguments& a : e.arguments)
        for (ArgumentBound* b : {&a.declaredLower, &a.declaredUpper, &a.sectionLow, &a.sectionUp})
            if (!decodeBound(in, *b)) return false;
    return in.ok();
}

// Both parts must hold one entry per global, unused ones included, because an entry's place in the
// part is its only index.
void encodeGlobalUsage(ByteWriter& out, const GlobalUsage& u) {
    for (const UsageEntry& e : u.use) encodeUsageEntry(out, e);
    out.u8(kUsagePartEnd);
    for (const UsageEntry& e : u.mod) encodeUsageEntry(out, e);
}

// Errors carry the position where reading stopped, which may lie inside an entry rather than at
// its start.
Decoded<GlobalUsage> decodeGlobalUsage(std::span<const std::uint8_t> bytes, std::int32_t G) {
    ByteReader in(bytes);
    GlobalUsage u;
    if (!decodeEntries(in, G, u.use)) return FormatError{in.pos(), "use part of the global summary"};
    if (!partEnd(in)) return FormatError{in.pos(), "no end of the use part"};
    if (!decodeEntries(in, G, u.mod)) return FormatError{in.pos(), "mod part of the global summary"};
    return u;
}

void encodeUsedGlobals(ByteWriter& out, const UsedGlobals& u, std::int32_t G) {
    for (const auto* part : {&u.use, &u.mod}) {
        auto next = part->begin();
        for (std::int32_t g = 0; g < G; ++g) {
            // Walks the used entries in step with the global indexes, moving on only at a match.
            // With G = 5 and entries for 1 and 4 it writes none, entry, none, none, entry. Indexes
            // must therefore be ascending, without duplicates and within 0 to G - 1: one that
            // never matches holds back all entries after it.
            if (next != part->end() && next->first == g) {
                encodeUsageEntry(out, next->second);
                ++next;
            } else {
                out.u8(kUsageNone);
            }
        }
        // Only the use part gets an end mark, as in encodeGlobalUsage; the two must write the same
        // layout.
        if (part == &u.use) out.u8(kUsagePartEnd);
    }
}

// Collects entries in ascending index order, which is the order encodeUsedGlobals needs to write
// them back.
Decoded<UsedGlobals> decodeUsedGlobals(std::span<const std::uint8_t> bytes, std::int32_t G) {
    ByteReader in(bytes);
    UsedGlobals u;
    if (!decodeUsedEntries(in, G, u.use)) return FormatError{in.pos(), "use part of the global summary"};
    if (!partEnd(in)) return FormatError{in.pos(), "no end of the use part"};
    if (!decodeUsedEntries(in, G, u.mod)) return FormatError{in.pos(), "mod part of the global summary"};
    return u;
}

void encodeArgumentUsage(ByteWriter& out, const ArgumentUsage& u) {
    for (const UsageEntry& e : u.use) encodeUsageEntry(out, e);
    out.u8(kUsagePartEnd);
    for (const UsageEntry& e : u.mod) encodeUsageEntry(out, e);
    out.u8(kUsagePartEnd);
    out.bytes(u.recurrence);
    out.u8(kUsagePartEnd);
}

// Failures are reported as Damage::badCount, because a summary written for another number of
// arguments shows up as a part that does not end where n says it should.
Decoded<ArgumentUsage> decodeArgumentUsage(std::span<const std::uint8_t> bytes, std::int32_t n) {
    ByteReader in(bytes);
    ArgumentUsage u;
    if (n < 0) return FormatError{0, "negative argument count", Damage::badCount};
    if (!decodeEntries(in, n, u.use) || !partEnd(in))
        return FormatError{in.pos(), "use part of another argument count", Damage::badCount};
    if (!decodeEntries(in, n, u.mod) || !partEnd(in))
        return FormatError{in.pos(), "mod part of another argument count", Damage::badCount};
    // Read by count and not up to the next 2, since a recurrence kind may itself be 2
    // (recReadFirst).
    auto rec = in.bytes(static_cast<std::size_t>(n));
    if (!in.ok() || !partEnd(in)) return FormatError{in.pos(), "recurrence part of another argument count", Damage::badCount};
    u.recurrence.assign(rec.begin(), rec.end());
    return u;
}

// The number printed is the entry's position in its part, so skipped entries leave gaps: with only
// entries 0 and 3 used, the lines show 0 and 3.
std::string dumpUsageEntries(const char* label, const std::vector<UsageEntry>& entries) {
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const UsageEntry& e = entries[i];
        if (e.tag == kUsageNone) continue;
        out += std::string("  ") + label + " " + std::to_string(i) + ": type " + std::to_string(e.type);
        if (e.tag == kUsageSection) {
            out += " section";
            // `declared` is indexed along with `section`, so it must be at least as long;
            // decodeUsageEntry gives both the same size.
            for (std::size_t k = 0; k < e.section.size(); ++k)
                out += " [" + std::to_string(e.declared[k].lower) + ":" + std::to_string(e.declared[k].upper) + "] " +
                       std::to_string(e.section[k].desc) + ":" + std::to_string(e.section[k].low) + ":" +
                       std::to_string(e.section[k].up);
            for (const DimensionArguments& a : e.arguments)
                out += " args [" + boundText(a.declaredLower) + ":" + boundText(a.declaredUpper) + "] " +
                       boundText(a.sectionLow) + ":" + boundText(a.sectionUp);
        }
        out += "\n";
    }
    return out;
}

}  // namespace zarn
