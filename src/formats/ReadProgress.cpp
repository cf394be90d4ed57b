/*
 * Paces the read's progress reports by byte position, and sizes the read's threads and memory from
 * what the system allows. Open fixes the step, Report shows a percentage and moves the threshold
 * on, and UpdateNextPosition turns each threshold into the first byte position that reaches it.
 * The other functions read /proc, sysconf, the cgroup v2 cpu.max files and the free address space
 * to give defaults: a memory budget, a thread count that fits the address space, and a count of
 * usable processors.
 */
#include "formats/ReadProgress.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/Host.h"
#include "layoutdb/OsVirtualMemory.h"
#include "layoutdb/PrivateHeap.h"

double CReadProgress::StepFor(uint64_t fileSize) {
  if (fileSize == 0) return 0.01;
  double s = 128000.0 / static_cast<double>(fileSize);
  // A step is one percent or 128000 bytes, whichever is smaller: a 256000000-byte file gets
  // 0.0005.
  return s < 0.01 ? s : 0.01;
}

void CReadProgress::Open(const std::string& title, const std::string& message, uint64_t fileSize) {
  m_size = fileSize;
  m_step = StepFor(fileSize);
  m_threshold = 0.0;
  UpdateNextPosition();
  Host().OpenProgress(title, message, 100, kProgressStyle);
}

double CReadProgress::Fraction(uint64_t position) const {
  if (m_size == 0) return 1.0;
  double f = static_cast<double>(position) / static_cast<double>(m_size);
  // With m_capAtOne, a position past the recorded size still reads as 100%.
  return m_capAtOne && f > 1.0 ? 1.0 : f;
}

// Due() compares byte positions only; the fraction is computed when a step is
// reached. Rounding can make Due() one byte early, never late.
void CReadProgress::UpdateNextPosition() {
  if (m_size == 0 || m_threshold <= 0.0) {
    m_nextPosition = 0;
    return;
  }
  double pos = m_threshold * static_cast<double>(m_size);
  // A capped fraction never exceeds 1, and values near 2^64 can't be cast to uint64_t.
  if ((m_capAtOne && m_threshold > 1.0) || pos >= 1.8e19) {  // never reached
    m_nextPosition = UINT64_MAX;
    return;
  }
  uint64_t p = static_cast<uint64_t>(pos);
  while (p > 0 && Fraction(p - 1) >= m_threshold) --p;
  while (Fraction(p) < m_threshold) ++p;
  m_nextPosition = p;
}

bool CReadProgress::Report(uint64_t position, const char* statusFormat) {
  double f = Fraction(position);
  // The threshold moves one step per call however far the position moved, so after a jump the next
  // position can already lie behind the read.
  m_threshold += m_step;
  UpdateNextPosition();
  char text[64];
  std::snprintf(text, sizeof text, statusFormat, f * 100.0);
  IHost& host = Host();
  host.SetStatusLine(text, 0);
  return host.UpdateProgress(static_cast<int>(f * 100.0)) || host.QueryResume();
}

uint64_t DefaultReadMemoryBudget() {
  uint64_t available = 0;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) break;
    std::fclose(f);
    available = static_cast<uint64_t>(kb) * 1024;
  }
  if (available == 0) {
    long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) available = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
  }
  long long space = osvm::AvailableAddressSpace();
  if (space >= 0 && (available == 0 || static_cast<uint64_t>(space) < available)) available = static_cast<uint64_t>(space);
  constexpr uint64_t kFloor = uint64_t(64) << 20;
  // Half of the smaller of free memory and free address space, at least 64 MiB: 8 GiB free gives 4
  // GiB, 100 MiB free gives 64 MiB.
  return std::max(available / 2, kFloor);
}

bool AddressSpaceRunningLow() {
  constexpr long long kLowAddressSpace = 49152000;
  const long long avail = osvm::AvailableAddressSpace();
  // A negative answer means unknown and never counts as low.
  return avail >= 0 && avail < kLowAddressSpace;
}

// Each read thread costs its stack and two private heap segments.
uint64_t ReadThreadBytes() { return osvm::ThreadStackBytes() + 2 * uint64_t(privheap::kSegmentBytes); }

