#include "layoutdb/OsVirtualMemory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace osvm {

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Linux maps at page granularity.
size_t AllocationGranularity() { return PageSize(); }

void* ReserveCommit(size_t size, bool /*topDown*/) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool Release(void* base, size_t size) { return munmap(base, size) == 0; }

void Discard(void* base, size_t size) { madvise(base, size, MADV_DONTNEED); }

long long AvailableAddressSpace() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return -1;
  // VmSize of /proc/self/status is what the process has mapped now.
  long long mappedKb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "VmSize: %lld kB", &mappedKb) == 1) break;
    }
    std::fclose(f);
  }
  long long avail = static_cast<long long>(rl.rlim_cur) - mappedKb * 1024;
  return avail < 0 ? 0 : avail;
}

}  // namespace osvm
