// Size-class heap with one 8-byte header per block (size, flags, arena).
//
// Blocks up to 256 bytes come from exact bins spaced 8 bytes apart; larger
// blocks below the direct-map threshold come from geometric classes (four per
// power of two) so that a freed chunk is reused in constant time. New chunks
// are cut from the top of the current segment; a segment's leftover tail is
// filed into the bins. Large requests are mapped directly and unmapped on free.
// Freed chunks of 64 KiB and more give their whole interior pages back to the
// system at once; untouched segment space costs no memory.
//
// Segments start at multiples of their size, so a chunk finds its segment by
// masking its address. Each segment counts the bytes of its chunks in use;
// privheap::ReleaseFreeSegments takes the free chunks of segments whose count
// fell to zero out of the bins and gives those segments back to the system
// (the library runs it when it is released).
//
// The heap is split into arenas, each with its own spin lock, bins and
// segments. A thread takes its chunks from the arena it was given on its first
// call (threads are spread over the arenas), so the GUI thread and drawing
// threads rarely meet at a lock; a chunk records its arena in its header and
// goes back there when freed, whichever thread frees it.
//
// Small chunks are cut without a lock from a run of the arena's current
// segment that the thread took for itself (kRunBytes, counted in use as a
// whole): a reader making millions of records takes the lock once per run,
// not once per record. A thread takes a new run only when the arena's bins
// hold no freed chunk of the class asked for, so freed chunks are used again
// first. What is left of a run goes back into the bins when the thread ends
// or calls privheap::ReleaseFreeSegments. Which of the first 64 bins hold
// chunks is also kept in a word a thread reads without the lock: a stale
// reading only delays the reuse of a chunk.
#include "layoutdb/PrivateHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "layoutdb/OsVirtualMemory.h"

// g++ tells AddressSanitizer by a macro, clang by a feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(HEAP_ASAN)
#define HEAP_ASAN 1
#endif

#if defined(HEAP_ASAN)
#include <sanitizer/asan_interface.h>
#define HEAP_NO_ASAN __attribute__((no_sanitize_address))
#define HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define HEAP_NO_ASAN
#define HEAP_POISON(p, n) ((void)(p), (void)(n))
#define HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kHeader = 8;
constexpr size_t kMinChunk = 16;
constexpr size_t kSmallLimit = 256;      // largest chunk of the exact bins
constexpr size_t kDiscardMin = 65536;    // freed chunks this big return their pages
constexpr size_t kSegmentSize = privheap::kSegmentBytes;  // also the segments' alignment
constexpr size_t kSegmentHead = 64;        // the segment's record, before its first chunk
constexpr size_t kRunBytes = 64 * 1024;    // a thread's run of its arena's segment
constexpr size_t kRunChunkLimit = 1024;    // larger chunks never come from a run
constexpr uint64_t kInUse = 1;
constexpr uint64_t kMapped = 2;
constexpr uint64_t kFlags = 7;
constexpr int kArenaShift = 32;  // arena index in the header's upper half
constexpr int kArenas = 16;
constexpr uint64_t kSizeMask = (uint64_t(1) << kArenaShift) - 1 - kFlags;

constexpr int kSmallClasses = static_cast<int>(kSmallLimit / 8) + 1;  // 0..32 by size/8
constexpr int kMediumClasses = 10 * 4;                                // 2^8 .. 2^18
constexpr int kClasses = kSmallClasses + kMediumClasses;

inline int Log2Floor(size_t v) { return 63 - __builtin_clzll(static_cast<unsigned long long>(v)); }

// Class of a padded chunk size s (32 <= s < direct-map threshold) and the
// chunk size of that class.
inline int ClassOf(size_t s, size_t* classSize) {
  if (s <= kSmallLimit) {
    *classSize = s;
    return static_cast<int>(s / 8);
  }
  int b = Log2Floor(s - 1);
  size_t step = size_t(1) << (b - 2);
  size_t k = (s - 1 - (size_t(1) << b)) / step + 1;
  *classSize = (size_t(1) << b) + k * step;
  return kSmallClasses + (b - 8) * 4 + static_cast<int>(k - 1);
}

