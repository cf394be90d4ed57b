// The several-thread read of a GDSII file, plain or gzip. A reading thread
// takes the file (a gzip file's inflated data) in parts, cut after an ENDEL
// that an element start or ENDSTR follows (GdsPartCut), and
// workers build the elements of each part into finished element records
// beside the main run, and the main run reads the file's records in order as
// a single-threaded read does, taking each element its workers finished
// instead of building it again. Everything that is not one whole element of
// plain element records (structures, names, libraries, unknown records,
// NODE elements, elements cut by a part's end, anything that failed) the
// main run reads itself, so the library, its order, its names and the first
// error in file order are those of a single-threaded read.
//
// A cut is found by its bytes, not by walking the records from the file's
// start, so coordinates that happen to hold the same bytes can cut a part
// inside an element. Its worker then walks from a byte that starts no record:
// what it builds starts at offsets where the main run finds no record (or only
// once the walk has fallen into step with the records, from where on it builds
// what a walk from the file's start would), and the main run takes an element
// only at the offset of a record it reached itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "formats/GDSStream.h"
#include "formats/OrderedParts.h"
#include "layoutdb/GDSStructure.h"

// An element a worker finished: its records run from start to end (just past
// its ENDEL); what the records did to the library beyond the element is kept
// for the main run to do in its place.
// Its filing is worked out against the boundaries filed before it in the
// same stretch of prepared elements (fresh: the first of a stretch); the main
// run files it that way once its own recent boundaries are known to be those.
struct GdsPreparedElement {
  uint64_t start;
  uint64_t end;
  CGDSElement* elem;  // owned until taken
  uint64_t spend;     // memory budget its XY records take
  int32_t minStepX;   // smallest non-zero steps between its points (INT32_MAX: none)
  int32_t minStepY;
  int32_t name;  // offset of its SNAME text in the part's names, -1 without one
  int32_t layer;     // of its layer entry (-1: none)
  int32_t datatype;
  KnownFiling filing;
  bool fresh;
  bool ambiguous;  // more than one recent boundary it is a copy of
};

// Bytes read from the file: growing the buffer leaves the new bytes
// unwritten (the read fills them) instead of clearing them first.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using GdsPartBytes = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

// One part of the file.
struct GdsReadPart {
  uint64_t start = 0;  // file byte of data[0]
  uint64_t consumed = 0;  // bytes of the file consumed once it was read (compressed for gzip)
  GdsPartBytes data;
  bool walk = true;  // prepared by a worker (false: its bytes follow a cut found by no ENDEL)
  std::vector<GdsPreparedElement> prepared;  // in file order
  std::vector<char> names;                   // zero-terminated SNAME texts
  size_t taken = 0;                          // prepared elements the main run has passed
  bool ready = false;                        // the worker is done with it
  uint64_t End() const { return start + data.size(); }
};

// Where a part of the bytes d[0, n) ends: just after the last ENDEL whose next
// header (within the n bytes) starts an element or is an ENDSTR; 0 without one.
size_t GdsPartCut(const unsigned char* d, size_t n);

// Releases an element record that nobody took.
void ReleasePreparedElement(CGDSElement* e);

class CGDSReadPipeline : public CGDSByteSource {
 public:
  using Prepare = std::function<void(unsigned worker, GdsReadPart& part)>;

  // Reads INPUT (the caller's, kept until this is destroyed) in parts of
  // about partBytes with `workers` workers calling prepare (worker 0 to
  // workers - 1); the main run calls it as worker `workers` for a part it
  // takes from before any worker started it.
  CGDSReadPipeline(CGDSRawInput& input, unsigned workers, size_t partBytes, Prepare prepare);
  ~CGDSReadPipeline() override;

  // The element whose records start at file byte offset, finished by a worker:
  // true with *out (the caller takes its record) and *names (the part's SNAME
  // texts, valid until the next read from this source or Take); false when
  // the main run reads it itself. Elements before offset that nobody took
  // are released.
  bool Take(uint64_t offset, GdsPreparedElement* out, const char** names);
  // Takes the next prepared element of the part last taken from when it
  // starts at offset: the caller takes its record (and nulls it there); null
  // otherwise. Never waits.
  GdsPreparedElement* TakeNext(uint64_t offset) {
    GdsReadPart* part = m_takePart.get();
    if (!part || part->taken >= part->prepared.size()) return nullptr;
    GdsPreparedElement& next = part->prepared[part->taken];
    if (next.start != offset) return nullptr;
    ++part->taken;
    return &next;
  }

  // Plain input: the bytes delivered; gzip: the compressed bytes the
  // reading thread had consumed when it read the part delivered last.
  uint64_t ProgressPosition() const override { return m_input.Zipped() ? m_fillConsumed : Position(); }

 protected:
  long Fill(unsigned char* buf, size_t cap) override;
  long FillView(const unsigned char** data) override;
  size_t Pass(size_t n) override;

 private:
  // Where the reading thread goes on: the file byte of its next part, and
  // whether a worker can walk that part's records.
  struct Cut {
    uint64_t pos = 0;
    bool walk = true;
  };
  using Parts = COrderedParts<GdsReadPart, Cut>;

  MadePart ReadPart(Cut& at, GdsReadPart& part);
  // Drops the parts wholly before file byte `position`; under the lock.
  void ReleaseBefore(uint64_t position, std::unique_lock<std::mutex>& lock);
  void ReleaseUntaken(GdsReadPart& part);

  CGDSRawInput& m_input;
  size_t m_partBytes;
  GdsPartBytes m_carry;  // the reading thread's: bytes read past its last cut
  uint64_t m_fillPos = 0;                            // next file byte for the main run
  uint64_t m_fillConsumed = 0;                       // consumed by the part delivered last
  std::shared_ptr<GdsReadPart> m_takePart;           // main run: the ready part it takes from
  Parts m_parts;  // last: its threads end first
};
