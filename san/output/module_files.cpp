// Writers of the per-module files "%d.ln" ... "%d.do" of the syntax
// database; their layouts are in formats/syntax/.
#include "san/output/module_files.h"

#include <limits>
#include <optional>

#include "san/core/common_check.h"
#include "san/output/db_file.h"
#include "san/output/defuse.h"
#include "san/core/expr.h"
#include "san/core/file_names.h"
#include "san/core/fold.h"
#include "san/core/names.h"
#include "san/output/pragmas.h"
#include "san/core/units.h"
#include "stage/progress.h"
#include "formats/packed_bit_set.h"
#include "formats/syntax/array_bounds_record.h"
#include "formats/syntax/common_member_set.h"
#include "formats/syntax/do_loop_record.h"
#include "formats/syntax/ins_record.h"
#include "formats/syntax/local_names.h"
#include "formats/syntax/local_sets.h"
#include "formats/syntax/member_map_record.h"
#include "formats/syntax/module_call_list.h"
#include "formats/syntax/global_names.h"
#include "formats/syntax/name_ids.h"
#include "formats/syntax/statement_names_record.h"
#include "formats/syntax/type_codes.h"

namespace zarn {

namespace {

// Sets bit k; an index outside the set is an internal error.
void setBit(SanState& s, PackedBitSet& set, std::int32_t k) {
    // A refused index means that a name from outside the unit reached a per-unit set. The callers
    // go on as if the bit were set, so they depend on fatal not returning.
    if (!set.set(k)) s.diag.fatal(SanMessage::InternalError2);
}

// Module 7 with extension "ln" gives "7.ln".
std::string modFile(std::int32_t module, const char* extension) {
    return std::to_string(module) + "." + extension;
}

// Tells whether a statement may stand before the first executable one. writeModuleNames stops its
// search for EQUIVALENCE at the first kind that gives false, so a declaration kind missing from
// this list would hide the EQUIVALENCE statements after it.
bool inLeadingSpecification(int kind) {
    switch (kind) {
        case stmtUnitHeader:
        case stmtEnd:
        case stmtEquivalence:
        case stmtTypeDeclaration:
        case stmtData:
        case stmtSave:
        case stmtExternal:
        case stmtIntrinsic:
        case stmtOther:
        case stmtComment:
        case stmtPragma:
        case stmtFunctionDefinition: return true;
        default: return false;
    }
}

// Writes the files of one program unit. The unit record is copied at construction, while the
// directory string, the costs and the numbering are held by reference and must outlive the writer.
// Names are numbered in two ways: by their index in the name table shared by the units, and by
// their offset k from unit_.firstName, which is the bit number in every set written here.
class ModuleWriter {
public:
    ModuleWriter(SanState& s, const ProfileCosts& costs, GlobalNumbering& g, const std::string& dir,
                 std::int32_t unitIndex)
        : s_(s), costs_(costs), g_(g), dir_(dir), unit_(unitRecord(s, unitIndex)),
          module_(g.unitModule(unitIndex)), names_{unit_.firstName, unit_.nameCount} {}

    void writeModuleNames();
    void writeModuleStatements(ByteWriter& mln);

private:
    void arrayBounds(ByteWriter& out, std::int32_t local, std::int32_t dimensions);
    void writeDoLoop(ByteWriter& out, const StatementRecord& r);
    void reportPending(const StatementRecord& r, PendingDiagnostics& pending);
    std::string path(const char* extension) const { return dbFilePath(dir_, modFile(module_, extension)); }

