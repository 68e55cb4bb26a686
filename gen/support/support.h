// What every generated routine relies on: the include files of the target
// directory (four copied from the installation, profile.inc, net.inc,
// memory.inc and conv.inc written from the model), support.f, and the small
// writers the routine writers share: the label protocol of resumable
// routines, the -vm trace, IMPLICIT NONE, declarations of collected names
// and the broadcast of one name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

struct GenNames;
struct Mod;
struct Prog;

// The include files, support.f, then the MASTER and WORKER support routines.
void Sup_writeSupport(Prog* prog);
void Sup_writeIncludes(Prog* prog);
void Sup_writeInitLib(Prog* prog);
void Sup_writePrnRoutines(Prog* prog);
void Sup_writeInitBroadcastDym(Prog* prog);
// zarn_broadcast_text(text, count): broadcasts `count` CHARACTER items of
// the length of `text`, the first of them; for dummies of assumed length.
void Sup_writeBroadcastText(Prog* prog);

// The types the transfer buffer needs: integer*4 first, then every type of a
// local that a worker instruction transfers, by code; CHARACTER once per
// length, so that a CHARACTER*n element travels whole.
struct BufferType {
    int dtype = 0;
    std::int32_t len = 0;  // CHARACTER only
    bool operator==(const BufferType&) const = default;
};
std::vector<BufferType> Sup_bufferTypes(Prog* prog);
// The buffer names of a type: kinds 22 and 23, a CHARACTER length in them.
std::string Sup_maxElemsName(const BufferType& t);
std::string Sup_bufName(const BufferType& t);
// Element bytes of a buffer type.
std::int32_t Sup_typeLength(const BufferType& t);

void Sup_implicitNone();
void Sup_traceStart(const std::string& routine);
void Sup_declNames(const GenNames* names);
void Sup_genBroadcast(std::uint32_t name, Mod* mod, Prog* prog);

// The label protocol of resumable routines (master code).
struct Labels {
    long count = 0;
};
void Sup_labelEntry(Labels& labels);
long Sup_labelSave(Labels& labels);
void Sup_labelDispatch(const Labels& labels);
void Sup_labelContinue(long label);

}  // namespace zarn
