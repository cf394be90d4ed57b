// The inflated data of a gzip file, read by several threads at once without
// inflating it twice or whole: one thread inflates the stream into a ring of
// slices, readers copy bytes out by their position in the inflated data. The
// ring holds a bounded number of slices; a slice goes when the main reader
// has passed it, and the inflating thread waits for room. Readers ahead of
// the main reader (a scout) never wait for room: where the data they want
// are not in the ring and cannot come in, they are told so and stop.
//
// zlib is asked for the data in the pieces a one-thread read asks for
// (CGDSRawGzip): a damaged member delivers the same bytes before its damage.
#pragma once
#include <cstdint>
#include <memory>

#include "formats/GDSStream.h"
#include "formats/OrderedParts.h"

class CGzipRing {
 public:
  static constexpr size_t kDefaultSliceBytes = size_t(1) << 20;
  static constexpr size_t kDefaultSlices = 8;

  explicit CGzipRing(size_t sliceBytes = kDefaultSliceBytes, size_t slices = kDefaultSlices);
  ~CGzipRing();
  CGzipRing(const CGzipRing&) = delete;
  CGzipRing& operator=(const CGzipRing&) = delete;

  // Opens path and starts inflating; false when the file does not open or
  // does not start with a gzip header.
  bool Open(const char* path);
  // The inflated bytes the ring holds at most.
  uint64_t Capacity() const { return uint64_t(m_sliceBytes) * m_maxSlices; }

  // The main reader: copies up to n bytes from position pos on, waiting for
  // the inflating thread; fewer only at the end of the data (*failed set
  // when that end is a decompression or I/O error). Slices wholly before pos
  // are released first: the main reader never reads behind itself.
  size_t ReadMain(uint64_t pos, unsigned char* buf, size_t n, bool* failed);
  // Bytes from pos on that are inflated already (none waiting), for passing
  // over them.
  uint64_t InflatedFrom(uint64_t pos);
  // Compressed bytes the inflating thread had consumed once the slice that
  // holds the byte before pos was complete (for progress).
  uint64_t ConsumedAt(uint64_t pos);

  // A reader ahead of the main one: copies up to n bytes from pos on;
  // fewer when the data end, when pos lies before what the ring still holds,
  // when the ring is full before pos, or after Interrupt.
  size_t ReadAhead(uint64_t pos, unsigned char* buf, size_t n);
  // Ends every wait of ReadAhead, now and later.
  void Interrupt();

 private:
  struct Slice {
    uint64_t start = 0;
    uint64_t consumed = 0;
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    bool ready = false;
    uint64_t End() const { return start + size; }
  };
  // Where the inflating thread is: the end of the data inflated so far and
  // the compressed bytes consumed for them.
  struct Inflated {
    uint64_t end = 0;
    uint64_t consumed = 0;
  };
  MadePart Inflate(Inflated& at, Slice& slice);
  // Copies what the ring holds from pos on; under the lock.
  size_t CopyFrom(uint64_t pos, unsigned char* buf, size_t n) const;

  size_t m_sliceBytes;
  size_t m_maxSlices;
  CGDSRawGzip m_input;
  bool m_open = false;
  COrderedParts<Slice, Inflated> m_slices;  // last: its thread ends first
};

// The main reader's byte source over a ring.
class CGzipRingSource : public CGDSByteSource {
 public:
  explicit CGzipRingSource(CGzipRing& ring) : m_ring(ring) {}
  uint64_t ProgressPosition() const override { return m_consumed; }

 protected:
  long Fill(unsigned char* buf, size_t cap) override;
  size_t Pass(size_t n) override;

 private:
  CGzipRing& m_ring;
  uint64_t m_next = 0;  // next byte to fill from
  uint64_t m_consumed = 0;
};
