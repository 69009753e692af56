// patience.cpp — the slowness factor, the samples of /proc and the waits of patience.h.
#include "tests/support/patience.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <thread>

namespace patience {

namespace {

using Clock = std::chrono::steady_clock;

// So that the longest phase (90 s on a quiet machine) stays within CTest's backstop for
// a case (900 s) and gives up saying why.
constexpr double kMostSlowness = 8.0;

// Seconds of CPU used by the calling thread alone, so the busy loop below measures only its own
// running time and not time spent waiting for a core.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The share of the wall clock that a busy loop of ~0.2 s CPU gets: near 1 on a quiet
// machine, near 1/3 beside two busy processes on two cores.
double WallPerCpuSecond() {
    const auto   wallStart = Clock::now();
    const double cpuStart  = ThreadCpuSeconds();
    volatile uint64_t mix  = 1;
    // Runs until the thread has used 0.2 s of CPU. The inner 100000 multiply-add steps keep clock
    // reads rare, and the volatile `mix` keeps the compiler from dropping the work.
    while (ThreadCpuSeconds() - cpuStart < 0.2)
        for (int i = 0; i < 100000; ++i) mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    // Returns wall time per CPU second. For example, 0.6 s of wall for 0.2 s of CPU gives 3. The
    // 1e-3 floor keeps a zero CPU reading from dividing by zero.
    return wall / std::max(ThreadCpuSeconds() - cpuStart, 1e-3);
}

// Takes the first field of /proc/loadavg, the one-minute load, divided by the online cores: for
// example, load 6 on 4 cores gives 1.5. An unreadable file leaves the load at 0, and a failed core
// count is treated as 1.
double LoadPerCore() {
    double             load = 0;
    std::istringstream in(ReadProcFile("/proc/loadavg"));
    in >> load;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return load / static_cast<double>(cores > 0 ? cores : 1);
}

bool UnderQemu() {
    const char* said = std::getenv("ISLAND_UNDER_QEMU");
    // Only the exact value "1" counts. Unset or any other value means native.
    return said && std::strcmp(said, "1") == 0;
}

// The longest phase of this program, said when it ends, so that a run's log shows how
// close each harness came to its limits.
struct Slowest {
    std::string what;
    double      seconds = 0;
    // Runs at program exit as a static object's destructor. It prints only if some `Await` phase
    // succeeded and named itself.
    ~Slowest() {
        if (!what.empty())
            std::printf("patience: slowest phase: %s, %.1f s (slowness %.1f)\n", what.c_str(), seconds, Slowness());
    }
};
Slowest g_slowest;

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string Seconds(double s) { return OneDecimal(s) + " s"; }

}  // namespace

// Reads with raw open/read until read returns 0 or fails. A failure mid-file returns what was read
// so far. O_CLOEXEC keeps the descriptor out of any child started meanwhile.
std::string ReadProcFile(const std::string& path) {
    std::string text;
    const int   fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char    chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(fd);
    return text;
}

uint64_t BytesReadBy(pid_t pid) {
    std::istringstream io(ReadProcFile("/proc/" + std::to_string(pid) + "/io"));
    std::string        key;
    uint64_t           value = 0;
    // /proc/pid/io holds "key: value" pairs. This scans them pair by pair until the "rchar:" key,
    // and returns 0 if it is never found.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

double Slowness() {
    // A function-local static, so the measurement runs once, on the first call. For example,
    // contention 1.2, load 2.5 and qemu give max 2.5 × 3 = 7.5, inside the clamp of 1 to 8.
    static const double factor = [] {
        const double contention = WallPerCpuSecond();
        const double load       = LoadPerCore();
        const double emulation  = UnderQemu() ? 3.0 : 1.0;
        const double measured   = std::clamp(std::max(contention, load) * emulation, 1.0, kMostSlowness);
        std::printf("patience: slowness %.1f (a busy loop got %.0f%% of the wall clock, load %.1f per core%s)\n",
                    measured, 100.0 / contention, load, UnderQemu() ? ", under qemu" : "");
        return measured;
    }();
    return factor;
}

// For example, 20000 ms at slowness 2.5 gives 50000 ms.
int Scaled(int quietMs) { return static_cast<int>(std::lround(quietMs * Slowness())); }

Sample SampleProcesses(pid_t id, bool wholeGroup) {
    uint64_t    ticks = 0, bytes = 0;
    int         processes = 0;
    std::string states;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            // Skips names not starting with 1 to 9, such as "self", so only process directories
            // are read.
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            const std::string base = std::string("/proc/") + entry->d_name;
            const std::string stat = ReadProcFile(base + "/stat");
            // Fields after the command's closing parenthesis: state, ppid, pgrp, ... utime is the 12th.
            const size_t close = stat.rfind(')');
            // A process that ended before its stat was read yields "", which has no ')', and is
            // skipped.
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string        state, field;
            long               ppid = 0, pgrp = 0;
            fields >> state >> ppid >> pgrp;
            if (wholeGroup ? pgrp != id : std::atol(entry->d_name) != id) continue;
            // Skips session, tty_nr, tpgid, flags and the four fault counts, landing on utime and
            // stime, both in clock ticks.
            for (int skip = 0; skip < 8; ++skip) fields >> field;
            uint64_t user = 0, system = 0;
            fields >> user >> system;
            ticks += user + system;
            ++processes;
            bytes += BytesReadBy(std::atoi(entry->d_name));
            std::istringstream wchan(ReadProcFile(base + "/wchan"));
            std::string        where;
            wchan >> where;
            const std::string name = stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
            // A wchan of "0" or an empty one means nowhere to report. Each entry reads as name,
            // state letter and, where known, " in " plus the kernel function.
            states += (states.empty() ? "" : ", ") + name + " " + state + (where.empty() || where == "0" ? "" : " in " + where);
        }
        closedir(proc);
    }
    Sample sample;
    sample.counters = {ticks, bytes};
    // Ticks become seconds through _SC_CLK_TCK: for example, 250 ticks at 100 per second read "2.5
    // s".
    sample.text     = std::to_string(processes) + " processes, CPU " +
                  Seconds(static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK))) + ", read " +
                  std::to_string(bytes) + " bytes" + (states.empty() ? "" : " (" + states + ")");
    return sample;
}

