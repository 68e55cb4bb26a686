// The table of the application error set. Levels 0 and 1 are fatal, 2 prints
// "Error" and returns, 3 "Warning"; the comments appear only in the listing
// of -MessageList.
#include "flow/support/app_errors.h"

#include <iterator>

#include "flow/run/run.h"
#include "flow/support/unit.h"

namespace zarn {

namespace {

// One message without its code, which follows only from the row's place in the table. Inserting,
// moving or removing a row therefore changes the message of the codes after it, unless the code
// enumeration is changed in step.
struct AppRow {
    // Decides whether the program goes on after the message. Two rows can share almost the same
    // text and differ here: the message about an OUT array of unknown size in an IO statement
    // stands once with level 2 and once with level 1.
    int level;
    // The conversions fix the number, order and C types of the arguments a caller must pass. They
    // differ between rows: the row about the packet size takes a string, a long long and a long,
    // and a line number is an int under "%d" but a long under "%ld". Changing a conversion means
    // changing the callers of that code too.
    const char* format;
    // An empty string, not null, where there is nothing to explain. Line breaks and tabs are part
    // of the text, so long explanations are wrapped by hand.
    const char* comment;
};

// The row at index 0 belongs to the code right after AppErrCode__first, and the rest follow
// without gaps. Adjacent string literals are joined, which lets a long text span lines. For the
// same reason a comma lost between format and comment would merge the two and leave the comment
// null, while the number of rows stays right and the program still compiles. A new message goes at
// the end, with its code placed just before AppErrCode__last.
const AppRow rows[] = {
    // 23
    {1, "%s (%ld) and %s (%ld) : crossing of pragmas",
     "Args:\n\t1) file name of the first pragma,\n\t2) line in the file,\n\t3) file name of the second "
     "pragma,\n\t4) line in the file.\nThere are the following rooles for pragmas placement:\n1. Parbegin may "
     "not be placed in the scope of another Parbegin/Parend\nor Pardo.\n2. Pardo must be placed immediately "
     "after corresponding DO statement\nPardo may not be placed in the scope of another Pardo.\nIf it is placed "
     "in the scope of Parbegin/Parend only the most outer DO loop\ninside Parbegin/Parend scope may be "
     "described.\n3. Data may not be placed otside the scope of Parbegin/Parend\nor in the body of DO loop "
     "which is inside Parbegin/Parend scope.\n4. Parend should correspond to Parbegin higher in text\nand may "
     "not be placed in the body of DO loop which is placed after\nParbegin."},
    // 24
    {3, "Variable '%s' in module '%s' redeclares intrinsic function used by ZARN",
     "Args:\n\t1) name of variable,\n\t2) name of module, where the variable is declared.\nZARN uses several "
     "intrinsic functions like sqrt.\nIf user user declared variables with the same names, \nthen ZARN doesn't "
     "parallelize any statements from the module."},
    // 25
    {3,
     "Automatic conversion of your program in parallel data flow\n\t      is not enough efficient.\n\t      (See "
     "explanation scheduling information in file: %s).\n\t      Re-run ZARN with options  -pio[e][f]  for "
     "automatic\n\t      generation of pragmas patterns in your source programs.\n\t      Change and uncomment "
     "appropriate pragmas%s",
     ""},
    // 26
    {3, "Can't generate parallel program due to your project has not been parallelized", ""},
    // 27
    {1, "Can't generate correct parallel program under \"All parallel\" condition (-draft option)",
     "There are special case of ZARN scheduling, when every DO loop\nis scheduled as parallel one. The "
     "sophistication is convenient \nto estimate maximum possible gain of parallel program. Naturally, "
     "\nparallel program for the case is uncorrect."},
    // 28
    {3,
     "%s (%ld): Illegal symbol '*' in overlap of pragma. It's possible the symbol was set by ZARN for unknown "
     "size of overlap. Replace it by real value (now 0)",
     ""},
    // 29
    {3, "Incorrect format of file fun.std", ""},
    // 30
    {1, "Environment variable 'ZARN' is not set", ""},
    // 31
    {1, "Number of processors insufficient for parallel processing", ""},
    // 32
    {3, "Number of processors is larger maximum one\n\tUse -npm option to set maximum possible number of processors",
     ""},
    // 33
    {1, "There is no main module in the project", ""},
    // 34
    {1, "Illegal database. %s", "Args: 1) database version information."},
    // 35
    {3, "Unable to open database file", ""},
    // 36
    {3, "Pragma uses undeclared name '%s'", "Args: 1) undeclared name"},
    // 37
    {2,
     "%s (%d): IO statement uses OUT array of unknown size. Sorry, ZARN can't parallelize this program in "
     "DYNAMIC schema.",
     "Args: 1) file, 2) line."},
    // 38
    {1,
     "%s (%d): IO statement uses OUT array of unknown size. Sorry, ZARN can't parallelize this program in "
     "DYNAMIC schema. Please, use FLOW schema.",
     "Args: 1) file, 2) line."},
    // 39
    {1, "%s (%ld): pragma asks to split the DO loop into 0 parts. Give a positive number of parts, or *",
     "Args: 1) file, 2) line of the DO loop."},
    // 40
    {1, "%s: %lld bytes of transferred data do not fit in one packet (at most %ld bytes)",
     "Args: 1) what is transferred, 2) its size, 3) the largest size of a packet."},
    // 41
    {3, "Dummy array '%s' of module '%s' has unknown size: the module stays sequential in the FLOW model",
     "Args: 1) name of the dummy array, 2) name of the module.\nThe WORKER program keeps the dummy arguments of "
     "a module in a buffer of\nfixed size; an array whose size the analysis could not tell has no place "
     "there.\nDeclare the array with its real bounds, or use the DYNAMIC model (-1sf)."},
    // 42
    {3, "Module '%s' is called from an input/output statement: it stays sequential in the DYNAMIC model",
     "Args: 1) name of the module.\nIn the DYNAMIC model only the master node executes input/output "
     "statements, so a\nmodule called from one cannot hand work to the other nodes, which would wait for "
     "it.\nUse the FLOW model (-2sf) to run it in parallel."},
    // 43
    {3, "%s (%ld): a parallel part calls dummy procedure '%s' of module '%s': its level stays sequential",
     "Args: 1) file, 2) line of the part, 3) name of the dummy procedure, 4) name of the module.\nThe routine a "
     "caller passes for a dummy procedure is known only where the call\nhappens: the analysis cannot tell what "
     "it reads, writes or prints, and a\nworker of the FLOW model holds none of the caller's routines. The level "
     "runs\non the master; the module's other levels run as scheduled."},
    // 44
    {2, "Routine '%s' is not in the project and is named like a routine of the parallel program: rename it",
     "Args: 1) name of the routine.\nThe parallel program has routines of its own and calls the runtime "
     "library,\nwhose names begin with zarn_ (or are master, worker, master_main,\nworker_main). A routine of "
     "the project named so is given another name in\nthe parallel program; one from a library outside the "
     "project keeps its\nname, and the two would meet when the program is linked."},
    // 45
    {3, "DO loop at line %ld of module '%s' steps by '%s', which a worker cannot evaluate: the module stays "
        "sequential in the FLOW model",
     "Args: 1) line of the DO loop, 2) name of the module, 3) the array or function in its step.\nA worker runs "
     "its part of the loop with the loop's own step; it receives the\nscalars the step names, but not the "
     "arrays or the functions of the program.\nStep by a variable set before the loop, or use the DYNAMIC "
     "model (-1sf)."},
    // 46
    {3, "Array '%s' of module '%s' has characters of assumed length (*) and travels to or from workers: the "
        "module stays sequential",
     "Args: 1) name of the array, 2) name of the module.\nThe transfers move an array's elements at the length "
     "its declaration gives,\nand a length of * is known only where the routine is called.\nDeclare the "
     "array with the length of its actual argument to run the\nmodule in parallel."},
    // 47
    {3, "%s (%ld): what a parallel part reaches of dummy array '%s' of module '%s' is not known against its "
        "declared bounds: its level stays sequential",
     "Args: 1) file, 2) line of the part, 3) name of the dummy array, 4) name of the module.\nA dummy array's "
     "declared bounds are often a note, not its extent: a loop\nmay read past them where its caller keeps a wrap "
     "or a halo. A part moves a\ndummy's section whole, as the loop's subscripts reach it. Where the loop\nruns "
     "the array's last dimension to one argument and the array is declared\nto another (Y(LY) run to Y(M)), "
     "nothing tells which length the caller's\narray has; in the FLOW model the WORKER must also hold what the "
     "loop\nreaches past a bound, which it can only where the dimensions before it\nhave constant extents, and "
     "holds a dummy of constant bounds in its\ndeclared extent (X(10) run to X(M) passes it). The "
     "level runs on the master; the module's other\nlevels run as scheduled."},
    // 48
    {3, "%s (%ld): a parallel part gives variable '%s' of module '%s' a label by ASSIGN: its level stays "
        "sequential",
     "Args: 1) file, 2) line of the part, 3) name of the variable, 4) name of the module.\nA variable that "
     "ASSIGN gives a label holds, for the compiler, where that\nlabel stands in the routine that ran the "
     "ASSIGN: a worker's copy of the\npart is another routine, which need not hold the label, and the "
     "value\nmeans nothing once it travels to another node. The level runs on the\nmaster; the module's "
     "other levels run as scheduled."},
    // 49
    {3, "%s (%ld): parallel DO loop runs DO variable '%s' of type %s in module '%s': its level stays sequential",
     "Args: 1) file, 2) line of the loop, 3) the DO variable, 4) its type, 5) name of the module.\nA split loop "
     "is handed out in parts counted in integer arithmetic, and\neach part runs the loop's own DO variable; a "
     "REAL or DOUBLE PRECISION\nvariable counts its iterations in its own type, and an INTEGER of another\n"
     "length mixes kinds with the counting. The level runs on the master; the\nmodule's other levels run as "
     "scheduled. Run the loop over a default\nINTEGER to split it."},
};

// Both markers are exclusive, hence the 1 taken off: the 27 rows need AppErrCode__last to be
// AppErrCode__first + 28. This keeps the lookup below within the array, since the highest code,
// AppErrCode__last - 1, gives index 26. It compares counts only, so two rows in the wrong order
// pass unnoticed.
static_assert(std::size(rows) == AppErrCode__last - AppErrCode__first - 1, "one row per code");

}  // namespace

// The lookup that AppErr_register hands over along with the code range. The record is put together
// at each call because its digit depends on the run in use at that moment, so the same code can
// give another digit later.
ErrInfo AppErr_info(int code) {
    // The markers themselves have no row, so both comparisons are strict. Without this test the
    // index below could be -1 or lie past the end of the table.
    if (!(AppErrCode__first < code && code < AppErrCode__last)) {
        Flow_internal(unitUtil, "AppErrCode__first < code && code < AppErrCode__last");
        // Reached if Flow_internal returns: the caller still gets a complete record, with level 0
        // and empty strings in place of null pointers.
        return {code, 0, 0, "", ""};
    }
    // AppErrCode__first + 3 gives index 2, the third row. The row is bound by reference, and the
    // table lives as long as the program.
    const AppRow& row = rows[code - AppErrCode__first - 1];
    // A message met with no run in use (the options of a program that has
    // none yet) takes the digit a run starts with.
    const ModelRun* run = Run_inUse();
    // The code is tested first, so AppErr_databaseOpen gets 0 even while a run is in use. For
    // other codes the pointer is tested before messageModule is read, because there may be no run.
    int digit = code == AppErr_databaseOpen ? 0 : run ? run->messageModule : ModelRun::defaultMessageModule;
    // The values are matched to the fields by position. Level and digit are both int, so swapping
    // them would still compile and give the message a wrong level.
    return {code, row.level, digit, row.format, row.comment};
}

// Makes both the general codes and the application codes known, with one exit hook for the two.
// Each set is checked separately, so a second call adds nothing; it also means that the hook of a
// later call is not passed on for a set that is already there.
void AppErr_register(ErrExitHook exitHook) {
    // The general set may have been added before this call, in which case it stays as it is and
    // only the application set can still be added.
    if (!Err_isSetAdded(ErrCode_first, ErrCode_last)) Err_addSet(ErrCode_first, ErrCode_last, Err_info, exitHook);
    // The range is given by the same two markers that AppErr_info tests, so the registered set and
    // its lookup stay in step when codes are added between them.
    if (!Err_isSetAdded(AppErrCode__first, AppErrCode__last))
        Err_addSet(AppErrCode__first, AppErrCode__last, AppErr_info, exitHook);
}

}  // namespace zarn
