// The layout model's private heap: many small records (structures, hierarchy
// nodes, elements, coordinate bytes) live here, apart from the general heap.
//
// Contract:
//  - every block is aligned to 8 bytes and carries one 8-byte size word;
//  - requests are padded to (n + 15) rounded down to a multiple of 8, at least
//    16 bytes (the record sizes of the layout model make 16- and 24-byte
//    chunks common); PrivateHeapAlloc(0) gives a distinct, usable block;
//  - a padded request of 256 KiB or more gets a mapping of its own, returned to
//    the system as soon as it is freed;
//  - null when the system refuses memory or n >= 2^64 - 128;
//  - PrivateHeapCalloc checks count * size for overflow when either exceeds
//    0xFFFF and returns zeroed memory;
//  - freeing a pointer that is not a live block of this heap aborts the process;
//  - segments left without a block in use go back to the system when
//    privheap::ReleaseFreeSegments runs (the library runs it when released).
// All three operations may be called from several threads at once.
#pragma once
#include <cstddef>
#include <new>

void* PrivateHeapAlloc(size_t n);
void* PrivateHeapCalloc(size_t count, size_t size);
void PrivateHeapFree(void* p);
// The bytes a live block of this heap can hold (at least what was asked);
// all of them may be used from then on.
size_t PrivateHeapUsableSize(const void* p);

// Plain records and byte blocks of the layout model in the private heap
// (std::bad_alloc when it has no memory); released with HeapDelete and
// PrivateHeapFree.
template <class T>
T* HeapNew(const T& value) {
  void* p = PrivateHeapAlloc(sizeof(T));
  if (!p) throw std::bad_alloc();
  return new (p) T(value);
}
template <class T>
void HeapDelete(T* p) {
  if (!p) return;
  p->~T();
  PrivateHeapFree(p);
}
// n zeroed bytes.
inline unsigned char* HeapBytes(size_t n) {
  void* p = PrivateHeapCalloc(n, 1);
  if (!p) throw std::bad_alloc();
  return static_cast<unsigned char*>(p);
}

namespace privheap {
// Settings that show outside the heap.
constexpr size_t kAlignment = 8;
constexpr size_t kDirectMapThreshold = 262144;
constexpr size_t kTrimThreshold = 2097152;
// The segments the small blocks are cut from: each arena fills one at a time
// (a thread has an arena of its own while there are arenas to spare), and
// placing one on its alignment maps twice its size for a moment.
constexpr size_t kSegmentBytes = size_t(8) << 20;

// Bytes currently held from the system (segments and direct mappings).
size_t Footprint();
// Number of live direct mappings (for tests and diagnostics).
size_t DirectMappingCount();
// Gives back what the calling thread keeps for its next small blocks: the
// rest of its run returns to its arena, and the pages past the arena's last
// block in use, up to the next 2 MiB (a huge page there is split), go back to
// the system. Done for every thread that ends (a reader's workers: about 1 MiB
// each kept by the library otherwise); its next blocks come as before.
void TrimThreadRest();
// Gives every heap segment that holds no block in use back to the system;
// returns the bytes given back. Takes each arena's lock in turn, so it may run
// while other threads allocate and free.
size_t ReleaseFreeSegments();
}  // namespace privheap
