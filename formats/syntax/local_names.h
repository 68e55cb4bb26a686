// %d.ln: the local names of a module (text, one a line, numbered from 0;
// local k is NameId 10000 + k). A PARAMETER name has "%" before it. The
// data-usage analysis appends the control pseudo-name "_control".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zivid/endian.h"

namespace zarn {

inline constexpr char kParameterMark = '%';
inline constexpr std::string_view kControlName = "_control";

struct LocalName {
    std::string name;
    bool parameter = false;  // written with the "%" mark
};

void encodeLocalName(ByteWriter& out, const LocalName& local);
std::vector<LocalName> decodeLocalNames(std::span<const std::uint8_t> bytes);
// The line as written ("%n" for a PARAMETER n).
std::string localNameLine(const LocalName& local);

}  // namespace zarn