unsigned ReadThreadsForSpace(unsigned threads, uint64_t extraBytes, long long space, uint64_t perThread) {
  if (space < 0 || threads < 2) return threads;
  const uint64_t share = static_cast<uint64_t>(space) / 4;
  if (extraBytes >= share) return 1;
  const uint64_t fit = perThread ? (share - extraBytes) / perThread : threads;
  // A quarter of the space, less extraBytes, is shared out per thread: 4 GiB of space, 256 MiB
  // extra and 64 MiB per thread fit 12; room for fewer than 2 gives one thread.
  return fit < 2 ? 1u : static_cast<unsigned>(std::min<uint64_t>(fit, threads));
}

unsigned ReadThreadsWithinAddressSpace(unsigned threads, uint64_t extraBytes) {
  if (threads < 2) return threads;
  const long long space = osvm::AvailableAddressSpace();
  if (space < 0) return threads;
  // The arenas are bounded only when a limit is known and several threads are asked for.
  osvm::BoundAllocatorArenas();
  return ReadThreadsForSpace(threads, extraBytes, space, ReadThreadBytes());
}

unsigned CpusOfCpuMax(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return 0;  // "max" or anything unreadable: no limit
  const unsigned long long quota = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  unsigned long long period = 100000;  // what the kernel takes when the period is left out
  const char* rest = end;
  while (*rest == ' ' || *rest == '\t') ++rest;
  if (*rest >= '0' && *rest <= '9') {
    period = std::strtoull(rest, &end, 10);
    if (period == 0) return 0;
  }
  if (quota == 0) return 1;
  // Quota over period, rounded up: "150000 100000" gives 2, and "50000" gives 1 with the default
  // period.
  const unsigned long long cpus = quota / period + (quota % period != 0);
  return cpus > 4096 ? 4096u : static_cast<unsigned>(cpus);
}

namespace {

// The smallest cpu.max limit on the way from this process's cgroup (v2) up
// to the root; 0 without one.
unsigned CgroupCpuLimit() {
  std::string path;
  if (FILE* f = std::fopen("/proc/self/cgroup", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
      // Only the cgroup v2 line, "0::/path", is used.
      if (line[0] != '0' || line[1] != ':' || line[2] != ':') continue;
      path = line + 3;
      while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
      break;
    }
    std::fclose(f);
  }
  if (path.empty() || path[0] != '/') return 0;
  unsigned limit = 0;
  for (;;) {
    const std::string file = "/sys/fs/cgroup" + (path == "/" ? std::string() : path) + "/cpu.max";
    if (FILE* f = std::fopen(file.c_str(), "r")) {
      char text[128];
      if (std::fgets(text, sizeof text, f)) {
        const unsigned cpus = CpusOfCpuMax(text);
        if (cpus && (limit == 0 || cpus < limit)) limit = cpus;
      }
      std::fclose(f);
    }
    if (path == "/") break;
    const size_t slash = path.rfind('/');
    // One level up each turn: /a/b, then /a, then the root, whose file is /sys/fs/cgroup/cpu.max.
    path.resize(slash == 0 ? 1 : slash);
  }
  return limit;
}

}  // namespace

unsigned UsableCpus() {
  unsigned n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this thread may run on; hardware_concurrency is used only when the
  // affinity gives none.
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  const unsigned limit = CgroupCpuLimit();
  if (limit && limit < n) n = limit;
  return std::max(n, 1u);
}

unsigned DefaultReadThreads() {
  // With one worker the main run mostly waits for the part that worker is
  // building; a few workers keep parts ready ahead of it even on two
  // processors.
  const unsigned cpus = UsableCpus();
  return cpus <= 1 ? 1u : std::clamp(cpus, kMinSharedReadThreads, kMaxDefaultReadThreads);
}

// Unlike DefaultReadThreads, this sets no floor beyond the one UsableCpus already guarantees.
unsigned DefaultGdsReadThreads() { return std::min(UsableCpus(), kMaxDefaultReadThreads); }
