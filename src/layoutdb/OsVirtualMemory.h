// Thin layer over the operating system's virtual memory, used by the private
// heap: page size, allocation granularity, mapping and releasing whole ranges.
#pragma once
#include <cstddef>

namespace osvm {

// Page size and allocation granularity of the system (both powers of two).
size_t PageSize();
size_t AllocationGranularity();

// Maps size bytes of zero-filled, read-write memory at a granularity-aligned
// address, or returns null. topDown is a placement hint for large mappings.
void* ReserveCommit(size_t size, bool topDown);
// The same at an address that is a multiple of alignment (a power of two of at
// least a page; size a whole number of pages), or null.
void* ReserveCommitAligned(size_t size, size_t alignment);

// Gives a whole range obtained from ReserveCommit back. Returns false when the
// system refused; the memory then stays with the process.
bool Release(void* base, size_t size);

// Makes a range from ReserveCommitAligned(oldSize, alignment) newSize bytes
// long (newSize > oldSize, whole pages) at an address that is a multiple of
// alignment: the pages already there move with their contents rather than
// being copied, the new ones read as zero. Returns the new base, or null
// when the system refused (the old range is then unchanged).
void* GrowAligned(void* base, size_t oldSize, size_t newSize, size_t alignment);

// Tells the system the contents of these whole pages are no longer needed: the
// pages stay mapped and read as zero when touched again.
void Discard(void* base, size_t size);

// Asks for large pages under the whole large pages inside [base, base +
// size), memory about to be filled front to back. Only advice: nothing
// changes when it is not taken (or the range is not ordinary memory).
void AdviseLargePages(void* base, size_t size);

// Address space the process may still map: the address-space limit less what is
// mapped now. Returns -1 when no limit is set.
long long AvailableAddressSpace();

// Address space the stack of a thread started now reserves (with its guard
// page).
size_t ThreadStackBytes();

// Under an address-space limit: the general heap (malloc) keeps one arena for
// every thread rather than giving threads arenas of their own, each of which
// reserves 64 MiB of address space (128 MiB while it is placed). Does nothing
// without a limit; process-wide and for the rest of the process (the C
// library takes the bound when it would first make an arena past it).
void BoundAllocatorArenas();

}  // namespace osvm
