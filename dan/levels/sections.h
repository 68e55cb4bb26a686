// Array sections: for every level and direction (USE, MOD) one rectangular
// approximation per local array of the elements the level touches, and
// every rule that adds references, merges levels, tests containment and
// joins, and folds an exiting DO loop into its enclosing level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dan/levels/levels.h"

namespace zarn {
struct NFILE;
}

namespace zarn::dan {

// Adds the subscripted reference that starts at words[position] (the array's
// NameId, -21, pairs (v, c), -22) to the statement level's USE or MOD list;
// returns the position of the closing -22 word.
std::size_t Sec_addRef(Dan& d, std::span<const std::int32_t> words, std::size_t position, bool isUse);
// Adds a reference to the whole array (name index) to the statement level.
void Sec_addWholeRef(Dan& d, std::int32_t array, bool isUse);

// Position of the array's section in the level's list, -1 when absent.
int Sec_findUse(const Dan& d, int level, std::int32_t array);
int Sec_findMod(const Dan& d, int level, std::int32_t array);

// Widens a read dimension (descriptor and offsets) to the hull of itself and
// another when each is the variable of a running upward DO loop of constant
// step or the range of such a loop: numbers when both loops' bounds are
// numbers, else the later loop's range when the two loops are written alike
// with bounds that keep their values through the module. False, and nothing
// changed, otherwise; the caller then reads the whole dimension as before.
// Only a read may be widened: a write of the hull would carry back elements
// the program never wrote.
[[nodiscard]] bool Sec_readHull(const Dan& d, std::int32_t& desc, std::int32_t& low, std::int32_t& up,
                                std::int32_t otherDesc, std::int32_t otherLow, std::int32_t otherUp);

void Sec_mergeUse(Dan& d, int to, int from, std::int32_t array);
void Sec_mergeMod(Dan& d, int to, int from, std::int32_t array);
// The MOD section at the level also counts as a use there.
void Sec_modAlsoUse(Dan& d, int level, std::int32_t array);

// 1 when the MOD section at level1 contains the one at level2, 0 when not,
// -1 when either is absent.
[[nodiscard]] int Sec_modCovers(const Dan& d, int level1, int level2, std::int32_t array);
// 1 when the MOD section at modLevel contains the USE section at useLevel.
[[nodiscard]] int Sec_modCoversUse(const Dan& d, int modLevel, int useLevel, std::int32_t array);
// 1 when the MOD sections at the two levels join into one box.
[[nodiscard]] int Sec_modsJoin(const Dan& d, int level1, int level2, std::int32_t array, int blockDepth);
// 1 when USE and MOD sections at the level are identical and fully known.
[[nodiscard]] int Sec_useEqualsMod(const Dan& d, std::int32_t array, int level);

// Corrections at a loop exit and after every statement.
void Sec_killVariant(Dan& d, int loop, int blockDepth);
void Sec_inductionMods(Dan& d, int enclosing, int loop);
void Sec_unknownModsUsed(Dan& d, int level, int blockDepth);
// Folds the sections of the exiting loop into the enclosing level.
void Sec_foldLoop(Dan& d, int loop, int enclosing, int blockDepth);

// Bound texts of one array: stores them and, in pass 2, marks the locals
// that a bound names as used by the module and as dimension variables.
void Bounds_setTexts(Dan& d, std::int32_t array, std::vector<BoundTexts> texts);
// Reads the texts that follow the numeric part of a %d.ARD record.
void Bounds_readTexts(Dan& d, NFILE* file, std::int32_t array);

}  // namespace zarn::dan