    SanState& s_;
    const ProfileCosts& costs_;
    GlobalNumbering& g_;
    const std::string& dir_;
    UnitRecord unit_;
    std::int32_t module_;
    UnitNames names_;
};

// Writes one array's bounds. Each value in the dimension list is itself a cell: its value is the
// lower bound expression and the value of its next cell is the upper one. A(0:N) whose N does not
// fold gives lower 0, upper kNotConstant and the text of both expressions around a colon.
void ModuleWriter::arrayBounds(ByteWriter& out, std::int32_t local, std::int32_t dimensions) {
    ArrayBoundsRecord record;
    record.nameId = names_.nameId(local);
    for (std::int32_t pair : listValues(s_, dimensions)) {
        Cell lowerCell = cell(s_, pair);
        std::int32_t lower = lowerCell.value;
        std::int32_t upper = cell(s_, lowerCell.next).value;
        ArrayDimension d{1, kNotConstant, {}};
        // A lower bound of 0 here means that none was written, not the number zero, so d.lower
        // keeps the default 1. An upper bound of 0 or less stands for '*' and leaves kNotConstant.
        if (lower != 0) d.lower = foldInt(s_, lower).value_or(kNotConstant);
        if (upper > 0) d.upper = foldInt(s_, upper).value_or(kNotConstant);
        d.text = (lower != 0 ? exprText(s_, lower) : std::string("1")) + ":" +
                 (upper > 0 ? exprText(s_, upper) : std::string("*"));
        record.dimensions.push_back(std::move(d));
    }
    // A dummy whose last bound is 1 (Y(1), A(LDA,1)) is the old way of
    // saying "any size": every later stage takes it as the '*' it stands
    // for, sized by its actual arguments, never as one element.
    if (!record.dimensions.empty() && (nameRecord(s_, local).attributes & attrFormal) != 0) {
        ArrayDimension& last = record.dimensions.back();
        // The test is on folded values, so for a dummy Y(1) the text "1:1" becomes "1:*" and upper
        // becomes kNotConstant. Only the last dimension is touched: A(1,N) keeps its first bound
        // of 1.
        if (last.lower == 1 && last.upper == 1) {
            last.upper = kNotConstant;
            last.text = last.text.substr(0, last.text.find(':')) + ":*";
        }
    }
    encodeArrayBoundsRecord(out, record);
}

// Fills the six name files in one pass over the unit's locals. The ln and tln files get one record
// per local, in table order, so the position of a record identifies its name. The ard, dcb and map
// files get records only for arrays and COMMON blocks, and these carry their own name or line
// numbers. The sets go out last, once the EQUIVALENCE groups are known.
void ModuleWriter::writeModuleNames() {
    const std::int32_t locals = unit_.nameCount;
    const std::size_t bytes = static_cast<std::size_t>(localSetBytes(locals));
    DbFile ln(s_, path("ln"), "wb");
    DbFile tln(s_, path("tln"), "wb");
    DbFile dln(s_, path("dln"), "wb");
    DbFile dcb(s_, path("dcb"), "wb");
    DbFile ard(s_, path("ard"), "wb");
    DbFile map(s_, path("@"), "wb");
    LocalSets sets;
    for (PackedBitSet* set : {&sets.isArg, &sets.isArr, &sets.isSave, &sets.isLoc, &sets.isExtern, &sets.isIntr})
        *set = PackedBitSet(bytes);
    std::string unitName = nameRecord(s_, unit_.name).name;
    for (std::int32_t k = 0; k < locals; ++k) {
        std::int32_t index = unit_.firstName + k;
        NameRecord r = nameRecord(s_, index);
        // A local with an empty name is the blank COMMON entry and needs a printable name. The
        // second value marks PARAMETER names.
        encodeLocalName(ln.out(), {r.name.empty() ? std::string(kBlankCommonName) : databaseName(r.name),
                                   r.parameterValue != 0});
        std::int32_t code = dbTypeCode(r.type, r.length);
        if (code == kUnsupportedTypeCode) s_.diag.fatal(SanMessage::VariableTypeUnsupported, r.name.c_str(), unitName.c_str());
        encodeTypeCode(tln.out(), code);
        if (r.dimensions != 0) {
            setBit(s_, sets.isArr, k);
            arrayBounds(ard.out(), index, r.dimensions);
        }
        if (r.attributes & attrFormal) setBit(s_, sets.isArg, k);
        if (r.attributes & attrSave) setBit(s_, sets.isSave, k);
        // Only these four attributes keep a name out of isLoc; arrays and SAVE variables are in it
        // as well as in their own sets.
        if ((r.attributes & (attrFormal | attrProcedure | attrUnitName | attrNamelistGroup)) == 0)
            setBit(s_, sets.isLoc, k);
        // A name with a member list is a COMMON block. Its registry key is cut to kMaxNameLength,
        // so the lookup must cut the name in the same way.
        if (r.commonMembers != 0) {
            auto it = s_.commonByName.find(r.name.substr(0, kMaxNameLength));
            if (it == s_.commonByName.end()) s_.diag.fatal(SanMessage::CommonBlockNotFound, r.name.c_str());
            std::int32_t block = it->second;
            CommonMemberSet members{g_.firstBlockLine + block - 1, PackedBitSet(bytes)};
            std::vector<std::int32_t> list = listValues(s_, r.commonMembers);
            for (std::int32_t m : list) setBit(s_, members.members, m - unit_.firstName);
            encodeCommonMemberSet(dcb.out(), members);
            // A block with a member count of 0 gets no map records. Otherwise the members take
            // consecutive global lines in list order: a first line of 12 and three members give
            // 12, 13 and 14.
            if (commonRecord(s_, block).memberCount > 0) {
                std::int32_t global = g_.blockFirstMember[static_cast<std::size_t>(block)];
                for (std::int32_t m : list) encodeMemberMapRecord(map.out(), {names_.nameId(m), global++});
            }
        }
        // A dummy called as a function or subroutine is a dummy procedure
        // whether or not an EXTERNAL statement says so, as Fortran 77 has it.
        const bool calledDummy = (r.attributes & attrFormal) != 0 && (r.attributes & attrProcedure) != 0;
        if ((r.marks & markExternal) || calledDummy) setBit(s_, sets.isExtern, k);
        if (r.marks & markIntrinsic) setBit(s_, sets.isIntr, k);
    }
    // One scratch set serves every group: it is cleared before each and copied by push_back.
    PackedBitSet group(bytes);
    for (std::int32_t i = 0; i < unit_.statementCount; ++i) {
        StatementRecord r = statementRecord(s_, unit_.firstStatement + i);
        if (!inLeadingSpecification(r.kind)) break;
        if (r.kind != stmtEquivalence) continue;
        for (std::int32_t set : listValues(s_, r.op1)) {
            group.clear();
            for (std::int32_t node : listValues(s_, set)) {
                ExprNode n = exprNode(s_, node);
                // Nodes other than plain name references add nothing to the group. For a name
                // reference, n.a is the index in the shared table and is made relative to the
                // unit.
                if (n.op == opNameRef) setBit(s_, group, n.a - unit_.firstName);
            }
            sets.equivalence.push_back(group);
        }
    }
    encodeLocalSets(dln.out(), sets);
    for (DbFile* f : {&ln, &tln, &dln, &dcb, &ard, &map}) f->close();
}

void ModuleWriter::writeDoLoop(ByteWriter& out, const StatementRecord& r) {
    // The control cell holds the loop variable's name index, and its next cell holds the list of
    // bounds. An index of 0 marks DO WHILE.
    Cell control = cell(s_, r.op1);
    DoLoopRecord loop;
    loop.label = r.lab2;
    if (control.value == 0) {
        // DO WHILE: a loop whose count is not known, with the control
        // pseudo-name as its variable, so every later stage reads it as a
        // sequential loop of unknown count.
        loop.variable = names_.controlId();
        loop.values = {kNotConstant, kNotConstant, kNotConstant};
        encodeDoLoopRecord(out, loop);
        return;
    }
    std::vector<std::int32_t> bounds = listValues(s_, cell(s_, control.next).value);
    if (bounds.size() < 2 || bounds.size() > 3) s_.diag.fatal(SanMessage::InternalError2);
    loop.variable = names_.nameId(control.value);
    for (std::size_t i = 0; i < 3; ++i) {
        // A missing third bound is a step of 1. DO I = 1, N with an N that does not fold gives the
        // values 1, kNotConstant, 1 and the texts "1", "N", "1".
        loop.values[i] = i < bounds.size() ? foldInt(s_, bounds[i]).value_or(kNotConstant) : 1;
        loop.texts[i] = i < bounds.size() ? exprText(s_, bounds[i]) : std::string("1");
    }
    encodeDoLoopRecord(out, loop);
}

void ModuleWriter::reportPending(const StatementRecord& r, PendingDiagnostics& pending) {
    std::string file = fileName(s_, r.file);
    // This message takes the file and line as its own arguments, whereas the others take the
    // single stored argument.
    if (pending.error == SanMessage::InternalError1) {
        s_.diag.diagAt(file, r.line, *pending.error, file.c_str(), static_cast<int>(r.line));
    } else if (pending.error) {
        s_.diag.diagAt(file, r.line, *pending.error, pending.errorArgument.c_str());
    }
    if (pending.warning) s_.diag.diagAt(file, r.line, *pending.warning);
    pending.clear();
}

void ModuleWriter::writeModuleStatements(ByteWriter& mln) {
    DbFile ins(s_, path("ins"), "wb");
    DbFile ni(s_, path("ni"), "wb");
    DbFile dos(s_, path("do"), "wb");
    // The list starts with the unit's own number, and addCallee appends to it while statements are
    // collected. It lives in the shared numbering, so it must be reset for each unit.
    g_.callList.assign(1, module_);
    PendingDiagnostics pending;
    DefUseCollector collector(s_, costs_, pending, g_, names_);
    CostEstimator estimator(s_, costs_, pending);
    PragmaContext pragma{s_, g_, names_, ins.out(), ni.out()};
    std::int32_t end = unit_.firstStatement + unit_.statementCount;
    std::int32_t lastFile = -1;
    std::vector<std::int32_t> words;
    for (std::int32_t i = unit_.firstStatement; i < end; ++i) {
        StatementRecord r = statementRecord(s_, i);
        if (r.kind == stmtComment) {
            std::int32_t lines = scanPragma(pragma, i, end);
            for (std::int32_t k = 0; k < lines; ++k) {
                StatementRecord p = statementRecord(s_, i + k);
                p.kind = stmtPragma;
                storeStatementRecord(s_, i + k, p);
            }
            if (lines > 0) i += lines - 1;
            continue;
        }
        std::optional<StatementType> type = statementTypeCode(r.kind);
        // A kind without a type code leaves no record in ins or ni.
        if (!type) continue;
        words.clear();
        // Fatal messages met while the statement is written name it.
        setSourcePosition(s_, r.file, r.line);
        // The collector fills words, returns the call value for the ins record, and invokes the
        // callback to write the loop-control record.
        std::int32_t calls = collector.collect(i, words, [&] { writeDoLoop(dos.out(), r); });
        encodeStatementNames(ni.out(), words);
        std::int32_t cost = estimator.statementCost(i);
        if (s_.progress) {
            s_.progress(progressLine, std::to_string(r.line));
            if (r.file != lastFile) s_.progress(progressFile, fileName(s_, r.file));
        }
        lastFile = r.file;
        // File numbers are zero-based in the record. A statement governed by a logical IF has
        // kLogicalIfType added to its own type.
        encodeInsRecord(ins.out(), {r.line, r.file - 1, r.joinedLine, *type + (r.condition > 0 ? kLogicalIfType : 0),
                                    r.label, r.lab2, calls, cost});
        // Collector and estimator leave their messages in pending. It is emptied here so that none
        // is reported again for the next statement.
        reportPending(r, pending);
        ins.flushIfLarge();
        ni.flushIfLarge();
        dos.flushIfLarge();
    }
    encodeModuleCallList(mln, {g_.callList.front(), std::vector<std::int32_t>(g_.callList.begin() + 1, g_.callList.end())});
    ins.close();
    ni.close();
    dos.close();
}

}  // namespace

void writeLocalData(SanState& s, const ProfileCosts& costs, GlobalNumbering& g, const std::string& dir) {
    DbFile mln(s, dbFilePath(dir, "0.mln"), "wb");
    for (std::int32_t u = 1; u <= g.unitCount; ++u) {
        // BLOCK DATA units still count in the module numbering, so the numbers of the files
        // written can have gaps.
        if (unitRecord(s, u).kind == unitBlockData) continue;
        ModuleWriter writer(s, costs, g, dir, u);
        writer.writeModuleNames();
        writer.writeModuleStatements(mln.out());
        mln.flushIfLarge();
    }
    mln.close();
}

}  // namespace zarn
