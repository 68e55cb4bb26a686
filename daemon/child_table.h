// The daemon's table of started children. A request names a child by the
// handle the daemon gave out when it started it, never by a bare process
// id: once a child is reaped its id can be the kernel's to give to anyone,
// the daemon's next child included, so an id alone could answer for the
// wrong child.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zarn::daemon {

// The process that asked for a child: its id and the time the kernel
// started it (its id alone could be reused by the time it is asked about).
struct CallerProcess {
    pid_t pid = 0;
    std::uint64_t startTime = 0;  // 0: not known
};

// The start time of a live process, from /proc/<pid>/stat; nothing for a
// process that is gone.
std::optional<std::uint64_t> processStartTime(pid_t pid);
// The number a live process has in its own PID namespace (the last of the
// kernel's NSpid list), which is what it knows itself by; nothing for a
// process that is gone.
std::optional<pid_t> pidInOwnNamespace(pid_t pid);
// Whether the caller is still the process it was.
bool callerAlive(const CallerProcess& caller);

// Handles above every possible process id (the kernel's largest is 2^22),
// given out when a child's own id would name an entry already there.
inline constexpr std::int32_t kFirstIssuedHandle = 1 << 30;

class ChildTable {
public:
    struct Child {
        std::int32_t handle = 0;  // what the caller was given, and names it by
        pid_t pid = 0;
        uid_t owner = 0;  // the account it runs under: only its callers may ask
        CallerProcess caller;
        bool ended = false;
        int status = 0;  // exit status, or kSignalBase + signal
        std::chrono::steady_clock::time_point endedAt{};
    };

    // A new child: its handle is its process id unless an entry (of a
    // reaped child whose status is not collected yet) already has that
    // handle; then an issued one, never equal to any process id.
    std::int32_t add(pid_t pid, uid_t owner, const CallerProcess& caller);
    // The child `handle` names, when `owner` started it.
    Child* find(std::int32_t handle, uid_t owner);
    // The child `handle` names, whoever started it (a request for it was
    // checked when it came).
    Child* byHandle(std::int32_t handle);
    // The running child with this id has ended: its entry, or nothing.
    Child* ended(pid_t pid, int status, std::chrono::steady_clock::time_point now);
    // The status is collected: the entry ends.
    void remove(std::int32_t handle);
    // Children that ended before `endedBefore` and whose caller is gone end
    // too: nobody is left to ask. (Another process of the account may ask
    // for a while, as a restarted GUI could.)
    void dropOrphans(const std::function<bool(const CallerProcess&)>& alive,
                     std::chrono::steady_clock::time_point endedBefore);
    std::size_t running() const;
    std::size_t size() const { return children_.size(); }

private:
    bool handleTaken(std::int32_t handle) const;

    std::vector<Child> children_;
    std::int32_t nextIssued_ = kFirstIssuedHandle;
};

}  // namespace zarn::daemon
