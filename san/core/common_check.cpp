// The COMMON registry and the invariance check of COMMON block layouts.
#include "san/core/common_check.h"

#include "san/core/names.h"
#include "san/core/units.h"

namespace zarn {

namespace {

// Keeps one record per COMMON block across program units and decides whether the units lay the
// block out alike. While declarations are read, commonBlock ties a unit's own name record to the
// shared record and addCommonMember then grows that unit's member list. Once the units are in,
// checkCommonBlocks compares the lists pairwise and writes a member count only for blocks that
// agree. Links are store indexes, with 0 meaning none.
constexpr std::size_t kCommonNameField = 33;

// Either longer result still counts as agreement, because one layout is then a leading part of the
// other.
enum class Layout { same, referenceLonger, otherLonger, different };

struct Member {
    std::string name;
    int type;
    std::int32_t length;
    std::int32_t size;
    std::int32_t count;
};

Member memberOf(SanState& s, std::int32_t index) {
    NameRecord r = nameRecord(s, index);
    Member m{r.name, r.type, r.length, r.length, arraySize(s, r.dimensions)};
    // A length of 0 means that none was declared, so the default for the type applies; a type
    // without a default size cannot be compared and ends the run.
    if (m.size == 0) m.size = defaultSize(s, r.type);
    if (m.size == 0) s.diag.fatal(SanMessage::InternalError2);
    return m;
}

void zeroDimension(SanState& s, const std::string& block, const Member& m) {
    s.diag.diagAt("", 0, SanMessage::CommonArrayZeroDimension, block.c_str(), m.name.c_str());
}

// Walks both member lists in step and stops at the first position that settles the answer. Types
// are compared only as character against non-character, so an integer and a real of equal size
// match.
Layout compareDeclarations(SanState& s, std::int32_t refRecord, std::int32_t otherRecord) {
    NameRecord a = nameRecord(s, refRecord);
    NameRecord b = nameRecord(s, otherRecord);
    if (a.commonMembers == 0 || b.commonMembers == 0) s.diag.fatal(SanMessage::InternalCommonCompare);
    const std::string& block = b.name;
    std::vector<std::int32_t> as = listValues(s, a.commonMembers);
    std::vector<std::int32_t> bs = listValues(s, b.commonMembers);
    for (std::size_t i = 0;; ++i) {
        bool aDone = i >= as.size(), bDone = i >= bs.size();
        if (aDone && bDone) return Layout::same;
        if (bDone) return Layout::referenceLonger;
        if (aDone) return Layout::otherLonger;
        Member ma = memberOf(s, as[i]);
        Member mb = memberOf(s, bs[i]);
        bool aLast = i + 1 == as.size(), bLast = i + 1 == bs.size();
        // Neither side takes up storage here, so the walk goes on after reporting both.
        if (ma.count == 0 && mb.count == 0) {
            zeroDimension(s, block, mb);
            zeroDimension(s, block, ma);
            continue;
        }
        if (ma.count < 0 || mb.count < 0) {
            s.diag.diagAt("", 0, SanMessage::CommonArrayExtentNotComputable, block.c_str(), (ma.count < 0 ? ma : mb).name.c_str());
            return Layout::different;
        }
        // An empty member against a filled one is tolerable only at the end of its own list, where
        // it merely makes that declaration shorter.
        if (ma.count == 0) {
            zeroDimension(s, block, ma);
            return aLast ? Layout::otherLonger : Layout::different;
        }
        if (mb.count == 0) {
            zeroDimension(s, block, mb);
            return bLast ? Layout::referenceLonger : Layout::different;
        }
        bool aChar = ma.type == typeCharacter, bChar = mb.type == typeCharacter;
        if (aChar != bChar) return Layout::different;
        if (aChar) {
            if (ma.length == kLengthStar || mb.length == kLengthStar) {
                s.diag.diagAt("", 0, SanMessage::CommonCharacterSizeNotComputable, block.c_str(),
                              (ma.length == kLengthStar ? ma : mb).name.c_str());
                return Layout::different;
            }
            // Character elements must agree in length, not just in total: 10 of 4 characters and 5
            // of 8 are different, though both fill 40.
            if (ma.size != mb.size) return Layout::different;
        }
        // The product is taken in 64 bits because two 32-bit factors can overflow 32 bits.
        std::int64_t sizeA = static_cast<std::int64_t>(ma.size) * ma.count;
        std::int64_t sizeB = static_cast<std::int64_t>(mb.size) * mb.count;
        if (sizeA == sizeB) continue;
        // With 80 bytes against 40, the shorter member must be the last of its list. Otherwise its
        // successor would start at byte 40, inside the longer member.
        if (sizeA > sizeB) return bLast ? Layout::referenceLonger : Layout::different;
        return aLast ? Layout::otherLonger : Layout::different;
    }
}

}  // namespace

CommonRecord commonRecord(SanState& s, std::int32_t index) {
    const std::uint8_t* p = s.ws().element(StoreArray::common, index);
    return {loadText(p, kCommonNameField), loadI32(p + 36), loadI32(p + 40)};
}

// The name is cut to leave room for its NUL, and the text field runs up to the member count at
// offset 36.
void storeCommonRecord(SanState& s, std::int32_t index, const CommonRecord& r) {
    std::uint8_t* p = s.ws().element(StoreArray::common, index);
    storeText(p, 36, std::string_view(r.name).substr(0, kMaxNameLength));
    storeI32(p + 36, r.memberCount);
    storeI32(p + 40, r.unitList);
    s.ws().elementChanged(StoreArray::common, index);
}

// Records are numbered from 1, so the next free index is one past the count.
std::int32_t commonCount(SanState& s) { return s.ws().nextFree(StoreArray::common) - 1; }

std::int32_t commonBlock(SanState& s, std::string_view name) {
    std::int32_t block = lookupNameMarked(s, name, true);
    NameRecord r = nameRecord(s, block);
    // A block that already has members was entered in the unit list earlier. Add a member before
    // asking for the same block again, or the unit is listed twice.
    if (r.commonMembers != 0) return block;
    // Keyed by the stored (lower-case, at most 32 characters) name, so that
    // every unit's declaration of a block meets the same record.
    auto [it, inserted] = s.commonByName.try_emplace(r.name, 0);
    if (inserted) {
        it->second = s.ws().append(StoreArray::common);
        storeCommonRecord(s, it->second, {r.name, 0, 0});
    }
    CommonRecord c = commonRecord(s, it->second);
    std::int32_t unitCell = newCell(s, block, 0);
    c.unitList = c.unitList == 0 ? unitCell : appendList(s, c.unitList, unitCell);
    storeCommonRecord(s, it->second, c);
    return block;
}

void addCommonMember(SanState& s, std::int32_t block, std::int32_t member) {
    NameRecord r = nameRecord(s, block);
    std::int32_t c = newCell(s, member, 0);
    r.commonMembers = r.commonMembers == 0 ? c : appendList(s, r.commonMembers, c);
    storeNameRecord(s, block, r);
}

std::int32_t commonMemberCount(SanState& s, std::int32_t block) {
    return listLength(s, nameRecord(s, block).commonMembers);
}

// The reference starts as the first unit's declaration and moves to any longer one that agrees, so
// later units are measured against the longest layout so far.
void checkCommonBlocks(SanState& s) {
    for (std::int32_t i = 1; i <= commonCount(s); ++i) {
        CommonRecord c = commonRecord(s, i);
        std::vector<std::int32_t> units = listValues(s, c.unitList);
        if (units.empty()) continue;
        std::int32_t reference = units[0];
        bool invariant = true;
        for (std::size_t k = 1; k < units.size() && invariant; ++k) {
            switch (compareDeclarations(s, reference, units[k])) {
                case Layout::same:
                case Layout::referenceLonger: break;
                case Layout::otherLonger: reference = units[k]; break;
                case Layout::different: invariant = false; break;
            }
        }
        if (invariant) {
            // Stays unwritten for a block whose layouts differ, leaving the count at the 0 it was
            // created with.
            c.memberCount = commonMemberCount(s, reference);
            storeCommonRecord(s, i, c);
        }
    }
}

}  // namespace zarn
