// Name records, list cells, the per-unit name hash table, declarations
// with their redefinition checks, IMPLICIT rules and the type table.
#include "san/core/names.h"

#include <cctype>

#include "formats/syntax/type_codes.h"

namespace zarn {

namespace {

// Name record layout (see names.h).
constexpr std::size_t kNameField = 33;
// Byte offsets within one stored name record: 33 bytes of name, three single-byte fields, then
// seven 32-bit values from 36 up to byte 64. nameRecord and storeNameRecord must use the same
// layout.
constexpr std::size_t offType = 33, offAttributes = 34, offMarks = 35, offLength = 36, offParameter = 40,
                      offCommon = 44, offNamelist = 48, offDimensions = 52, offFormals = 56, offBody = 60;

// One size a type can have, with the cost type it maps to and the short text that selects it.
struct SizeEntry {
    std::int32_t size;
    int costType;
    const char* text;
};
// The database code for a type written with an explicit size; size 0 stands for the type written
// without one.
struct DbCode {
    std::int32_t size;
    std::int32_t code;
};
// What is known about one Fortran type. The sizes list drives cost types and text matching, while
// dbCodes decides which lengths may be written in a declaration, so the two can differ for the
// same type.
struct TypeRow {
    int type;
    const char* name;
    std::int32_t fixedDefault;  // 0: set by the command line or the profile
    std::vector<SizeEntry> sizes;
    std::vector<DbCode> dbCodes;
    const char* letters;
};

// Rows in the order that size and type texts are matched.
const std::vector<TypeRow>& typeTable() {
    // Order matters to matchTypeText, which takes the first row whose letters fit: "dc" has to
    // stand before "d", or DOUBLE COMPLEX would be read as DOUBLE PRECISION with a "c" left over.
    // Types that share storage sizes also share cost types, such as REAL and DOUBLE PRECISION.
    static const std::vector<TypeRow> table = {
        {typeInteger, "INTEGER", 0, {{1, 0, "i1"}, {2, 1, "i2"}, {4, 2, "i4"}, {8, 3, "i8"}},
         {{0, typeCodeOf(typeNumberInteger)},
          {1, typeCodeOf(typeNumberInteger1)},
          {2, typeCodeOf(typeNumberInteger2)},
          {4, typeCodeOf(typeNumberInteger4)},
          {8, typeCodeOf(typeNumberInteger8)}},
         "i"},
        {typeByte, "BYTE", 1, {{1, 10, "l1"}, {2, 11, "l2"}, {4, 12, "l4"}, {8, 13, "l8"}},
         {{0, typeCodeOf(typeNumberByte)}}, "b"},
        {typeComplex, "COMPLEX", 0, {{8, 7, "c8"}, {16, 8, "c16"}, {32, 9, "c32"}},
         {{0, typeCodeOf(typeNumberComplex)},
          {8, typeCodeOf(typeNumberComplex8)},
          {16, typeCodeOf(typeNumberComplex16)},
          {32, typeCodeOf(typeNumberComplex32)}},
         "c"},
        {typeDoubleComplex, "DOUBLE COMPLEX", 0, {{8, 7, "c8"}, {16, 8, "c16"}, {32, 9, "c32"}},
         {{0, typeCodeOf(typeNumberDoubleComplex)}}, "dc"},
        {typeReal, "REAL", 0, {{4, 4, "r4"}, {8, 5, "r8"}, {16, 6, "r16"}},
         {{0, typeCodeOf(typeNumberReal)},
          {4, typeCodeOf(typeNumberReal4)},
          {8, typeCodeOf(typeNumberReal8)},
          {16, typeCodeOf(typeNumberReal16)}},
         "r"},
        {typeDouble, "DOUBLE PRECISION", 0, {{4, 4, "r4"}, {8, 5, "r8"}, {16, 6, "r16"}},
         {{0, typeCodeOf(typeNumberDoublePrecision)}}, "d"},
        {typeLogical, "LOGICAL", 0, {{1, 10, "l1"}, {2, 11, "l2"}, {4, 12, "l4"}, {8, 13, "l8"}},
         {{0, typeCodeOf(typeNumberLogical)},
          {1, typeCodeOf(typeNumberLogical1)},
          {2, typeCodeOf(typeNumberLogical2)},
          {4, typeCodeOf(typeNumberLogical4)},
          {8, typeCodeOf(typeNumberLogical8)}},
         "l"},
        {typeCharacter, "CHARACTER", 1, {{0, 14, "char"}}, {}, "char"},
    };
    return table;
}

const TypeRow* findRow(int type) {
    for (const auto& row : typeTable())
        if (row.type == type) return &row;
    return nullptr;
}

std::string lowerName(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// --- records ---

NameRecord nameRecord(SanState& s, std::int32_t index) {
    // Returns a decoded copy. Changes to it reach the store only through storeNameRecord.
    const std::uint8_t* p = s.ws().element(StoreArray::name, index);
    NameRecord r;
    r.name = loadText(p, kNameField);
    r.type = p[offType];
    r.attributes = p[offAttributes];
    r.marks = p[offMarks];
    r.length = loadI32(p + offLength);
    r.parameterValue = loadI32(p + offParameter);
    r.commonMembers = loadI32(p + offCommon);
    r.namelistMembers = loadI32(p + offNamelist);
    r.dimensions = loadI32(p + offDimensions);
    r.functionFormals = loadI32(p + offFormals);
    r.functionBody = loadI32(p + offBody);
    return r;
}

// Writes back the whole record, not just the changed fields. A copy read before some other
// function updated the same name would undo that update, so read, change and store should stay
// close together.
void storeNameRecord(SanState& s, std::int32_t index, const NameRecord& r) {
    std::uint8_t* p = s.ws().element(StoreArray::name, index);
    storeText(p, kNameField, std::string_view(r.name).substr(0, kMaxNameLength));
    p[offType] = r.type;
    p[offAttributes] = r.attributes;
    p[offMarks] = r.marks;
    storeI32(p + offLength, r.length);
    storeI32(p + offParameter, r.parameterValue);
    storeI32(p + offCommon, r.commonMembers);
    storeI32(p + offNamelist, r.namelistMembers);
    storeI32(p + offDimensions, r.dimensions);
    storeI32(p + offFormals, r.functionFormals);
    storeI32(p + offBody, r.functionBody);
    s.ws().elementChanged(StoreArray::name, index);
}

// A cell is eight bytes, the value followed by the index of the next cell. A next of 0 ends the
// list.
Cell cell(SanState& s, std::int32_t index) {
    const std::uint8_t* p = s.ws().element(StoreArray::cell, index);
    return {loadI32(p), loadI32(p + 4)};
}

void storeCell(SanState& s, std::int32_t index, const Cell& c) {
    std::uint8_t* p = s.ws().element(StoreArray::cell, index);
    storeI32(p, c.value);
    storeI32(p + 4, c.next);
    s.ws().elementChanged(StoreArray::cell, index);
}

// --- names ---

std::int32_t newNameRecord(SanState& s, std::string_view text) {
    // A "*main" made after the unit's first names takes the index reserved
    // for it, so the unit's names stay one consecutive run.
    if (text == "*main" && s.reservedName > 0 && s.firstName > s.reservedName &&
        s.ws().nextFree(StoreArray::name) > s.firstName && nameRecord(s, s.reservedName).name.empty()) {
        // With the reserved index 10, first name 11 and next free index 15, "*main" goes into 10
        // and firstName drops to 10, so the unit covers 10 to 14. The empty name tested above
        // shows that the slot has not been filled yet.
        NameRecord r;
        r.name = "*main";
        storeNameRecord(s, s.reservedName, r);
        s.firstName = s.reservedName;
        return s.reservedName;
    }
    std::int32_t index = s.ws().append(StoreArray::name);
    NameRecord r;
    r.name = std::string(text.substr(0, kMaxNameLength));
    storeNameRecord(s, index, r);
    return index;
}

// Gives the next free index, one past the last name, which suits it as an exclusive end for loops
// over names.
std::int32_t nameCount(SanState& s) { return s.ws().nextFree(StoreArray::name); }

// Finds or creates the entry for a name, ignoring case. Names are compared after being cut to
// kMaxNameLength, so two long names with the same beginning share one entry, and the length
// message appears only when that entry is created.
std::int32_t lookupNameMarked(SanState& s, std::string_view rawText, bool mark) {
    std::string text = lowerName(rawText);
    bool tooLong = text.size() > static_cast<std::size_t>(kMaxNameLength);
    std::string key = text.substr(0, kMaxNameLength);
    unsigned hash = 0;
    for (unsigned char c : key) hash += c;
    hash %= kNameHashSize;
    // Linear probing. The hash is a plain sum of characters, so "ab" and "ba" start at the same
    // slot and the second one moves on to the next free slot. Meeting an unused slot proves that
    // the name is not in the table.
    for (int probe = 0; probe < kNameHashSize; ++probe) {
        auto& entry = s.nameHash[(hash + probe) % kNameHashSize];
        if (!entry.used) {
            if (tooLong) s.diag.diag(SanMessage::NameTooLong, kMaxNameLength);
            entry.used = true;
            entry.name = key;
            entry.namelistOnly = mark;
            entry.index = newNameRecord(s, key);
            return entry.index;
        }
        if (entry.name == key) {
            // A NAMELIST group named where a format goes (READ (5, PARS))
            // is still a group, not a variable the statement reads.
            if (!mark && entry.namelistOnly && nameRecord(s, entry.index).namelistMembers == 0)
                entry.namelistOnly = false;
            return entry.index;
        }
    }
    s.diag.fatal(SanMessage::TooManyNames, kNameHashSize);
}

std::int32_t lookupName(SanState& s, std::string_view text) { return lookupNameMarked(s, text, false); }

// --- cells ---

std::int32_t newCell(SanState& s, std::int32_t value, std::int32_t next) {
    std::int32_t index = s.ws().append(StoreArray::cell);
    storeCell(s, index, {value, next});
    return index;
}

// Links the second list to the end of the first in place, without copying cells. Both must be
// nonempty, and they must not share their last cell, or the chain would close on itself and walks
// over it would not end.
std::int32_t appendList(SanState& s, std::int32_t list, std::int32_t list2) {
    if (list <= 0 || list2 <= 0) s.diag.fatal(SanMessage::InternalPanicAppend);
    std::int32_t last = list;
    for (Cell c = cell(s, last); c.next != 0; c = cell(s, last)) last = c.next;
    Cell c = cell(s, last);
    c.next = list2;
    storeCell(s, last, c);
    return list;
}

std::int32_t listLength(SanState& s, std::int32_t list) {
    std::int32_t n = 0;
    for (std::int32_t i = list; i > 0; i = cell(s, i).next) ++n;
    return n;
}

// The values are collected first, so a caller can create new cells while it works through the
// result.
std::vector<std::int32_t> listValues(SanState& s, std::int32_t list) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = list; i > 0;) {
        Cell c = cell(s, i);
        out.push_back(c.value);
        i = c.next;
    }
    return out;
}

// Remembering the last cell lets each value be appended without walking the list, and keeps the
// values in the order they were added. The first cell is recorded once, while last_ is still 0.
void ListBuilder::add(std::int32_t value) {
    std::int32_t c = newCell(s_, value, 0);
    if (last_) {
        Cell l = cell(s_, last_);
        l.next = c;
        storeCell(s_, last_, l);
    } else {
        first_ = c;
    }
    last_ = c;
}

// Only the list cells are new. A value that is itself an index, such as that of an inner list or a
// node, is shared with the original.
std::int32_t duplicateList(SanState& s, std::int32_t list) {
    ListBuilder copy(s);
    for (std::int32_t value : listValues(s, list)) copy.add(value);
    return copy.list();
}

// --- flags ---

void setFlags(SanState& s, std::int32_t name, std::uint8_t bits) {
    // Bits are only added. Attributes that the name already has stay set.
    NameRecord r = nameRecord(s, name);
    r.attributes |= bits;
    storeNameRecord(s, name, r);
}
std::uint8_t flagsOf(SanState& s, std::int32_t name) { return nameRecord(s, name).attributes; }
void setMarks(SanState& s, std::int32_t name, std::uint8_t bits) {
    NameRecord r = nameRecord(s, name);
    r.marks |= bits;
    storeNameRecord(s, name, r);
}
std::uint8_t marksOf(SanState& s, std::int32_t name) { return nameRecord(s, name).marks; }

// --- declarations ---

void setTypeAndLength(SanState& s, std::int32_t name, int type, std::int32_t length) {
    NameRecord r = nameRecord(s, name);
    if (r.type != typeNone && type != typeNone && type != typeNoType && r.type != typeNoType) {
        // Declarations are compared by cost type, not by spelling. With a default INTEGER size of
        // 4, INTEGER and INTEGER*4 both give 2, so the repetition is accepted silently and the
        // first declaration stays as it was.
        if (costTypeOf(s, r.type, r.length) == costTypeOf(s, type, length)) {
            if (type == typeCharacter) {
                // CHARACTER has one cost type for all lengths, so lengths are compared separately.
                // A missing length, stored as 0, means the same as 1.
                bool same = length == r.length || (length == 0 && r.length == 1) || (length == 1 && r.length == 0);
                if (!same) s.diag.diag(SanMessage::LengthRedefined, r.name.c_str());
            }
            return;
        }
        s.diag.diag(SanMessage::TypeRedefined, r.name.c_str());
        r.type = static_cast<std::uint8_t>(type);
        storeNameRecord(s, name, r);
    }
    // Passing typeNone leaves the type alone, so a call can supply just a length. The type is set
    // before the length because the size check below tests the length against it.
    if (type != typeNone) r.type = static_cast<std::uint8_t>(type);
    if (length != 0) {
        if (r.length != 0) {
            s.diag.diag(SanMessage::LengthRedefined, r.name.c_str());
        }
        if (!sizeIsValid(r.type, length)) s.diag.fatal(SanMessage::IllegalSize, typeName(r.type), "variable: ", r.name.c_str());
        r.length = length;
    }
    storeNameRecord(s, name, r);
}

void setDimensions(SanState& s, std::int32_t name, const std::vector<std::pair<std::int32_t, std::int32_t>>& bounds) {
    ListBuilder dimensions(s);
    // Each dimension becomes a two-cell list, lower bound then upper bound, and the outer list
    // holds the index of each pair. A(0:5,1:N) thus has two outer cells, each pointing to a lower
    // cell linked to its upper cell.
    for (const auto& [lower, upper] : bounds) dimensions.add(newCell(s, lower, newCell(s, upper, 0)));
    NameRecord r = nameRecord(s, name);
    r.dimensions = dimensions.list();
    storeNameRecord(s, name, r);
}

// The value is kept as an expression node and is folded only when it is used. A second definition
// is reported and, if the report returns, replaces the first.
void setParameterValue(SanState& s, std::int32_t name, std::int32_t node) {
    NameRecord r = nameRecord(s, name);
    if (r.parameterValue != 0) s.diag.diag(SanMessage::ParameterRedefined, r.name.c_str());
    r.parameterValue = node;
    storeNameRecord(s, name, r);
}

// --- IMPLICIT ---

void setImplicit(SanState& s, int type, std::int32_t length, char first, char last) {
    // The size is checked before the letters, so a call with first equal to 0 checks the type's
    // size and changes no rule.
    if (!sizeIsValid(type, length)) s.diag.fatal(SanMessage::IllegalSize, typeName(type), "type ", "in IMPLICIT");
    if (first == 0) return;
    char lo = static_cast<char>(std::tolower(static_cast<unsigned char>(first)));
    // A last letter of 0 means a single letter instead of a range. Both ends are lowered, so 'C'
    // to 'E' sets the entries 2 to 4.
    char hi = last == 0 ? lo : static_cast<char>(std::tolower(static_cast<unsigned char>(last)));
    if (lo < 'a' || lo > 'z' || hi < 'a' || hi > 'z') return;
    if (hi < lo) {
        s.diag.diag(SanMessage::ImplicitOutOfOrder, first, last);
        return;
    }
    for (char c = lo; c <= hi; ++c) s.implicitRules[c - 'a'] = {static_cast<std::uint8_t>(type), length};
}

void resetImplicit(SanState& s) {
    for (auto& rule : s.implicitRules) rule = {typeReal, 0};
    for (char c = 'i'; c <= 'n'; ++c) s.implicitRules[c - 'a'] = {typeInteger, 0};
}

// A name that was only ever looked up with the mark is taken to be a NAMELIST group. This has to
// come before applyImplicitTyping, which tests the attribute to keep groups out of SAVE and out of
// the missing type message.
void markNamelistGroups(SanState& s) {
    for (const auto& entry : s.nameHash)
        if (entry.used && entry.namelistOnly) setFlags(s, entry.index, attrNamelistGroup);
}

void applyImplicitTyping(SanState& s, std::int32_t firstName, std::int32_t endName) {
    // endName is exclusive. The first-character test skips names such as "*main", for which the
    // rule index would fall outside the alphabet, and a type that was already declared is left
    // alone.
    for (std::int32_t i = firstName; i < endName; ++i) {
        NameRecord r = nameRecord(s, i);
        if (r.type == typeNone && !r.name.empty() && r.name[0] >= 'a' && r.name[0] <= 'z') {
            const ImplicitRule& rule = s.implicitRules[r.name[0] - 'a'];
            r.type = rule.type;
            r.length = rule.length;
        }
        if (s.saveAll && r.parameterValue == 0 && r.functionBody == 0 &&
            (r.attributes & (attrFormal | attrProcedure | attrUnitName | attrNamelistGroup)) == 0)
            r.attributes |= attrSave;
        storeNameRecord(s, i, r);
        if (r.type == typeNone && (r.attributes & (attrProcedure | attrNamelistGroup)) == 0)
            s.diag.diag(SanMessage::ImplicitTypeNotSet, r.name.c_str());
    }
}

// --- type table ---

int setDefaultSize(SanState& s, int type, std::int32_t size) {
    // Returns 0 when the size is accepted, -1 for an unknown type and -3 for a size the type does
    // not have.
    const TypeRow* row = findRow(type);
    if (!row) return -1;
    if (type == typeCharacter) return size == 0 ? -3 : 0;
    bool listed = false;
    for (const auto& e : row->sizes) listed = listed || (e.size == size && size != 0);
    if (size == 0 || !listed) return -3;
    // The first setting wins: after 4 for INTEGER, a later 8 also returns 0 but changes nothing. A
    // type with a fixed default, such as BYTE, accepts its listed sizes without storing them.
    if (row->fixedDefault == 0 && s.defaultSizes[type] == 0) s.defaultSizes[type] = size;
    return 0;
}

std::int32_t defaultSize(const SanState& s, int type) {
    const TypeRow* row = findRow(type);
    if (!row) return 0;
    return row->fixedDefault != 0 ? row->fixedDefault : s.defaultSizes[type];
}

int costTypeOf(const SanState& s, int type, std::int32_t size) {
    const TypeRow* row = findRow(type);
    if (!row) return -1;
    if (type == typeCharacter) return row->sizes[0].costType;
    // Size 0 is replaced by the default before the search, so REAL with a default of 8 gives 5,
    // the same as REAL*8. If no default has been set, 0 matches no entry and the result is -1.
    if (size == 0) size = defaultSize(s, type);
    for (const auto& e : row->sizes)
        if (e.size == size) return e.costType;
    return -1;
}

// Unlike costTypeOf, this does not put the default in place of size 0, so INTEGER and INTEGER*4
// keep different codes. For CHARACTER the code is the length itself, with 1 for a missing length
// and a special code for an assumed one.
std::int32_t dbTypeCode(int type, std::int32_t size) {
    const TypeRow* row = findRow(type);
    if (!row) return 0;
    if (type == typeCharacter) {
        if (size == kLengthStar) return kAssumedLengthCode;
        return size == 0 ? 1 : size;
    }
    for (const auto& e : row->dbCodes)
        if (e.size == size) return e.code;
    return kUnsupportedTypeCode;
}

// Tests against dbCodes, not sizes. DOUBLE PRECISION therefore accepts only 0, the form without a
// length, although its sizes list contains 8. Types without a row, such as typeNone, pass.
bool sizeIsValid(int type, std::int32_t size) {
    const TypeRow* row = findRow(type);
    if (!row || type == typeCharacter) return true;
    for (const auto& e : row->dbCodes)
        if (e.size == size) return true;
    return false;
}

const char* typeName(int type) {
    const TypeRow* row = findRow(type);
    return row ? row->name : "UNKNOWN(internal)";
}

// Matches a prefix and hands back the rest, so "i4,r8" gives cost type 2 and leaves ",r8" for the
// caller. Texts such as "l4" stand in two rows with the same cost type, so it does not matter
// which is found.
std::optional<TypeTextMatch> matchSizeText(std::string_view text) {
    for (const auto& row : typeTable())
        for (const auto& e : row.sizes)
            if (text.starts_with(e.text)) return TypeTextMatch{e.costType, text.substr(std::string_view(e.text).size())};
    return std::nullopt;
}

std::optional<TypeTextMatch> matchTypeText(const SanState& s, std::string_view text) {
    // Sized texts are tried first. Otherwise "char" would match the letter "c" of COMPLEX and
    // leave "har" behind.
    if (auto m = matchSizeText(text)) return m;
    for (const auto& row : typeTable()) {
        if (text.starts_with(row.letters)) {
            int cost = costTypeOf(s, row.type, 0);
            // A type whose default size is still unset has no cost type, so the match fails here
            // without trying the later rows.
            if (cost < 0) return std::nullopt;
            return TypeTextMatch{cost, text.substr(std::string_view(row.letters).size())};
        }
    }
    return std::nullopt;
}

}  // namespace zarn
