// The message tables of zarn.pan: its module fatal table and its module
// message table, with the row names that call sites use. The stage library
// prints them with module digit '4'.
#pragma once

#include <span>

#include "stage/msg.h"

namespace zarn {

// Rows of the module fatal table (codes "04" + row), printed by Msg_fatal
// with msgFatalModuleRow.
enum PanFatal : int {
    panDiskFull = 0,
    panIncompatibleVersion = 1,
    panDatabaseError = 2,
    panCannotOpenListing = 3,
    panCannotWriteListing = 4,
};

// Rows of the module message table (codes severity digit + '4' + row).
enum PanMessage : int {
    panUnknownModule = 0,
    panAbsentModule = 1,
    panLoopParameterModified = 2,
    panStopInPragma = 3,
    panFileOperationsInPragma = 4,
    panRecursiveVariable = 5,
    panRecursiveArray = 6,
    panUndefinedOutput = 7,
    panIndexChanged = 8,
    panOutputDependence = 9,
    panUsedBeforeTransferToWorker = 10,
    panUsedBeforeTransferToMaster = 11,
    panBranchesInPragma = 12,
    panMisplacedPragma = 13,
    panPragmaNeverUsed = 14,
    panNotEnoughInformation = 15,
    panNeverCalled = 16,
    panIndirectOutModified = 17,
    panEquivalence = 18,
    panImplicitEquivalence = 19,
    panDependenceDetected = 20,
    panPragmaNoEffect = 21,
    panEmptyPragma = 22,
    panAsterisk = 23,
    panSaveInModule = 24,
    panLabelInPragma = 25,
    panConflictingOptions = 26,
    panNotInduction = 27,
    panInhibitingName = 28,
    panOverlapNotGuaranteed = 29,
    panParendExpected = 30,
    panIgnoredPragma = 31,
    panPragmaFieldChanged = 32,
    panFieldWithoutIterations = 33,
};

// The program record handed to Msg_setProgram.
MsgProgram panMessageProgram();

}  // namespace zarn
