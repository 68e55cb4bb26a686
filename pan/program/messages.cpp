// The texts of zarn.pan's own messages and of their explanations, as
// -MessageList shows them. The row order is the message code: never reorder.
#include "pan/program/messages.h"

namespace zarn {

namespace {

// Supplies the stage's own message texts: two constant tables, and one function that bundles them
// with the module digit and version into a record. A call site picks a message by row number,
// through the PanFatal and PanMessage names of the header, so an entry's position is its only link
// to the code that raises it. An entry pairs a printf-style text with its explanation, and the
// conversions in the text must match the arguments of the call in number and order. A new message
// goes at the end of its table, with an enumerator of the same value.
constexpr MsgEntry fatalTable[] = {
    {"Disk %c: full.", "Not enough disk space"},
    {"Incompatible version of zarn.pan", "Check your distributive"},
    {"Database error %s", "Wrong data in database"},
    {"Cannot open listing file.", "Unable to open file <name>.PAR"},
    {"Cannot write listing file.", "Unable to write file <name>.PAR: the disk or the file size limit is full"},
};

// Rows count from 0 and run to 33, in step with PanMessage. Take panConflictingOptions, which is
// 26: for the switches -frm -loop, Pan_run passes those two texts, row 26 turns them into
// "Conflicting options : -frm and -loop", and its explanation that the second option is ignored
// holds because the parser leaves -loop without effect. An entry inserted anywhere above would
// move the label warning from row 25 to 26, and the same call would print that instead. The letter
// before the colon marks an entry as error, warning or information; the fatal rows carry no such
// prefix.
constexpr MsgEntry messageTable[] = {
    {"w:Unknown module: %s", "Not in use"},
    {"w:Absent module: %s", "Module description does not present in database"},
    {"e:Loop parameter: '%s' is modified in the DO loop",
     "When loop parameter is changed while execution of DO loop body,\n"
     "it is impossible to know the usage of arrays indexed by loop parameter"},
    {"e:STOP instructions in the scope of pragma", "STOP instruction may be executed only on master"},
    {"e:File operations in the scope of pragma", "File operations may be executed only on master"},
    {"w:Possibly recursive variable: '%s'",
     "General data dependency detected.\n"
     "When scalar varaible value which is computed by one iteration of DO loop\n"
     "is used in the succeeding iterations correct parallelization\n"
     "of DO loop is impossible.\n"
     "The same situation occurs when the final value of variable\n"
     "is not always computed by last iteration.\n"
     "Use REC field in PRAGMA to describe usage of variable or\n"
     "reconstuct the loop (see User's manual)."},
    {"w:Possible recursion in array: '%s'",
     "General data dependency detected.\n"
     "When varaible value which is computed by one iteration of DO loop\n"
     "is used in the succeeding iterations correct parallelization\n"
     "of DO loop is impossible.\n"
     "The same situation occurs when ZARN cannot distinguish on which\n"
     "iteration computes the final value of variable.\n"
     "Note that if in pragma array overlap is not defined and array dimensions\n"
     "does not depend on loop paramter ('$') then only the final\n"
     "portion of iterations produce the result for master.\n"
     "Possible subscript violation also may influence to this warning.\n"
     "Use REC field in PRAGMA to describe usage of variable or\n"
     "reconstuct the loop (see User's manual)."},
    {"e:Undefined output of array: '%13s' index no.:%d",
     "ZARN is unable to construct OUT sets for array in DO loop\n"
     "They should be specified in pragma"},
    {"e:Index: '%s' of array '%s' is changed within loop",
     "When array index is changed within DO loop it is impossible\n"
     "to determine number of iterations and\n"
     "to estimate whether there is recursive usage of array elements"},
    {"w:Output dependence in array: '%s'",
     "ZARN is unable to define array overlaps for DO loop execution\n"
     "It is recommended to describe OUT data in pragme PARDO"},
    {"w:Variable '%s' is used in pragma before transfer to worker",
     "Worker will be unable to read correct value of array indexed\n"
     "by variable, because during receive of array the varaible value is unknown\n"
     "It is strongly recommended to change order of data in pragma.\n"
     "Order of data has similar effect as in READ statements"},
    {"w:Variable '%s' is used in pragma before transfer to master",
     "Variable is changed in worker, but master will not know\n"
     "its new value during receive of array\n"
     "It is strongly recommended to change order of data in pragma.\n"
     "Order of data has similar effect as in READ statements"},
    {"e:Instruction with branches in the scope of pragma",
     "Instruction with branches cannot be placed to worker correctly."},
    {"e:Misplaced pragma",
     "There are the following rooles for pragmas placement:\n"
     "1. Parbegin may not be placed in the scope of another Parbegin/Parend\n"
     "or Pardo.\n"
     "2. Pardo must be placed immediately after corresponding DO statement\n"
     "Pardo may not be placed in the scope of another Pardo.\n"
     "If it is placed in the scope of Parbegin/Parend only the most outer DO loop\n"
     "inside Parbegin/Parend scope may be described.\n"
     "3. Data may not be placed otside the scope of Parbegin/Parend\n"
     "or in the body of DO loop which is inside Parbegin/Parend scope.\n"
     "4. Parend should correspond to Parbegin higher in text\n"
     "and may not be placed in the body of DO loop which is placed after\n"
     "Parbegin."},
    {"i:Pragma is never used", "Usually this is the result of wrong pragma placement\n"},
    {"w:Not enough information on usage of array '%s'",
     "ZARN is unable to construct OUT sets for array in DO loop\n"
     "It is recommended to describe OUT data in PARDO pragma"},
    {"w:Module %s is never explicitly called",
     "When module is not called explicitly no estimations\n"
     "can be made to the module"},
    {"w:Variable '%s' used in pragma as indirect OUT is modified",
     "All OUT varaibles except of arrays with overlaps are\n"
     "transferred to master only from the last DO loop iteration.\n"
     "If part of DO loop placed on worker does not contain the last\n"
     "iteration master will not know correct value of the varaible."},
    {"w:Equivalence (%s,%s) inhibits parallelization", "There is possible rucursion because of data equivalence."},
    {"w:Implicit equivalence (%s,%s) inhibits parallelization",
     "There is possible rucursion because of implicit data equivalence,\n"
     "i.e. aliasing. Implicit equivalence appears when different dummy arguments\n"
     "correspond to the same actual arguments."},
    {"w:Detected dependence from previous instructions by '%s'",
     "General data dependency detected.\n"
     "ZARN does not think that instuctions in Parbegin/Parend scope\n"
     "are independent. Use Data pragma for further description."},
    {"w:Pragma has no effect", "Module is never explicitly called out of pragma scope"},
    {"e:Pragma contains no instructions", "No instructions in pragma scope"},
    {"e:Usage of asterisk ('*') in description of '%s' inhibits parallelism (%s)",
     "If an array described with asterisk is to be send up to\n"
     "high bound it is not known how many elements to transferIt is recommended to describe data in pragmas"},
    {"e:Usage of SAVE in module %s inhibits parallelism",
     "SAVE in parallel branches is not supported\n"
     "because this makes module non-reenterable"},
    {"w:Label in the scope of pragma",
     "Labels and corresponding GOTOs may be placed on different processors.\n"
     "Make sure that it is not so"},
    {"w:Conflicting options : %s and %s", "Mutually excluding options; second option ignored"},
    {"e:Name '%s' is neither induction nor loop parameter",
     "Names containing _ZARN can be constructed only for induction variables\n"
     "and DO loop parameters"},
    {"e:Usage of '%s' inhibits parallelization of DO LOOP",
     "ZARN_STOP (stop instructions) and ZARN_FILE (file operations)\n"
     "indicates execution only on master"},
    {"e:Correct overlap for array '%s' is not guaranteed",
     "Unable to construct correct overlap for array automatically\n"
     "It is recommended to describe OUT data in pragma"},
    {"e:PAREND expected", "Illegally bracketed PARBEGIN/PAREND"},
    {"w:Pragma %s at line %ld is not used by the parallelism analysis and is ignored",
     "LOAD, UNLOAD, DISTDO and SERDO pragmas are accepted by the syntax analysis\n"
     "but take no part in the automatic parallelization"},
    {"e:Variable '%s' of the %s field of pragma is changed in the DO loop",
     "The ranges of OUT and REDUC, the operands of REDUC and the increments\n"
     "of INDUC are evaluated with the value the variable has when the loop\n"
     "starts, on the master and on every part. The loop is kept sequential."},
    {"e:%s field of pragma %s describes no iterations",
     "INDUC tells how a variable steps through the iterations of a PARDO loop.\n"
     "The statement a DATA pragma describes runs once, so the field cannot\n"
     "be honoured. The statement is kept on the master."},
};

}  // namespace


// Fills a new record on each call and keeps no state between calls, so it may be called any number
// of times with the same result. Both tables are constant arrays at namespace scope and live as
// long as the program; a record that only refers to them therefore stays valid after this function
// returns. Turning them into locals of the function would break that.
MsgProgram panMessageProgram() {
    MsgProgram p;
    // This digit sets the stage's codes apart from codes built with another digit. A module fatal
    // code is "04" followed by the row, so panDatabaseError has row 2 behind "04"; a diagnostic
    // has its severity digit first, then this 4, then the row, such as 26 for conflicting options.
    p.moduleDigit = '4';
    // Kept apart from programVersion in options.cpp, which is "1.11" and goes into the banner,
    // usage and about texts. Neither is derived from the other, so a change here leaves those
    // texts as they are.
    p.versionText = "1.03";
    // Both tables hold MsgEntry rows, so the element type does not tell them apart, and the same
    // number means different things in each: row 2 is the database error here and the modified
    // loop parameter in messageTable. Pan_databaseError reaches this table by passing
    // msgFatalModuleRow before the row number; Msg_diag calls name PanMessage rows.
    p.fatalTable = fatalTable;
    p.messageTable = messageTable;
    return p;
}

}  // namespace zarn
