#include "layoutdb/OsVirtualMemory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace osvm {

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Linux maps at page granularity.
size_t AllocationGranularity() { return PageSize(); }

namespace {
constexpr size_t kHugePage = size_t(2) << 20;

void* MapAnonymous(size_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
}  // namespace

void* ReserveCommit(size_t size, bool /*topDown*/) {
  if (size < 2 * kHugePage || size % kHugePage != 0) return MapAnonymous(size);
  // Large ranges start on a huge-page boundary and ask for huge pages: the
  // heap's segments are filled front to back by millions of small records, and
  // 2 MiB pages spare the process one page fault per 4 KiB.
  return ReserveCommitAligned(size, kHugePage);
}

void* ReserveCommitAligned(size_t size, size_t alignment) {
  if (alignment < PageSize() || (alignment & (alignment - 1)) || size % PageSize() != 0) return nullptr;
  if (size > SIZE_MAX - alignment) return nullptr;
  char* raw = static_cast<char*>(MapAnonymous(size + alignment));
  if (!raw) return nullptr;
  uintptr_t a = reinterpret_cast<uintptr_t>(raw);
  char* base = reinterpret_cast<char*>((a + alignment - 1) & ~(alignment - 1));
  size_t head = static_cast<size_t>(base - raw);
  if (head) munmap(raw, head);
  size_t tail = alignment - head;
  if (tail) munmap(base + size, tail);
#ifdef MADV_HUGEPAGE
  if (size >= kHugePage && alignment >= kHugePage) madvise(base, size, MADV_HUGEPAGE);
#endif
  return base;
}

bool Release(void* base, size_t size) { return munmap(base, size) == 0; }

void* GrowAligned(void* base, size_t oldSize, size_t newSize, size_t alignment) {
  if (!base || newSize <= oldSize || newSize % PageSize() != 0) return nullptr;
  // An aligned place is taken first; the old pages then move over it.
  void* target = ReserveCommitAligned(newSize, alignment);
  if (!target) return nullptr;
  void* moved = mremap(base, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    munmap(target, newSize);
    return nullptr;
  }
#ifdef MADV_HUGEPAGE
  // The moved range keeps the old one's advice, which a small range lacked.
  if (newSize >= kHugePage && alignment >= kHugePage) madvise(moved, newSize, MADV_HUGEPAGE);
#endif
  return moved;
}

void AdviseLargePages(void* base, size_t size) {
#ifdef MADV_HUGEPAGE
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(base) + size) & ~uintptr_t(kHugePage - 1);
  if (base && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)base, (void)size;
#endif
}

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

size_t ThreadStackBytes() {
  size_t stack = size_t(8) << 20;  // the usual default
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) == 0) {
    size_t bytes = 0, guard = 0;
    if (pthread_attr_getstacksize(&attr, &bytes) == 0 && bytes) stack = bytes;
    if (pthread_attr_getguardsize(&attr, &guard) == 0) stack += guard;
    pthread_attr_destroy(&attr);
  }
  return stack;
}

void BoundAllocatorArenas() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return;
  static const bool bounded = mallopt(M_ARENA_MAX, 1) == 1;
  (void)bounded;
}

}  // namespace osvm
