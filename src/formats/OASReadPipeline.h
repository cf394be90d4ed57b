// The several-thread read of a plain OASIS file. The records of a CBLOCK are
// read by a worker beside the main run: a scout thread walks the file's
// records from a CBLOCK the main run has reached (CELL, name-free property
// records, PAD, XY modes and further CBLOCKs; anything else stops it until the
// main run reaches the next CBLOCK), each CBLOCK it passes goes to a worker,
// which inflates it and reads its records into finished elements with the
// modal state the block starts with as far as it is known (after a CELL: all
// of it). A block that uses modal state it does not know, names the main run
// holds, or anything that fails is dropped and read by the main run itself;
// the main run takes the others in file order and files their elements as a
// single-threaded read does, so the library, its order, its names and the
// first error in file order are those of a single-threaded read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/OrderedParts.h"
#include "layoutdb/GDSStructure.h"

class CGDSElement;
class CGzipRing;
struct OASChunkState;

// One filing of a prepared block, in file order: an element or a CELL.
// Sixteen bytes: a block holds one per element while it waits to be filed.
// What fewer items need is in the block's extras and copy lists, taken in
// item order by the items that have them.
struct OASChunkItem {
  enum Flag : uint8_t {
    kCell = 1,     // a CELL record (its name in the next extra)
    kLayered = 2,  // filed under (layer, datatype); else a reference
    kExtra = 4,    // takes the next extra
    kCopies = 8,   // takes the next folded copies
    // A boundary the worker filed into its ring of recent boundaries, or
    // folded into one of them (kFolded: takes the next fold); see OASChunkFold.
    kDecided = 16,
    kFolded = 32,
    kAmbiguous = 64,  // it folds into more than one of them
  };
  enum Name : uint8_t { kNoName, kRefByString, kRefByNumber, kTextByNumber };
  CGDSElement* elem = nullptr;  // owned until taken
  uint16_t layer = 0;
  uint16_t datatype = 0;
  uint16_t entryUse = 0;  // modal variables taken from the main run's state
  uint8_t flags = 0;
  uint8_t record : 6;  // type of the record that made it
  uint8_t name : 2;    // placements and texts: the name the main run sets
  OASChunkItem() : record(0), name(kNoName) {}
};
static_assert(sizeof(OASChunkItem) == 16, "a block's items stay small");

// What the elements of one stretch of a block between CELL records cost
// the read's memory budget, and their smallest non-zero steps between points
// (the first stretch starts with the block, each CELL starts the next).
struct OASChunkRun {
  uint64_t spendBytes = 0;
  uint64_t spendElements = 0;
  int32_t minStepX = INT32_MAX;
  int32_t minStepY = INT32_MAX;
  uint32_t copyItems = 0;  // elements with folded copies
};

// A boundary's fold as the worker found it: into base, moved by (dx, dy).
// The worker keeps the boundaries of the block as filing keeps the recent
// ones (from the block's start, and from each CELL in it): the main run
// takes the decision once the last boundaries it filed are the block's.
struct OASChunkFold {
  CGDSElement* base;
  int32_t dx, dy;
};

// What fewer items need: names, and what a path left to the main run.
struct OASChunkExtra {
  uint64_t number = 0;  // a name's reference number
  uint32_t text = 0;    // offset of a string in the block's texts
  int32_t startExt = 0;  // a path's extensions as the worker knew them (one end unknown)
  int32_t endExt = 0;
  bool cellByNumber = false;
};

// Storage for a block's items: large arrays in mappings of their own, given
// back to the system when freed (a freed array would otherwise stay in the
// worker thread's part of the general heap for the rest of the read).
void* AllocateChunkStorage(size_t bytes);
void ReleaseChunkStorage(void* p, size_t bytes);

