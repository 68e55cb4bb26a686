// Recurrences and induction variables: every assignment is classified from
// its text re-read from 0.src (additive or multiplicative recurrence,
// induction variable with its increment), the classification is folded from
// statement to loop and from loop to enclosing level (an induction variable
// leaves a loop with its closed form), and %d.REC holds the result per level.
#pragma once

#include <cstdint>
#include <string>

#include "dan/levels/levels.h"

namespace zarn::dan {

// Classifies the current statement, whose 0.src line is `line`.
void Rec_statement(Dan& d, std::int32_t line);
// Folds the statement cells (level S) or an exiting loop's cells into the
// enclosing level.
void Rec_exitLevel(Dan& d, int level);
// Final downgrades when a level closes.
void Rec_finishLevel(Dan& d, int level);
// Every local the statement modifies is not recurrent.
void Rec_killModified(Dan& d);
// Records x as an induction variable of the statement with its increment.
void Rec_setClosedForm(Dan& d, std::int32_t x, const std::string& increment);
// Induction variables of the level lose their closed form: 75 becomes 11,
// the other kinds of 64 or more 1.
void Rec_downgradeInductions(Dan& d, int level);
// Writes %d.REC for levels 0 .. numLoops and frees their cells.
void Rec_writeFile(Dan& d);

}  // namespace zarn::dan