// Largest class whose chunk fits in rem bytes (rem >= 32, a multiple of 8).
inline int LargestClassWithin(size_t rem, size_t* classSize) {
  if (rem <= kSmallLimit) {
    *classSize = rem;
    return static_cast<int>(rem / 8);
  }
  int b = Log2Floor(rem);
  size_t step = size_t(1) << (b - 2);
  if (b > 17) {  // beyond the largest class
    *classSize = size_t(1) << 18;
    return kClasses - 1;
  }
  size_t k = (rem - (size_t(1) << b)) / step;  // 0..3
  if (k == 0) {
    // The power of two itself ends the previous octave.
    if (b == 8) { *classSize = 256; return 32; }
    *classSize = size_t(1) << b;
    return kSmallClasses + (b - 9) * 4 + 3;
  }
  *classSize = (size_t(1) << b) + k * step;
  return kSmallClasses + (b - 8) * 4 + static_cast<int>(k - 1);
}

class SpinLock {
 public:
  void lock() {
    for (int spins = 0; m_flag.exchange(true, std::memory_order_acquire); ++spins) {
      while (m_flag.load(std::memory_order_relaxed)) {
        if (++spins > 64) {
          std::this_thread::yield();
          spins = 0;
        } else {
          __builtin_ia32_pause();
        }
      }
    }
  }
  void unlock() { m_flag.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_flag{false};
};

// The record at the start of each segment, kept under its arena's lock.
struct Segment {
  uint64_t live;  // bytes of the segment's chunks in use
  Segment* prev;
  Segment* next;
};
static_assert(sizeof(Segment) <= kSegmentHead, "segment record");

// Arenas start on cache lines of their own: one thread's allocations do not
// disturb the next arena's lock.
struct alignas(64) Arena {
  SpinLock lock;
  char* bins[kClasses] = {};
  std::atomic<uint64_t> filled{0};  // bit c: bins[c] holds a chunk (c < 64); written under the lock
  char* top = nullptr;  // next free byte of the current segment
  char* topEnd = nullptr;
  Segment* segments = nullptr;  // every segment of the arena
};

struct Heap {
  Arena arenas[kArenas];
  std::atomic<uintptr_t> lowest{UINTPTR_MAX};
  std::atomic<size_t> footprint{0};
  std::atomic<size_t> mappings{0};
  std::atomic<unsigned> nextArena{0};
  std::atomic<bool> ready{false};
  std::mutex setup;
};

Heap g_heap;

// A thread's arena and its run of that arena's current segment. Plain data
// (no constructor or destructor, so no guard on each use); RunKeeper gives
// the run back when the thread ends, after which the thread takes its chunks
// under the lock only.
struct ThreadRun {
  char* top;
  char* end;
  int arena;  // index + 1; 0 until the thread's first call
  bool ended;
};
thread_local ThreadRun t_run;

void EndThread();
struct RunKeeper {
  ~RunKeeper() { EndThread(); }
};
thread_local RunKeeper t_keeper;

inline int ThreadArena() {
  if (t_run.arena == 0) {
    t_run.arena = static_cast<int>(g_heap.nextArena.fetch_add(1, std::memory_order_relaxed) % kArenas) + 1;
    (void)&t_keeper;  // registers the thread's exit
  }
  return t_run.arena - 1;
}

inline uint64_t& HeaderOf(char* chunk) { return *reinterpret_cast<uint64_t*>(chunk); }
inline Segment* SegmentOf(const char* chunk) {
  return reinterpret_cast<Segment*>(reinterpret_cast<uintptr_t>(chunk) & ~(uintptr_t(kSegmentSize) - 1));
}
inline char*& LinkOf(char* chunk) { return *reinterpret_cast<char**>(chunk + kHeader); }

[[noreturn]] void Corrupt() { std::abort(); }

bool IsPowerOfTwo(size_t v) { return v && !(v & (v - 1)); }

void SetUp() {
  std::lock_guard<std::mutex> guard(g_heap.setup);
  if (g_heap.ready.load(std::memory_order_acquire)) return;
  if (!IsPowerOfTwo(osvm::PageSize()) || !IsPowerOfTwo(osvm::AllocationGranularity())) std::abort();
  g_heap.ready.store(true, std::memory_order_release);
}

inline size_t RoundUp(size_t v, size_t unit) { return (v + unit - 1) & ~(unit - 1); }

inline uintptr_t Lowest() { return g_heap.lowest.load(std::memory_order_relaxed); }

void NoteLowest(void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t cur = Lowest();
  while (a < cur && !g_heap.lowest.compare_exchange_weak(cur, a, std::memory_order_relaxed)) {
  }
}

inline uint64_t ClassBit(int cls) { return cls < 64 ? uint64_t(1) << cls : 0; }

// Sets or clears the bin's bit in the arena's filled word (under the lock).
inline void MarkBin(Arena& ar, int cls, bool filled) {
  uint64_t was = ar.filled.load(std::memory_order_relaxed);
  uint64_t now = filled ? was | ClassBit(cls) : was & ~ClassBit(cls);
  if (now != was) ar.filled.store(now, std::memory_order_relaxed);
}

HEAP_NO_ASAN void PushFree(Arena& ar, int arena, int cls, char* chunk, size_t size) {
  HeaderOf(chunk) = static_cast<uint64_t>(size) | (static_cast<uint64_t>(arena) << kArenaShift);  // not in use
  if (!ar.bins[cls]) MarkBin(ar, cls, true);
  LinkOf(chunk) = ar.bins[cls];
  ar.bins[cls] = chunk;
}

// Files the free stretch [top, end) into the arena's bins, largest chunks
// first; a tail below the smallest chunk is left out.
HEAP_NO_ASAN void FileStretch(Arena& ar, int arena, char* top, char* end) {
  size_t rem = static_cast<size_t>(end - top);
  while (rem >= kMinChunk) {
    size_t cs;
    int cls = LargestClassWithin(rem, &cs);
    PushFree(ar, arena, cls, top, cs);
    top += cs;
    rem -= cs;
  }
}

// Files the rest of the arena's current segment into its bins.
HEAP_NO_ASAN void RetireTop(Arena& ar, int arena) {
  FileStretch(ar, arena, ar.top, ar.topEnd);
  ar.top = ar.topEnd = nullptr;
}

HEAP_NO_ASAN bool NewSegment(Arena& ar, int arena) {
  static_assert((kSegmentSize & (kSegmentSize - 1)) == 0, "segments are aligned to their size");
  char* seg = static_cast<char*>(osvm::ReserveCommitAligned(kSegmentSize, kSegmentSize));
  if (!seg) return false;
  HEAP_POISON(seg, kSegmentSize);
  RetireTop(ar, arena);
  NoteLowest(seg);
  g_heap.footprint += kSegmentSize;
  auto* record = reinterpret_cast<Segment*>(seg);
  *record = Segment{0, nullptr, ar.segments};
  if (ar.segments) ar.segments->prev = record;
  ar.segments = record;
  ar.top = seg + kSegmentHead;
  ar.topEnd = seg + kSegmentSize;
  return true;
}

// Takes a chunk of class cls (size cs) under the arena's lock; null when the
// system refuses memory.
HEAP_NO_ASAN char* TakeChunk(Arena& ar, int arena, int cls, size_t cs) {
  if (char* chunk = ar.bins[cls]) {
    char* next = LinkOf(chunk);
    if (next && reinterpret_cast<uintptr_t>(next) < Lowest()) Corrupt();
    ar.bins[cls] = next;
    if (!next) MarkBin(ar, cls, false);
    SegmentOf(chunk)->live += cs;
    return chunk;
  }
  if (static_cast<size_t>(ar.topEnd - ar.top) < cs && !NewSegment(ar, arena)) return nullptr;
  char* chunk = ar.top;
  ar.top += cs;
  SegmentOf(chunk)->live += cs;
  return chunk;
}

// Gives the thread a new run for a chunk of cs bytes (what was left of its old
// run goes into the bins), under the arena's lock; false when the system
// refuses memory.
HEAP_NO_ASAN bool TakeRun(Arena& ar, int arena, size_t cs) {
  if (static_cast<size_t>(ar.topEnd - ar.top) < cs && !NewSegment(ar, arena)) return false;
  size_t take = std::min(kRunBytes, static_cast<size_t>(ar.topEnd - ar.top));
  t_run.top = ar.top;
  t_run.end = ar.top + take;
  ar.top += take;
  SegmentOf(t_run.top)->live += take;
  return true;
}

// Files the rest of the thread's run into its arena's bins, under the lock.
HEAP_NO_ASAN void FileRun(Arena& ar, int arena) {
  size_t rem = static_cast<size_t>(t_run.end - t_run.top);
  if (rem) SegmentOf(t_run.top)->live -= rem;
  FileStretch(ar, arena, t_run.top, t_run.end);
  t_run.top = t_run.end = nullptr;
}

void GiveBackRun() {
  if (!t_run.top) return;
  int arena = t_run.arena - 1;
  Arena& ar = g_heap.arenas[arena];
  std::lock_guard<SpinLock> guard(ar.lock);
  FileRun(ar, arena);
}

// Gives the thread's run back to its arena: to the top of the current
// segment when it was the last cut from it (untouched, it can go back to the
// system), else into the bins. Under the arena's lock.
HEAP_NO_ASAN void ReturnRun(Arena& ar, int arena) {
  if (!t_run.top) return;
  if (t_run.end == ar.top && ar.top) {
    SegmentOf(t_run.top)->live -= static_cast<size_t>(t_run.end - t_run.top);
    ar.top = t_run.top;
    t_run.top = t_run.end = nullptr;
    return;
  }
  FileRun(ar, arena);
}

// Gives the pages of the arena's current segment past its top, up to the
// next huge-page boundary, back to the system (those beyond were never
// touched). Under the arena's lock.
void TrimTop(Arena& ar) {
  if (!ar.top) return;
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  const uintptr_t top = reinterpret_cast<uintptr_t>(ar.top);
  const uintptr_t from = RoundUp(top, osvm::PageSize());
  const uintptr_t to = std::min(RoundUp(top, kHugePage), reinterpret_cast<uintptr_t>(ar.topEnd));
  if (to > from) osvm::Discard(reinterpret_cast<void*>(from), to - from);
}

HEAP_NO_ASAN void* MapDirect(size_t padded) {
  size_t len = RoundUp(padded + 55, osvm::AllocationGranularity());
  if (len < padded) return nullptr;
  char* base = static_cast<char*>(osvm::ReserveCommit(len, true));
  if (!base) return nullptr;
  HeaderOf(base) = static_cast<uint64_t>(len) | kInUse | kMapped;
  NoteLowest(base);
  g_heap.footprint += len;
  ++g_heap.mappings;
  HEAP_POISON(base, kHeader);
  return base + kHeader;
}

HEAP_NO_ASAN void* Allocate(size_t n) {
  if (n >= SIZE_MAX - 127) return nullptr;
  size_t padded = (n + 15) & ~size_t(7);
  if (padded < kMinChunk) padded = kMinChunk;
  if (!g_heap.ready.load(std::memory_order_acquire)) SetUp();
  void* user;
  if (padded >= privheap::kDirectMapThreshold) {
    user = MapDirect(padded);
    if (!user) return nullptr;
  } else {
    size_t cs;
    int cls = ClassOf(padded, &cs);
    int arena = ThreadArena();
    Arena& ar = g_heap.arenas[arena];
    char* chunk = t_run.top;
    if (static_cast<size_t>(t_run.end - chunk) >= cs && !(ar.filled.load(std::memory_order_relaxed) & ClassBit(cls))) {
      t_run.top = chunk + cs;  // the common case: no lock
    } else {
      std::lock_guard<SpinLock> guard(ar.lock);
      if (cs > kRunChunkLimit || ar.bins[cls] || t_run.ended) {
        chunk = TakeChunk(ar, arena, cls, cs);
        if (!chunk) return nullptr;
      } else {
        if (static_cast<size_t>(t_run.end - t_run.top) < cs) {
          FileRun(ar, arena);
          if (!TakeRun(ar, arena, cs)) return nullptr;
        }
        chunk = t_run.top;
        t_run.top = chunk + cs;
      }
    }
    HeaderOf(chunk) = static_cast<uint64_t>(cs) | kInUse | (static_cast<uint64_t>(arena) << kArenaShift);
    user = chunk + kHeader;
  }
  HEAP_UNPOISON(user, n);
  return user;
}

}  // namespace

