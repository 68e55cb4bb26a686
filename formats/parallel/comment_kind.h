// The kinds of the comments written into a generated program: 1 to 22 the
// boxed header that names each generated file (always written), 23 to 79
// the explanations written before generated routines and blocks with -cb.
// The generator asks for a comment by its kind; flow/output/comment.cpp
// holds the texts.
#pragma once

namespace zarn {

enum CommentKind : int {
    // File headers, in the order of the output kinds (kind = output kind + 1
    // for the first five).
    commentMasterFile = 1,
    commentMasterSupportFile = 2,
    commentWorkerFile = 3,
    commentWorkerSupportFile = 4,
    commentSupportFile = 5,
    commentLpfInclude = 6,
    commentThreadInclude = 7,
    commentSpsFile = 8,  // 8 to 12 name a module
    commentSfnFile = 9,
    commentRcvFile = 10,
    commentSndFile = 11,
    commentWrkFile = 12,
    commentProfileInclude = 13,
    commentTimeInclude = 14,
    commentNetInclude = 15,
    commentBufferInclude = 16,
    commentUnpackInclude = 17,
    commentPackInclude = 18,
    commentNetworkInclude = 19,
    commentErrorInclude = 20,
    commentPacketInclude = 21,
    commentConversionInclude = 22,
    commentLastFileHeader = commentConversionInclude,
    // Explanations (-cb).
    // 25, 42 and 43 have no text: asking for them writes nothing.
    commentSilent = 25,
    commentExecLevel = 39,             // of a level
    commentSendLevel = 40,             // of a level
    commentSendStatement = 41,         // of an instruction
    commentTransfers = 42,             // before a statement's transfers
    commentSilentToo = 43,
    commentSendBlock = 44,             // of an instruction
    commentSplitPardo = 45,            // of an instruction
    commentSendPacket = 46,
    commentPackDummies = 48,
    commentPackPartition = 49,         // of an instruction
    commentPackData = 50,
    commentMainUnit = 54,
    commentInputUnit = 55,             // of a module
    commentLevelExchange = 56,
    commentReceiveLevel = 58,          // of a level
    commentReceiveStatement = 59,      // of an instruction
    commentUnpackPacketId = 60,
    commentCallReceiver = 61,
    commentReceivePartition = 62,      // of an instruction
    commentUnpackData = 63,            // of an instruction
    commentModuleStatement = 68,       // of a module and an instruction
    commentErrorRoutine = 73,
    commentStopWorkerRoutine = 77,
    commentStopRoutine = 78,
    commentActualArguments = 79,
};

}  // namespace zarn
