// The state of one zarn.san run that the record functions share: the
// working store, the message door, and the per-unit tables (name hash,
// IMPLICIT rules, labels, comment queue). The parser holds one SanState and
// passes it to every record function; nothing here is a global.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "san/core/messages.h"
#include "san/core/store.h"

namespace zarn {

inline constexpr int kNameHashSize = 5000;
inline constexpr int kMaxNameLength = 32;
inline constexpr int kMaxLabels = 1000;
inline constexpr int kMaxParameterNesting = 30;

// Where the parser is inside a program unit; ordered, callers compare.
enum class ParseState : int { outside = 0, inside = 1, declarations = 2, data = 3, executable = 4 };

// Unit kinds of unit records and unit classes of the parser.
enum UnitKind : int { unitNone = 0, unitEntry = 3, unitMain = 4, unitBlockData = 5, unitProcedure = 6 };

struct NameHashEntry {
    bool used = false;
    bool namelistOnly = false;
    std::string name;
    std::int32_t index = 0;
};

struct ImplicitRule {
    std::uint8_t type = 0;
    std::int32_t length = 0;
};

struct LabelEntry {
    std::int32_t number = 0;
    bool defined = false;
    bool referenced = false;
};

struct QueuedComment {
    std::int32_t textNode = 0;
    std::int32_t file = 0;
    std::int32_t line = 0;
};

struct SanState {
    explicit SanState(MessageSink& sink) : diag(sink) {}
    SanState(const SanState&) = delete;
    SanState& operator=(const SanState&) = delete;

    WorkingStore& ws() { return *store; }

    Diagnostics diag;
    std::unique_ptr<WorkingStore> store;

    // Type table: default size per type code (0 = not set yet).
    std::array<std::int32_t, 12> defaultSizes{};

    // Per unit.
    std::vector<NameHashEntry> nameHash = std::vector<NameHashEntry>(kNameHashSize);
    std::array<ImplicitRule, 26> implicitRules{};
    std::vector<LabelEntry> labels;
    ParseState parseState = ParseState::outside;
    int unitClass = unitNone;
    bool saveAll = false;
    // Lexer flags that the end of a unit clears.
    bool keywordFlag = false;
    bool ioControlFlag = false;

    std::int32_t currentUnit = 0;
    std::int32_t reservedName = 0;    // index kept free for a "*main"
    std::int32_t firstName = 0;       // the unit's first name index
    std::int32_t firstStatement = 0;  // the unit's first statement index
    bool mainSeen = false;            // for the whole run

    // The statement being parsed: file-name table index and first card line.
    std::int32_t sourceFile = 0;
    std::int32_t sourceLine = 0;
    // Parser's statement counter and the counter value of the last
    // statement-function definition.
    std::int32_t statementCounter = 0;
    std::int32_t lastStatementFunction = -1;

    std::deque<QueuedComment> comments;

    // Progress tokens (kind, value); the program connects the stage writer.
    std::function<void(int, const std::string&)> progress;

    // PARAMETER expressions being folded (cycle and depth check).
    std::vector<std::int32_t> parameterStack;
    // Levels of expression trees that the recursive walks are inside
    // (ExpressionDepthGuard).
    int expressionDepth = 0;

    // Project-wide lookups that avoid linear scans of the store.
    std::unordered_map<std::string, std::int32_t> commonByName;
    std::unordered_map<std::string, std::int32_t> fileByName;
    std::unordered_map<std::string, std::int32_t> unitByName;
    // Source file names by table index - 1, whole: the store's entries hold
    // at most 99 characters, and a name is reopened by its text later.
    std::vector<std::string> fileNames;
};

// Sets the statement position used by new records and by messages.
void setSourcePosition(SanState& s, std::int32_t fileIndex, std::int32_t line);

}  // namespace zarn