Sample SampleReading(pid_t group) {
    Sample sample = SampleProcesses(group, true);
    // Drops the CPU-tick counter, leaving bytes read as the only progress, while `text` still
    // reports CPU.
    sample.counters.erase(sample.counters.begin());
    return sample;
}

bool Await(const std::string& what, const std::function<bool()>& done, const std::function<Sample()>& progress,
           std::string* story, Limits limits) {
    const auto start     = Clock::now();
    const auto stall     = std::chrono::milliseconds(Scaled(limits.stallMs));
    const auto ceiling   = std::chrono::milliseconds(Scaled(limits.ceilingMs));
    // The first sample is the baseline, so the first poll already compares against something.
    Sample     last      = progress ? progress() : Sample{};
    auto       lastMoved = start;
    for (;;) {
        if (done()) {
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            // Only phases that succeed can become the slowest one printed at exit.
            if (took > g_slowest.seconds) g_slowest = {what, took};
            return true;
        }
        const auto now = Clock::now();
        if (progress) {
            Sample seen = progress();
            // Any change in any counter, or in their number, restarts the stall clock.
            if (seen.counters != last.counters) lastMoved = now;
            last = std::move(seen);
        }
        // With no `progress`, stalling never happens and only the ceiling ends the wait. For
        // example, the default limits at slowness 2 give a 40 s stall and a 180 s ceiling.
        const bool stalled = progress && now - lastMoved >= stall;
        if (stalled || now - start >= ceiling) {
            if (story) {
                const double waited = std::chrono::duration<double>(now - start).count();
                *story = "gave up waiting for " + what + " after " + Seconds(waited) +
                         (stalled ? ", " + Seconds(std::chrono::duration<double>(now - lastMoved).count()) +
                                        " of them with no progress"
                                  : " (the ceiling), progress going on") +
                         " (slowness " + OneDecimal(Slowness()) +
                         "); last seen: " + (last.text.empty() ? "nothing" : last.text);
            }
            return false;
        }
        // `done` is checked before the limits on each 100 ms round, so a phase that finishes right
        // at its deadline still counts as done.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace patience
