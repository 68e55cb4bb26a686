// First estimates of statement execution times: the cost tables and the
// standard-function table read from the chosen entry of the profile
// database, and the cost and cost type of expressions and statements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "san/core/state.h"

namespace zarn {

// Cost types: 0 i1, 1 i2, 2 i4, 3 i8, 4 r4, 5 r8, 6 r16, 7 c8, 8 c16,
// 9 c32, 10 l1, 11 l2, 12 l4, 13 l8, 14 char; -1 none.
inline constexpr int kCostTypes = 15;
inline constexpr int kCostReal4 = 4;
inline constexpr int kCostReal8 = 5;
inline constexpr int kCostChar = 14;
// Argument type of a standard function taking any integer type.
inline constexpr std::int32_t kAnyIntegerArgument = 20000;
inline constexpr std::size_t kMaxStdFunctions = 512;
inline constexpr std::size_t kMaxStdFunctionName = 39;
inline constexpr std::size_t kMaxProfileLine = 256;

// Cost record shared by the names of one section of the profile.
struct StdCostRecord {
    std::int32_t kind = 0;                // 1 conversion function, 2 per argument type
    std::array<std::int32_t, kCostTypes> cost{};
    std::array<std::int32_t, kCostTypes> result{};  // -1 = no result for that argument
    std::int32_t conversionResult = -1;   // kind 1
    StdCostRecord() { result.fill(-1); }
};

struct StdFunction {
    std::string name;
    std::int32_t argumentType = -1;  // -1 any, kAnyIntegerArgument, or a cost type
    std::size_t record = 0;          // index into ProfileCosts::records
};

// Everything read from the profile entry; unchanged after reading.
struct ProfileCosts {
    std::array<std::array<std::int32_t, 10>, 10> conversion{};
    std::array<std::array<std::int32_t, 4>, 4> logicalConversion{};
    std::array<std::int32_t, kCostTypes> assignment{};
    std::array<std::array<std::int32_t, 10>, 7> arithmetic{};   // neg- * / + - **i **
    std::array<std::array<std::int32_t, 11>, 6> relational{};   // >= <= > < == !=
    std::array<std::array<std::int32_t, 4>, 5> logical{};       // eqv neqv ! || &&
    std::int32_t concatenation = 0;
    // Cost types of the constant types 2000..2004 (-1 until the first
    // standard-function section fixes them).
    std::array<int, 5> constantDefault{-1, -1, -1, -1, -1};
    bool sectionSeen = false;
    std::vector<StdCostRecord> records;
    std::vector<StdFunction> functions;  // sorted by name after reading
};

// Reads the profile entry: the -FS path, or fun.std of the installation.
void readProfileCosts(SanState& s, ProfileCosts& costs, const std::string& profilePath);
// Applies the text of a profile entry (lines separated by newlines).
void applyProfileText(SanState& s, ProfileCosts& costs, std::string_view text);

// The installation file `name`: $ZARN, a '/', the name ("." after error 141
// when ZARN is not set).
std::string installFilePath(SanState& s, std::string_view name);

const StdFunction* findStdFunction(const ProfileCosts& costs, std::string_view name);

// Statement diagnostics recorded while a statement is costed or its names
// collected: the first error and the first warning, reported after the
// statement's records.
struct PendingDiagnostics {
    std::optional<SanMessage> error;
    std::optional<SanMessage> warning;
    std::string errorArgument;
    void setError(SanMessage row, std::string argument = {}) {
        if (!error) {
            error = row;
            errorArgument = std::move(argument);
        }
    }
    void setWarning(SanMessage row) {
        if (!warning) warning = row;
    }
    void clear() { *this = PendingDiagnostics{}; }
};

struct CostResult {
    std::int64_t cost = 0;
    int type = -1;  // cost type, constant type 2000..2005, or -1
    // The part of `cost` spent in divisions of REAL and DOUBLE PRECISION
    // numbers: the processor's divider works beside its other units.
    std::int64_t divisions = 0;
};

class CostEstimator {
public:
    CostEstimator(SanState& s, const ProfileCosts& costs, PendingDiagnostics& pending)
        : s_(s), costs_(costs), pending_(pending) {}
    CostResult exprCost(std::int32_t node);
    // Cost of one statement record; never negative.
    std::int32_t statementCost(std::int32_t statement);

private:
    CostResult nameCost(std::int32_t node);
    CostResult binaryCost(int op, CostResult left, CostResult right);
    std::int64_t stdFunctionCost(std::string_view name, int argumentType, int& result);
    int balance(int t1, int t2, std::int64_t& cost);
    int defaultCostType(int fortranType) const;

    SanState& s_;
    const ProfileCosts& costs_;
    PendingDiagnostics& pending_;
};

}  // namespace zarn
