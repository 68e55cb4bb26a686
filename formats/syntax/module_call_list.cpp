// The call lists file 0.mln.
//
//   offset size field
//   0      4    nc: entries that follow (the module and its callees)
//   4      4    the module's own number
//   8      4    first callee ... (nc - 1 callees)
#include "formats/syntax/module_call_list.h"

namespace zarn {

void encodeModuleCallList(ByteWriter& out, const ModuleCallList& list) {
    // The count includes the module itself, so a list of two callees is written as 3.
    out.i32(static_cast<std::int32_t>(list.callees.size() + 1));
    out.i32(list.module);
    for (std::int32_t callee : list.callees) out.i32(callee);
}

bool decodeModuleCallList(ByteReader& in, ModuleCallList& list) {
    std::int32_t n = in.i32();
    // The bound is checked before the resize below, so a damaged count cannot ask for a huge
    // allocation. With 12 bytes left after the count, n may be at most 3. Testing n < 1 first
    // keeps the cast from turning a negative count into a large one.
    if (!in.ok() || n < 1 || static_cast<std::size_t>(n) > in.remaining() / 4) return false;
    list.module = in.i32();
    list.callees.resize(static_cast<std::size_t>(n - 1));
    for (auto& callee : list.callees) callee = in.i32();
    return in.ok();
}

Decoded<std::vector<ModuleCallList>> decodeModuleCallLists(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::vector<ModuleCallList> lists;
    while (!in.at_end()) {
        // Taken before decoding, so the error points at the count word of the bad list and not at
        // where reading stopped.
        std::size_t at = in.pos();
        ModuleCallList list;
        if (!decodeModuleCallList(in, list)) return FormatError{at, "call list runs past the end of the file"};
        lists.push_back(std::move(list));
    }
    return lists;
}

std::string dumpModuleCallList(const ModuleCallList& list, const DumpNames& names) {
    std::string out = "  " + names.global(list.module) + " ->";
    // A callee can be a formal argument's local NameId, so it goes through names.name, while the
    // module's own number is always global.
    for (std::int32_t callee : list.callees) out += " " + names.name(callee);
    return out;
}

}  // namespace zarn
