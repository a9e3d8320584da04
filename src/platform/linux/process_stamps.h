#pragma once
// Telling a process apart from a later one that reuses its id, and ending it.
#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace tarvo {

// The kernel's start time of a running process (clock ticks since boot, /proc/PID/stat).
std::optional<uint64_t> ProcessStartTime(pid_t pid);

// Ends the process `pid` when it still runs with `startTime`: SIGTERM, then SIGKILL when it still
// runs after `waitMs`. True when no such process runs any more.
bool EndProcessIfSame(pid_t pid, uint64_t startTime, int waitMs);

}  // namespace tarvo