void* PrivateHeapAlloc(size_t n) { return Allocate(n); }

void* PrivateHeapCalloc(size_t count, size_t size) {
  size_t total = count * size;
  if ((count > 0xFFFF || size > 0xFFFF) && __builtin_mul_overflow(count, size, &total)) return nullptr;
  void* p = Allocate(total);
  if (p) std::memset(p, 0, total);
  return p;
}

HEAP_NO_ASAN void PrivateHeapFree(void* p) {
  if (!p) return;
  char* chunk = static_cast<char*>(p) - kHeader;
  uintptr_t a = reinterpret_cast<uintptr_t>(chunk);
  if ((a & 7) != 0 || a < Lowest()) Corrupt();
  uint64_t head = HeaderOf(chunk);
  if (!(head & kInUse)) Corrupt();
  size_t size = static_cast<size_t>(head & ~kFlags);
  if (head & kMapped) {
    g_heap.footprint -= size;
    --g_heap.mappings;
    HEAP_UNPOISON(chunk, size);
    if (!osvm::Release(chunk, size)) HeaderOf(chunk) = size | kMapped;  // stays with us, marked free
    return;
  }
  int arena = static_cast<int>(head >> kArenaShift);
  size = static_cast<size_t>(head & kSizeMask);
  if (arena >= kArenas || size < kMinChunk || size > (size_t(1) << 18)) Corrupt();
  size_t cs;
  int cls = ClassOf(size, &cs);
  if (cs != size) Corrupt();
  HEAP_POISON(p, size - kHeader);
  if (size >= kDiscardMin) {
    size_t page = osvm::PageSize();
    char* from = reinterpret_cast<char*>(RoundUp(a + kHeader + sizeof(char*), page));
    char* to = reinterpret_cast<char*>((a + size) & ~(page - 1));
    if (to > from) osvm::Discard(from, static_cast<size_t>(to - from));
  }
  Arena& ar = g_heap.arenas[arena];
  std::lock_guard<SpinLock> guard(ar.lock);
  Segment* seg = SegmentOf(chunk);
  if (seg->live < size) Corrupt();
  seg->live -= size;
  PushFree(ar, arena, cls, chunk, size);
}

