// Def/use collection: for one executable statement, the names it defines,
// the names it uses and the procedures it calls with their arguments, as
// the int32 words of its names record (three sections, negative markers).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "formats/syntax/ins_record.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/statement_names_record.h"
#include "san/output/costs.h"
#include "san/output/global_files.h"
#include "san/core/state.h"
#include "san/core/units.h"

namespace zarn {

inline constexpr std::size_t kMaxImpliedDoDepth = 40;

struct UnitNames {
    std::int32_t firstName = 0;
    std::int32_t nameCount = 0;
    std::int32_t nameId(std::int32_t nameIndex) const { return kLocalBase + (nameIndex - firstName); }
    // The local that the data-usage analysis appends after the unit's own
    // names; a DO WHILE names it as its control variable.
    std::int32_t controlId() const { return kLocalBase + nameCount; }
};

class DefUseCollector {
public:
    DefUseCollector(SanState& s, const ProfileCosts& costs, PendingDiagnostics& pending, GlobalNumbering& globals,
                    UnitNames unit)
        : s_(s), costs_(costs), pending_(pending), globals_(globals), unit_(unit) {}

    // Appends the three sections of the statement to `words`; `doLoop` is
    // called for a DO statement while its used names are collected. Returns
    // the number of call groups.
    std::int32_t collect(std::int32_t statement, std::vector<std::int32_t>& words,
                         const std::function<void()>& doLoop);

    // Whether the name is a standard function of the profile called as such
    // (neither declared EXTERNAL nor a formal argument).
    bool isProfileFunction(std::int32_t name);

private:
    using Words = std::vector<std::int32_t>;
    void nameItem(Words& out, std::int32_t name, std::int32_t subscripts, bool implied);
    std::pair<std::int32_t, std::int32_t> subscriptPair(std::int32_t subscript, bool implied);
    void defineName(Words& out, std::int32_t name, std::int32_t subscripts, bool implied);
    void useName(Words& out, std::int32_t name, std::int32_t subscripts, bool implied);
    void defineTarget(Words& out, std::int32_t node, const StatementRecord& r);
    void collectUses(Words& out, std::int32_t node, bool implied);
    void collectTargetUses(Words& out, std::int32_t node, bool callee, bool implied);
    std::int32_t collectCalls(Words& out, std::int32_t node);
    void writeCallGroup(Words& out, std::int32_t name, std::int32_t arguments, bool function);
    std::int32_t walkIoList(std::int32_t list, const std::function<std::int32_t(std::int32_t control)>& control,
                            const std::function<std::int32_t(std::int32_t item)>& item);
    [[noreturn]] void nonVariable(const StatementRecord& r);

    SanState& s_;
    const ProfileCosts& costs_;
    PendingDiagnostics& pending_;
    GlobalNumbering& globals_;
    UnitNames unit_;
    std::vector<std::int32_t> impliedDo_;
    bool callStatement_ = false;  // the next name reference is a CALL's callee
};

// Parser kind of a statement record -> statement type code of its
// statement record in the database; none for a statement that gets no record.
std::optional<StatementType> statementTypeCode(int kind);

}  // namespace zarn