template <class T>
struct ChunkAllocator {
  using value_type = T;
  ChunkAllocator() = default;
  template <class U>
  ChunkAllocator(const ChunkAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateChunkStorage(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { ReleaseChunkStorage(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const ChunkAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const ChunkAllocator<U>&) const {
    return false;
  }
};
using OASChunkItems = std::vector<OASChunkItem, ChunkAllocator<OASChunkItem>>;

// One CBLOCK: where its data lie, what the scout knew of the state it
// starts with, and what a worker made of it.
struct OASChunk {
  uint64_t dataStart = 0;  // file offset of its compressed bytes
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  bool freshCell = false;  // a CELL record stands right before it: modal state reset
  int xyMode = 1;          // the XY mode assumed while the block has not set one

  int fd = -1;  // the file, read with pread by the worker
  // Without a file (a gzip file's inflated data): the compressed bytes,
  // copied out by the scout.
  std::vector<unsigned char> bytes;

  // The worker's result.
  bool ready = false;
  bool ok = false;
  OASChunkItems items;
  std::vector<OASChunkExtra> extras;
  std::vector<OASChunkFold> folds;  // of the items with kFolded, in item order
  // The folded copies of the items that have them, in item order: each list
  // becomes its element's repetition record as it is.
  std::vector<RepOffsetList> copyLists;
  std::vector<RepExtent> copyExtents;  // of each list, worked out as it was filled
  std::vector<OASChunkRun> runs;
  std::vector<char> texts;
  std::unique_ptr<OASChunkState> state;  // modal state and budget, read by the reader

  OASChunk();
  ~OASChunk();
  // Releases the elements nobody took.
  void Release();
};

class COASReadPipeline {
 public:
  using Prepare = std::function<void(unsigned worker, OASChunk& chunk)>;

  // Reads ahead of the main run with `workers` workers calling prepare, once
  // Open has opened the file (a plain OASIS file; false when it cannot), or
  // once OpenRing has been given a gzip file's inflated data (the ring,
  // the caller's, outlives this).
  COASReadPipeline(unsigned workers, Prepare prepare);
  ~COASReadPipeline();
  COASReadPipeline(const COASReadPipeline&) = delete;
  COASReadPipeline& operator=(const COASReadPipeline&) = delete;
  bool Open(const char* path);
  void OpenRing(CGzipRing& ring);

  // The block whose compressed data start at file offset dataStart, when a
  // worker prepared it (the caller owns it then); null when the main run
  // reads it itself. Blocks before it are dropped.
  std::shared_ptr<OASChunk> Take(uint64_t dataStart);
  // Lets the scout walk on from file offset `next` (right after a block the
  // main run read) with XY mode xyMode; blocks not taken yet are dropped.
  void Explore(uint64_t next, int xyMode);

  // The main run waits for a worker to read each block the scout found
  // instead of reading one no worker has started itself (for tests: which
  // blocks the workers read no longer depends on the machine's load).
  void SetWaitForWorkers(bool wait) { m_waitForWorkers = wait; }

  // Gives back a block the main run has filed: its item storage is used
  // again for later blocks (warm pages rather than fresh ones).
  void Recycle(std::shared_ptr<OASChunk> chunk);

  // The uncompressed bytes of the blocks found ahead of the main run and not
  // taken yet: the scout walks on while they are fewer than this (at least
  // one block is always ahead). What a block holds while it waits grows with
  // them.
  void SetReadAheadBytes(uint64_t bytes) { m_parts.SetMaxWeight(bytes); }
  static constexpr uint64_t kDefaultReadAheadBytes = uint64_t(3) << 20;

  // Blocks the workers prepared and the main run took (for tests and figures).
  uint64_t TakenBlocks() const { return m_taken; }

 private:
  // Where the scout walks on from, and the state it knows there.
  struct ScoutAt {
    uint64_t pos = 0;
    int xyMode = 1;
    bool freshCell = false;
  };
  using Parts = COrderedParts<OASChunk, ScoutAt>;

  MadePart Scout(ScoutAt& at, OASChunk& chunk);
  // Walks the records from at and fills chunk with the next block; false
  // when the walk stops.
  bool WalkToNextBlock(ScoutAt& at, OASChunk& chunk);

  int m_fd = -1;
  uint64_t m_fileSize = 0;
  CGzipRing* m_ring = nullptr;
  bool m_waitForWorkers = false;
  uint64_t m_taken = 0;
  Parts m_parts;  // last: its threads end first
};
