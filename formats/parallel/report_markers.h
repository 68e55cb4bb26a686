// The texts by which the information collector finds its way through two
// text reports: the schedule report <project>.SCH that the scheduler writes
// and the parallelism listing <project>.PAR that zarn.pan writes. The
// writers print these texts from here and the collector looks for them
// here, so the two sides cannot drift apart.
#pragma once

#include <cstddef>

namespace zarn {

// <project>.SCH
inline constexpr char kSchProjectLabel[] = "project:";                // the project's name follows
inline constexpr char kSchSequentialTimeLabel[] = "sequential time:"; // the program's seconds follow
inline constexpr char kSchModuleMark[] = "Module |";                  // a module's banner: "Module | <name> | ..."
inline constexpr char kSchFileMark[] = "File #";                      // a source file's banner: "File # <name> # ..."
inline constexpr char kSchLevelMark[] = "Level:";                     // a level's row, its time third
// The rules under the head and at the end: kSchRuleWidth underscores (the
// DYNAMIC model's report runs them on). A line holding kSchRuleMarkWidth of
// them is a rule.
inline constexpr char kSchRuleChar = '_';
inline constexpr std::size_t kSchRuleWidth = 78;
inline constexpr std::size_t kSchRuleMarkWidth = 38;

// <project>.PAR
inline constexpr char kParLineLabel[] = "LINE:";     // "<file>:  LINE: <n>" opens a construct's block
inline constexpr char kParBlockBegin[] = "PARBEGIN"; // a run of statements that run side by side ...
inline constexpr char kParBlockEnd[] = "PAREND";     // ... up to here
// The rule between the listing's parts: kParRuleWidth equals signs; a line
// holding kParRuleMarkWidth of them is a rule.
inline constexpr char kParRuleChar = '=';
inline constexpr std::size_t kParRuleWidth = 72;
inline constexpr std::size_t kParRuleMarkWidth = 9;

static_assert(kSchRuleMarkWidth <= kSchRuleWidth && kParRuleMarkWidth <= kParRuleWidth);

}  // namespace zarn
