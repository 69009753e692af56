// patience.h — how long the end-to-end harnesses wait. A phase waits for progress, not
// for a fixed total: it goes on while the processes it waits on keep working (CPU time,
// bytes read, or what the caller counts: windows, frames) and gives up after a stretch
// with no progress at all, or at a ceiling. Both limits scale with this run: by a
// slowness factor measured once per test program (how much of the wall clock a busy
// loop gets, and the load average per core) and by emulation (ISLAND_UNDER_QEMU=1).
// A phase that gives up says what it waited for, for how long, and what it saw last.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace patience {

// How many times slower than a quiet native machine this run is: 1 to 8.
double Slowness();

// What the waited-on side has done so far. Counters only grow while it works; any
// change counts as progress. `text` says them for a give-up message.
struct Sample {
    std::vector<uint64_t> counters;
    std::string           text;
};

// CPU time and bytes read, summed over process `id` or over every process of the group
// `id` leads, and the state of each (R, S, D...) with where it sleeps in the kernel.
Sample SampleProcesses(pid_t id, bool wholeGroup);

// The same, with the bytes read alone counted as progress: for a phase in which a
// program that is busy drawing may still be getting nowhere, such as waiting for a
// key to take effect that rebuilds a window and so reads its textures again.
Sample SampleReading(pid_t group);

// A file of /proc read whole, or "" where it is gone: a stream would throw when its
// process ends while it reads.
std::string ReadProcFile(const std::string& path);
// The bytes process `pid` has read so far (/proc's rchar), 0 once it is gone.
uint64_t BytesReadBy(pid_t pid);

struct Limits {
    int stallMs   = 20000;   // on a quiet native machine: no progress for this long gives up
    int ceilingMs = 90000;   // and no phase lasts longer than this
};

// Polls `done` until it holds. False when the phase gives up; then `story` (if given)
// says why. `progress` may be empty: the ceiling alone bounds the wait then.
bool Await(const std::string& what, const std::function<bool()>& done, const std::function<Sample()>& progress,
           std::string* story, Limits limits = {});

// A fixed limit of a quiet native machine, scaled to this run.
int Scaled(int quietMs);

}  // namespace patience
