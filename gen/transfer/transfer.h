// The code that moves the data of a worker instruction through the runtime
// library: one descriptor item at a time, for the MASTER or the WORKER side,
// sending or receiving, point to point or by broadcast; and the emitters of
// single values (packet header words, sized values, COMMON blocks, the time
// profile of a packet) that the send and receive writers share.
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

struct GenNames;
struct Ins;
struct Mod;
struct Prog;

enum TransferDirection : int { Transfer_send = 0, Transfer_receive = 1 };
enum TransferSide : int { Transfer_master = 0, Transfer_worker = 1 };

// Writes the transfer code of every item of a worker instruction; with a
// name set it only collects the generated names the code would use.
void Ins_genTransfers(Prog* prog, Ins* ins, int direction, int side, bool bcast, GenNames* collect);

// Single values. A value of a type is sent with the type's element length;
// a sized value with its own byte count (internal error when it is not
// above 0). Under -tm a point-to-point send counts its bytes in the packet's
// profile.
void Gen_sendScalar(const std::string& value, int dtype, bool bcast);
void Gen_sendSized(const std::string& value, std::int64_t size, int dtype, bool bcast);
void Gen_profSize(std::int64_t bytes, bool bcast);
void Gen_sendProfile();
void Gen_recScalar(const std::string& value, int dtype, bool bcast);
void Gen_recSized(const std::string& value, std::int64_t size, int dtype, bool bcast);
void Gen_recProfile();

// The values the FLOW worker needs beside the items (Gen_workerValues),
// sent by the master or received by the worker: with `entry` those it takes
// before it enters the module's routine (after the dummy arguments), else
// the others (after the loop's partition, before the data).
void Gen_workerValueTransfers(Prog* prog, Ins* ins, Mod* mod, int direction, bool entry);

// A COMMON block or member named by a global, moved in the form in which
// the routine being written declares the block for `mod` (its own members
// when the module declares the block, else the generated names).
void Gen_sendCommon(Prog* prog, Mod* mod, std::int32_t num, bool bcast);
void Gen_recCommon(Prog* prog, Mod* mod, std::int32_t num, bool bcast);

// Whether a subscript text (blanks removed, one "$") moves with the loop
// variable in increasing element order, so that a strided transfer may take
// it: "$", "$+k", "$-k", "k+$", "k+$-m". A "$" after a minus runs the
// elements backwards and is refused.
bool Gen_isForwardIndex(const std::string& subscript);


}  // namespace zarn
