#include "formats/OASReadPipeline.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "formats/GzipRing.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/OsVirtualMemory.h"
#include "layoutdb/PrivateHeap.h"

namespace {

// A block whose compressed data exceed this is read by the main run (its
// items would be held whole until it is filed).
constexpr uint64_t kMaxChunkBytes = uint64_t(64) << 20;

// Reads the file (or a gzip file's inflated data) at increasing offsets
// through a small buffer of its own.
class CPositionedReader {
 public:
  CPositionedReader(int fd, uint64_t size, uint64_t pos) : m_fd(fd), m_size(size), m_pos(pos) {}
  CPositionedReader(CGzipRing* ring, uint64_t pos) : m_ring(ring), m_size(UINT64_MAX), m_pos(pos) {}
  uint64_t Position() const { return m_pos; }
  bool Byte(unsigned char& b) {
    if (m_at == m_len && !Fill()) return false;
    b = m_buf[m_at++];
    ++m_pos;
    return true;
  }
  bool Unsigned(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 63; shift += 7) {
      unsigned char b;
      if (!Byte(b)) return false;
      v |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;  // longer integers: the main run judges them
  }
  bool Skip(uint64_t n) {
    if (n > m_size - m_pos) return false;
    const uint64_t inBuffer = m_len - m_at;
    if (n <= inBuffer) {
      m_at += static_cast<size_t>(n);
    } else {
      m_at = m_len = 0;  // refilled from the new position
    }
    m_pos += n;
    return true;
  }
  bool SkipString() {
    uint64_t n;
    return Unsigned(n) && Skip(n);
  }
  // Copies the next n bytes to out.
  bool Bytes(uint64_t n, std::vector<unsigned char>& out) {
    out.resize(static_cast<size_t>(n));
    size_t done = 0;
    while (done < n) {
      if (m_at == m_len && !Fill()) return false;
      const size_t take = std::min(static_cast<size_t>(n) - done, m_len - m_at);
      std::memcpy(out.data() + done, m_buf + m_at, take);
      m_at += take;
      m_pos += take;
      done += take;
    }
    return true;
  }

 private:
  bool Fill() {
    if (m_ring) {
      const size_t got = m_ring->ReadAhead(m_pos, m_buf, sizeof m_buf);
      m_at = 0;
      m_len = got;
      return got > 0;
    }
    if (m_pos >= m_size) return false;
    ssize_t got;
    do {
      got = ::pread(m_fd, m_buf, sizeof m_buf, static_cast<off_t>(m_pos));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    m_at = 0;
    m_len = static_cast<size_t>(got);
    return true;
  }
  int m_fd = -1;
  CGzipRing* m_ring = nullptr;
  uint64_t m_size;
  uint64_t m_pos;
  unsigned char m_buf[4096];
  size_t m_at = 0;
  size_t m_len = 0;
};

}  // namespace

// Large arrays are mapped; the bytes of a mapping are rounded up to pages.
constexpr size_t kMappedChunkStorage = size_t(1) << 20;

void* AllocateChunkStorage(size_t bytes) {
  if (bytes < kMappedChunkStorage) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  const size_t page = osvm::PageSize();
  if (bytes > SIZE_MAX - page) throw std::bad_alloc();
  void* p = osvm::ReserveCommit((bytes + page - 1) & ~(page - 1), false);
  if (!p) throw std::bad_alloc();
  return p;
}

void ReleaseChunkStorage(void* p, size_t bytes) {
  if (!p) return;
  if (bytes < kMappedChunkStorage) return std::free(p);
  const size_t page = osvm::PageSize();
  osvm::Release(p, (bytes + page - 1) & ~(page - 1));
}

OASChunk::OASChunk() = default;

OASChunk::~OASChunk() { Release(); }

void OASChunk::Release() {
  for (OASChunkItem& item : items) {
    if (!item.elem) continue;
    item.elem->Clear();
    PrivateHeapFree(item.elem);
    item.elem = nullptr;
  }
  items.clear();
  extras.clear();
  folds.clear();
  runs.clear();
  copyLists.clear();
  copyExtents.clear();
  texts.clear();
}

namespace {

OrderedPartsOptions Bounds(unsigned workers, CGzipRing** ring) {
  OrderedPartsOptions o;
  o.producerName = "oas-scout";
  o.workerName = "oas-work";
  o.workers = workers;
  // Blocks read ahead of the main run: enough to keep every worker busy, few
  // enough that what they hold beside the library stays small.
  o.maxParts = size_t(workers) + 1;
  o.resumeAt = o.maxParts - 1;
  o.maxWeight = COASReadPipeline::kDefaultReadAheadBytes;
  o.maxSpare = 2;
  o.paused = true;  // until the main run has met the first block
  o.onStop = [ring] {
    if (*ring) (*ring)->Interrupt();  // a scout waiting for inflated data
  };
  return o;
}

}  // namespace

COASReadPipeline::COASReadPipeline(unsigned workers, Prepare prepare)
    : m_parts(Bounds(std::max(workers, 1u), &m_ring), [this](ScoutAt& at, OASChunk& chunk) { return Scout(at, chunk); },
              [prepare = std::move(prepare)](unsigned worker, OASChunk& chunk) {
                // What failed is dropped (its elements with it): the main run
                // reads the block itself.
                struct Done {
                  OASChunk& chunk;
                  ~Done() {
                    std::vector<unsigned char>().swap(chunk.bytes);
                    if (!chunk.ok) chunk.Release();
                  }
                } done{chunk};
                chunk.ok = false;
                prepare(worker, chunk);
              }) {}

bool COASReadPipeline::Open(const char* path) {
  if (m_fd >= 0 || !path) return false;
  m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) return false;
  struct stat st;
  if (::fstat(m_fd, &st) != 0) {
    ::close(m_fd);
    m_fd = -1;
    return false;
  }
  m_fileSize = static_cast<uint64_t>(st.st_size);
  m_parts.Start();
  return true;
}

