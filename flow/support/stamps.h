// Class stamps of the program model's records. The stored forms begin with
// them and every record function checks them, so the numbers are part of the
// model file and must never change.
#pragma once

#include <cstdint>

namespace zarn {

enum FlowClass : std::int32_t {
    PageStreamClass = 10,
    AlineClass = 257,
    ComClass = 259,
    DesClass = 260,
    DimClass = 261,
    DitemClass = 263,
    EnvClass = 264,
    FileClass = 265,
    GstClass = 266,
    InsClass = 268,
    LBClass = 273,
    GnameClass = 274,
    LevClass = 275,
    LnameClass = 276,
    LnameTraceClass = 277,
    LnodeClass = 278,
    LpfIClass = 280,
    MstClass = 281,
    ModClass = 282,
    NetClass = 283,
    NetDifClass = 284,
    OutClass = 285,
    OutCtrlClass = 286,
    PragClass = 287,
    ProgClass = 289,
    PrjClass = 290,
    DolClass = 292,
    SliceClass = 293,
    StatClass = 294,
    StatIClass = 295,
    StreeClass = 297,
    TimesClass = 298,
    TitemClass = 299,
    WrkClass = 303,
};

}  // namespace zarn
