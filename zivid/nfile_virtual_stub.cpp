// Stand-in for the virtual half of the file layer until the element store
// carries it: every virtual open fails as a failed container mount would, so
// no virtual handle ever exists and the other operations are never reached.
#include "zivid/nfile_virtual.h"

namespace zarn {

void virtual_configure_store() {}

VirtualOpen virtual_open(NFILE&, const VirtualOpenRequest&) {
    nfile_errno = nfcode::init_failed;
    return VirtualOpen::failed;
}

std::size_t virtual_read(NFILE&, void*, std::size_t) {
    nfile_errno = nfcode::element_access;
    return 0;
}

std::size_t virtual_write(NFILE&, const void*, std::size_t) {
    nfile_errno = nfcode::element_access;
    return 0;
}

int virtual_seek(NFILE&, long, int) {
    nfile_errno = nfcode::element_access;
    return 1;
}

int virtual_close(NFILE&) {
    nfile_errno = nfcode::element_access;
    return -1;
}

int virtual_chsize(NFILE&, long) {
    nfile_errno = nfcode::element_access;
    return -1;
}

int virtual_remove(NFILE&) {
    nfile_errno = nfcode::element_access;
    return -1;
}

int virtual_demount(DavaContainer&) { return 0; }

void virtual_release_store(bool) {}

}  // namespace zarn