HEAP_NO_ASAN size_t PrivateHeapUsableSize(const void* p) {
  if (!p) return 0;
  const uint64_t head = *reinterpret_cast<const uint64_t*>(static_cast<const char*>(p) - kHeader);
  if (!(head & kInUse)) Corrupt();
  const size_t size = static_cast<size_t>((head & kMapped) ? head & ~kFlags : head & kSizeMask);
  HEAP_UNPOISON(const_cast<void*>(p), size - kHeader);  // all of it may be used from now on
  return size - kHeader;
}

namespace {

// Gives the arena's segments without a chunk in use back to the system, with
// their free chunks taken out of the bins first. Under the arena's lock.
HEAP_NO_ASAN size_t ReleaseEmptySegments(Arena& ar) {
  bool any = false, all = true;
  for (Segment* s = ar.segments; s; s = s->next) {
    any = any || s->live == 0;
    all = all && s->live == 0;
  }
  if (!any) return 0;
  // Every chunk of a wholly free arena goes: the bins are simply emptied (no
  // walk through millions of free chunks when the one big library closes).
  if (all) {
    for (char*& head : ar.bins) head = nullptr;
    ar.filled.store(0, std::memory_order_relaxed);
  }
  for (char*& head : ar.bins) {
    char** link = &head;
    while (char* chunk = *link) {
      if (SegmentOf(chunk)->live == 0)
        *link = LinkOf(chunk);
      else
        link = &LinkOf(chunk);
    }
  }
  for (int cls = 0; cls < 64 && cls < kClasses; ++cls) MarkBin(ar, cls, ar.bins[cls] != nullptr);
  if (ar.topEnd && SegmentOf(ar.topEnd - 1)->live == 0) ar.top = ar.topEnd = nullptr;
  size_t released = 0;
  for (Segment* s = ar.segments; s;) {
    Segment* next = s->next;
    if (s->live == 0) {
      (s->prev ? s->prev->next : ar.segments) = next;
      if (next) next->prev = s->prev;
      HEAP_UNPOISON(s, kSegmentSize);
      if (osvm::Release(s, kSegmentSize)) {
        released += kSegmentSize;
      } else {
        // The system kept it mapped: its pages still go, the space stays ours
        // and unused.
        osvm::Discard(s, kSegmentSize);
      }
    }
    s = next;
  }
  return released;
}

}  // namespace

namespace {
// The thread ends: its run and what lies unused past its arena's top go back.
void EndThread() {
  privheap::TrimThreadRest();
  t_run.ended = true;
}
}  // namespace

namespace privheap {
void TrimThreadRest() {
  if (t_run.arena == 0 || t_run.ended) return;
  const int arena = t_run.arena - 1;
  Arena& ar = g_heap.arenas[arena];
  std::lock_guard<SpinLock> guard(ar.lock);
  ReturnRun(ar, arena);
  TrimTop(ar);
}

size_t ReleaseFreeSegments() {
  if (!g_heap.ready.load(std::memory_order_acquire)) return 0;
  GiveBackRun();  // the calling thread's; other threads keep theirs
  size_t released = 0;
  for (Arena& ar : g_heap.arenas) {
    std::lock_guard<SpinLock> guard(ar.lock);
    released += ReleaseEmptySegments(ar);
  }
  g_heap.footprint -= released;
  return released;
}

size_t Footprint() { return g_heap.footprint.load(); }
size_t DirectMappingCount() { return g_heap.mappings.load(); }
}  // namespace privheap
