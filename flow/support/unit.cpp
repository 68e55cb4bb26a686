// The internal error of the model units and the shallow list.
#include "flow/support/unit.h"

#include "base/berror.h"

namespace zarn {

int Flow_internal(const char* unit, const char* reason, std::source_location where) {
    return berror(ErrInternal, unit, static_cast<long>(where.line()), reason ? reason : "");
}

int Flow_checkStamp(const Obj* record, std::int32_t stamp, const char* unit, std::source_location where) {
    if (record && record->isA == stamp) return 1;
    // berror, unlike Err_prn, reports even while ordinary failures are ignored.
    Flow_internal(unit, "", where);
    return 0;
}

void Lst_delShallow(Lst* lst) { Lst_del(lst, nullptr); }

Lst* Lst_newShallow() {
    Lst* lst = Lst_new();
    if (lst) lst->delData = 0;
    return lst;
}

}  // namespace zarn
