// Names, list cells, types and implicit typing of zarn.san: the name record
// with its type, length and attribute fields, the per-unit name hash table,
// the redefinition checks of declarations, the IMPLICIT rules, and the
// Fortran type table with sizes, default sizes and database type codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "san/core/state.h"

namespace zarn {

// Type codes of name records.
enum TypeCode : std::uint8_t {
    typeNone = 0,
    typeInteger = 3,
    typeReal = 4,
    typeDouble = 5,
    typeComplex = 6,
    typeDoubleComplex = 7,
    typeLogical = 8,
    typeCharacter = 9,
    typeNoType = 10,  // a program unit name without a value type
    typeByte = 11,
};

// Attribute bits.
enum : std::uint8_t {
    attrFormal = 0x01,
    attrSave = 0x02,
    attrStandardFunction = 0x04,
    attrProcedure = 0x08,
    attrUnitName = 0x10,
    attrNamelistGroup = 0x20,
};
// Mark bits.
enum : std::uint8_t { markExternal = 0x01, markIntrinsic = 0x02 };

// Length -1 stands for "*" and "(*)".
inline constexpr std::int32_t kLengthStar = -1;

// Name record (64 bytes in the store):
//   offset size field
//   0      33   name, lower case, NUL-padded, always terminated
//   33     1    type code
//   34     1    attributes
//   35     1    marks
//   36     4    length (0 default size, -1 "*")
//   40     4    PARAMETER value: expression node
//   44     4    COMMON members: list of name indexes (block records only)
//   48     4    NAMELIST members: list of name-reference nodes
//   52     4    dimensions: list of {lower, upper} two-cell lists
//   56     4    statement-function formals: list
//   60     4    statement-function body: expression node
struct NameRecord {
    std::string name;
    std::uint8_t type = 0;
    std::uint8_t attributes = 0;
    std::uint8_t marks = 0;
    std::int32_t length = 0;
    std::int32_t parameterValue = 0;
    std::int32_t commonMembers = 0;
    std::int32_t namelistMembers = 0;
    std::int32_t dimensions = 0;
    std::int32_t functionFormals = 0;
    std::int32_t functionBody = 0;
};

NameRecord nameRecord(SanState& s, std::int32_t index);
void storeNameRecord(SanState& s, std::int32_t index, const NameRecord& record);

// List cell (8 bytes): value, next cell (0 ends the list).
struct Cell {
    std::int32_t value = 0;
    std::int32_t next = 0;
};
Cell cell(SanState& s, std::int32_t index);
void storeCell(SanState& s, std::int32_t index, const Cell& c);

// --- names and cells ---
std::int32_t lookupName(SanState& s, std::string_view text);
std::int32_t lookupNameMarked(SanState& s, std::string_view text, bool mark);
std::int32_t newNameRecord(SanState& s, std::string_view text);
std::int32_t nameCount(SanState& s);

std::int32_t newCell(SanState& s, std::int32_t value, std::int32_t next);
std::int32_t appendList(SanState& s, std::int32_t list, std::int32_t list2);
std::int32_t listLength(SanState& s, std::int32_t list);
std::int32_t duplicateList(SanState& s, std::int32_t list);
// The values of a list in order (a convenience for readers of the records).
std::vector<std::int32_t> listValues(SanState& s, std::int32_t list);

// Builds a list front to back without walking it for every new cell.
class ListBuilder {
public:
    explicit ListBuilder(SanState& s) : s_(s) {}
    void add(std::int32_t value);
    std::int32_t list() const { return first_; }  // 0 while empty

private:
    SanState& s_;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
};

void setFlags(SanState& s, std::int32_t name, std::uint8_t bits);
std::uint8_t flagsOf(SanState& s, std::int32_t name);
void setMarks(SanState& s, std::int32_t name, std::uint8_t bits);
std::uint8_t marksOf(SanState& s, std::int32_t name);

void setTypeAndLength(SanState& s, std::int32_t name, int type, std::int32_t length);
// bounds: one {lower node, upper node} per dimension; lower 0 = not given,
// upper -1 = "*".
void setDimensions(SanState& s, std::int32_t name, const std::vector<std::pair<std::int32_t, std::int32_t>>& bounds);
void setParameterValue(SanState& s, std::int32_t name, std::int32_t node);

// --- types ---
void setImplicit(SanState& s, int type, std::int32_t length, char firstLetter, char lastLetter);
// Restores the rules of a new unit: REAL a-z, then INTEGER i-n.
void resetImplicit(SanState& s);
// 0 accepted or ignored, -3 size not valid for the type, -1 unknown type.
int setDefaultSize(SanState& s, int type, std::int32_t size);
std::int32_t defaultSize(const SanState& s, int type);
int costTypeOf(const SanState& s, int type, std::int32_t size);
// What dbTypeCode gives for a size the type does not come in: never written,
// the writers refuse the name with a message instead.
inline constexpr std::int32_t kUnsupportedTypeCode = -1000;
// The database type code of a type and size (type_codes.h); 0 for no type.
std::int32_t dbTypeCode(int type, std::int32_t size);
bool sizeIsValid(int type, std::int32_t size);
const char* typeName(int type);

// A size or type text at the start of a profile key: its cost type and the
// rest of the text; nothing when the text matches no row.
struct TypeTextMatch {
    int costType;
    std::string_view rest;
};
std::optional<TypeTextMatch> matchSizeText(std::string_view text);
std::optional<TypeTextMatch> matchTypeText(const SanState& s, std::string_view text);

// End of a unit: namelist-only marks become the group attribute, then every
// name of the unit is typed by the IMPLICIT rules (and SAVE-all applied).
void markNamelistGroups(SanState& s);
void applyImplicitTyping(SanState& s, std::int32_t firstName, std::int32_t endName);

}  // namespace zarn
