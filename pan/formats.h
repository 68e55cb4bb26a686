// Records of the database files that zarn.pan reads record by record and
// the files it writes: their layouts, encoders and checked decoders.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

//  InsRecord, one per statement and pragma of <n>.ins (32 bytes):
//  offset size field     meaning
//   0      4   oriStart  line in the user's source file
//   4      4   file      source file index (0.fn order)
//   8      4   start     0.src line: the statement number
//  12      4   type      kind code, + 1000 under a logical IF
//  16      4   lab1      label, 0 none
//  20      4   lab2      terminal label of a DO, -1 none
//  24      4   numCalls  call groups of the .ni record
//  28      4   cost      estimated cost
struct InsRecord {
    std::int32_t oriStart = 0, file = 0, start = 0, type = 0, lab1 = 0, lab2 = 0, numCalls = 0, cost = 0;
};
inline constexpr std::size_t insRecordSize = 32;
InsRecord decodeInsRecord(std::span<const std::uint8_t> bytes);

//  Times file form (28 bytes, no gaps), of <n>.tm0, <n>.dt0, <n>.tm, <n>.dtm:
//  offset size field     meaning
//   0      8   numReps   executions in one run of the program
//   8      4   numIters  iterations of one execution of a DO loop
//  12      8   balance   balance time of a loop, in ticks
//  20      8   time      time of one execution or iteration, in ticks
struct TimesRecord {
    double numReps = 0;
    std::int32_t numIters = 0;
    double balance = 0;
    double time = 0;
};
inline constexpr std::size_t timesRecordSize = 28;
TimesRecord decodeTimesRecord(std::span<const std::uint8_t> bytes);
void encodeTimesRecord(ByteWriter& out, const TimesRecord& t);
// One line per record: "numReps numIters balance time".
std::string dumpTimesFile(std::span<const std::uint8_t> bytes);

//  <n>.lpf: records {int32 depth, int32 n, n x int32 values}, no header.
//  Odd depth: a linear area, values = groups {k, k pairs (first, last)}
//  filled up with zeros; even depth: a DO loop, {1, s, e} when parallel,
//  nothing when sequential.
void encodeLpfRecord(ByteWriter& out, std::int32_t depth, std::span<const std::int32_t> values);
// "depth: v v v ..." per record; an error line where the file is damaged.
std::string dumpLpfFile(std::span<const std::uint8_t> bytes);

//  <n>.cal: per statement with calls {int32 statement, int32 ncalls,
//  ncalls x int32 callee name index}, in statement order.
void encodeCallRecord(ByteWriter& out, std::int32_t statement, std::span<const std::int32_t> callees);
std::string dumpCallFile(std::span<const std::uint8_t> bytes);

//  <n>.txt: per listed construct {int32 line, int32 type (0 block, 1 cycle),
//  int32 n, n bytes of pragma text, int32 m, m bytes of notes}.
std::string dumpPragTextFile(std::span<const std::uint8_t> bytes);

//  <n>.des: a module header {int32 n, n x DesArgEntry {int32 name index,
//  int32 size, int32 size, int32 esize, int32 0, name text NUL}}, then one
//  DesConstruct per construct to the end of the file: {int32 statement,
//  int32 mode, int32 type, for types 1 and 3 {int32 length, PARDO text},
//  sections, byte 255}. A section is a tag byte (1 IN, 2 OUT, 6 reductions,
//  12 inductions), DesItems while the next byte is 4, and an end byte (7,
//  or 6 after reductions). A DesItem is {byte 4, int32 name index, int32 ne,
//  int32 size, int32 esize, int32 forLastOnly, texts}: one text in IN and
//  OUT, three in reductions, two in inductions, each ended by NUL.
inline constexpr std::uint8_t desConstructEnd = 255;
// One line per header entry, construct, section and item; control bytes of
// texts shown as [n].
std::string dumpDesFile(std::span<const std::uint8_t> bytes);

}  // namespace zarn
