// The children of the daemon by handle; see child_table.h for why not by
// process id.
#include "daemon/child_table.h"

#include <signal.h>

#include <cerrno>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace zarn::daemon {

std::optional<std::uint64_t> processStartTime(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name is in parentheses and may hold anything: the fields
    // are counted from its closing one. The start time is field 22.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int number = 3; number < 22; ++number)
        if (!(fields >> field)) return std::nullopt;
    std::uint64_t start = 0;
    if (!(fields >> start)) return std::nullopt;
    return start;
}

std::optional<pid_t> pidInOwnNamespace(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("NSpid:", 0) != 0) continue;
        std::istringstream numbers(line.substr(6));
        std::optional<pid_t> last;
        for (long n; numbers >> n;) last = static_cast<pid_t>(n);
        return last;
    }
    return std::nullopt;
}

bool callerAlive(const CallerProcess& caller) {
    // Without a start time (its table could not be read) the id is all
    // there is to go by.
    if (caller.startTime == 0) return caller.pid > 0 && (kill(caller.pid, 0) == 0 || errno == EPERM);
    return processStartTime(caller.pid) == caller.startTime;
}

bool ChildTable::handleTaken(std::int32_t handle) const {
    return std::any_of(children_.begin(), children_.end(), [handle](const Child& c) { return c.handle == handle; });
}

std::int32_t ChildTable::add(pid_t pid, uid_t owner, const CallerProcess& caller) {
    std::int32_t handle = pid;
    if (handleTaken(handle)) {
        do {
            handle = nextIssued_;
            nextIssued_ = nextIssued_ == INT32_MAX ? kFirstIssuedHandle : nextIssued_ + 1;
        } while (handleTaken(handle));
    }
    children_.push_back({handle, pid, owner, caller, false, 0});
    return handle;
}

ChildTable::Child* ChildTable::find(std::int32_t handle, uid_t owner) {
    // A handle names one entry at most, so the owner only confirms it.
    Child* child = byHandle(handle);
    return child != nullptr && child->owner == owner ? child : nullptr;
}

ChildTable::Child* ChildTable::byHandle(std::int32_t handle) {
    auto it = std::find_if(children_.begin(), children_.end(), [handle](const Child& c) { return c.handle == handle; });
    return it == children_.end() ? nullptr : &*it;
}

ChildTable::Child* ChildTable::ended(pid_t pid, int status, std::chrono::steady_clock::time_point now) {
    // Only one running child can have the id: the kernel gives it out again
    // only after that child is reaped.
    auto it = std::find_if(children_.begin(), children_.end(), [pid](const Child& c) { return c.pid == pid && !c.ended; });
    if (it == children_.end()) return nullptr;
    it->ended = true;
    it->status = status;
    it->endedAt = now;
    return &*it;
}

void ChildTable::remove(std::int32_t handle) {
    std::erase_if(children_, [handle](const Child& c) { return c.handle == handle; });
}

void ChildTable::dropOrphans(const std::function<bool(const CallerProcess&)>& alive,
                             std::chrono::steady_clock::time_point endedBefore) {
    std::erase_if(children_, [&](const Child& c) { return c.ended && c.endedAt < endedBefore && !alive(c.caller); });
}

std::size_t ChildTable::running() const {
    return static_cast<std::size_t>(
        std::count_if(children_.begin(), children_.end(), [](const Child& c) { return !c.ended; }));
}

}  // namespace zarn::daemon