void COASReadPipeline::OpenRing(CGzipRing& ring) {
  m_ring = &ring;
  m_parts.Start();
}

COASReadPipeline::~COASReadPipeline() {
  m_parts.Stop();
  if (m_fd >= 0) ::close(m_fd);
}

// The records the scout walks: everything else stops it.
bool COASReadPipeline::WalkToNextBlock(ScoutAt& at, OASChunk& chunk) {
  CPositionedReader in = m_ring ? CPositionedReader(m_ring, at.pos) : CPositionedReader(m_fd, m_fileSize, at.pos);
  for (;;) {
    unsigned char type;
    if (!in.Byte(type)) return false;
    uint64_t v;
    switch (type) {
      case 0:  // PAD
        break;
      case 3:  // CELLNAME: the modal state is reset
      case 4:
        if (!in.SkipString() || (type == 4 && !in.Unsigned(v))) return false;
        at.freshCell = true;
        at.xyMode = 1;
        break;
      case 5:  // TEXTSTRING, PROPNAME, PROPSTRING
      case 6:
      case 7:
      case 8:
      case 9:
      case 10:
        if (!in.SkipString() || ((type & 1) == 0 && !in.Unsigned(v))) return false;
        break;
      case 13:  // CELL: the modal state is reset
      case 14:
        if (!(type == 13 ? in.Unsigned(v) : in.SkipString())) return false;
        at.freshCell = true;
        at.xyMode = 1;
        break;
      case 15:
        at.xyMode = 1;
        break;
      case 16:
        at.xyMode = 2;
        break;
      case 34: {
        uint64_t kind, uncompressed, compressed;
        if (!in.Unsigned(kind) || !in.Unsigned(uncompressed) || !in.Unsigned(compressed)) return false;
        // What the main run refuses (or would hold whole) it meets itself.
        // A gzip file's block the scout copies out of the ring of inflated
        // data, which holds only so much ahead of the main run.
        const uint64_t maxCompressed = m_ring ? m_ring->Capacity() / 4 : kMaxChunkBytes;
        if (kind != 0 || compressed == 0 || compressed > maxCompressed || uncompressed / compressed >= 256)
          return false;
        chunk.fd = m_fd;
        chunk.dataStart = in.Position();
        chunk.compressed = compressed;
        chunk.uncompressed = uncompressed;
        chunk.freshCell = at.freshCell;
        chunk.xyMode = at.xyMode;
        chunk.ok = false;
        if (m_ring ? !in.Bytes(compressed, chunk.bytes) : !in.Skip(compressed)) return false;
        at.pos = in.Position();
        at.freshCell = false;
        return true;
      }
      default:
        at.pos = in.Position() - 1;
        return false;
    }
  }
}

MadePart COASReadPipeline::Scout(ScoutAt& at, OASChunk& chunk) {
  MadePart made;
  bool found = false;
  try {
    found = WalkToNextBlock(at, chunk);
  } catch (...) {
    found = false;  // out of memory: the main run reads on alone
  }
  if (!found) {
    made.then = AfterPart::kPause;  // until the main run reaches the next block
    return made;
  }
  made.keep = true;
  made.weight = chunk.uncompressed;
  return made;
}

std::shared_ptr<OASChunk> COASReadPipeline::Take(uint64_t dataStart) {
  std::unique_lock<std::mutex> lock = m_parts.Lock();
  const auto& chunks = m_parts.Parts();
  if (m_waitForWorkers) {
    // Until the scout has walked past this block or stopped.
    m_parts.Wait(lock, [this, &chunks, dataStart] {
      return m_parts.Stopped() || m_parts.Paused() || m_parts.Ended() || m_parts.ProducerCursor().pos > dataStart ||
             (!chunks.empty() && chunks.back()->dataStart >= dataStart);
    });
  }
  std::shared_ptr<OASChunk> chunk;
  while (!chunks.empty() && chunks.front()->dataStart <= dataStart) {
    std::shared_ptr<OASChunk> front = m_parts.PopFront();
    // No worker has started it: the main run reads it rather than wait.
    if (!m_waitForWorkers && m_parts.Claim(front)) continue;
    if (front->dataStart == dataStart) {
      chunk = std::move(front);
      break;
    }
  }
  if (!chunk) return nullptr;
  m_parts.WaitPrepared(chunk, lock);
  if (!chunk->ok) return nullptr;
  ++m_taken;
  return chunk;
}

void COASReadPipeline::Explore(uint64_t next, int xyMode) {
  std::unique_lock<std::mutex> lock = m_parts.Lock();
  // A walk that has already passed this point goes on.
  if (m_parts.Restarts() > 0 && m_parts.ProducerCursor().pos >= next) return;
  ScoutAt at;
  at.pos = next;
  at.xyMode = xyMode;
  m_parts.Restart(at);
}

void COASReadPipeline::Recycle(std::shared_ptr<OASChunk> chunk) {
  if (!chunk || chunk.use_count() > 1) return;
  // Its item storage is used again; what else it held goes.
  chunk->Release();
  OASChunk& c = *chunk;
  std::vector<OASChunkExtra>().swap(c.extras);
  std::vector<OASChunkFold>().swap(c.folds);
  std::vector<RepOffsetList>().swap(c.copyLists);
  std::vector<RepExtent>().swap(c.copyExtents);
  std::vector<OASChunkRun>().swap(c.runs);
  std::vector<char>().swap(c.texts);
  c.state.reset();
  auto lock = m_parts.Lock();
  m_parts.Recycle(std::move(chunk));
}
