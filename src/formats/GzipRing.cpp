/*
 * Feeds the gzip data into COrderedParts, whose producer thread calls Inflate to fill slices
 * numbered by their position in the inflated data. ReadMain, InflatedFrom and ConsumedAt all work
 * under the ring's lock. ReadMain is the only call that releases slices, while ReadAhead only
 * waits and copies. CGzipRingSource keeps the main reader's next position and the compressed bytes
 * consumed, for progress.
 */
#include "formats/GzipRing.h"

#include <algorithm>
#include <cstring>

namespace {

OrderedPartsOptions Bounds(size_t slices) {
  OrderedPartsOptions o;
  o.producerName = "gz-inflate";
  o.maxParts = slices;
  o.resumeAt = slices - 1;
  o.maxSpare = 1;
  return o;
}

}  // namespace

// Clamps the sizes: a slice size of 0 becomes 1, and fewer than 2 slices becomes 2, which also
// sets Capacity.
CGzipRing::CGzipRing(size_t sliceBytes, size_t slices)
    : m_sliceBytes(std::max<size_t>(sliceBytes, 1)),
      m_maxSlices(std::max<size_t>(slices, 2)),
      m_slices(Bounds(m_maxSlices), [this](Inflated& at, Slice& slice) { return Inflate(at, slice); }, nullptr) {}

// Stops the inflating thread before any member is destroyed, since that thread reads m_input.
CGzipRing::~CGzipRing() { m_slices.Stop(); }

bool CGzipRing::Open(const char* path) {
  if (m_open || !path || !m_input.Open(path)) return false;
  m_open = true;
  m_slices.Start();
  return true;
}

MadePart CGzipRing::Inflate(Inflated& at, Slice& slice) {
  // A slice's buffer is allocated once; a slice that already has one keeps it.
  if (!slice.data) slice.data.reset(new unsigned char[m_sliceBytes]);
  bool failed = false;
  const size_t got = m_input.Read(slice.data.get(), m_sliceBytes, &failed);
  slice.size = got;
  // Slices are contiguous: with 1 MiB slices, the second one starts at 1048576.
  slice.start = at.end;
  slice.consumed = m_input.Consumed();
  at.end += got;
  at.consumed = slice.consumed;
  MadePart made;
  // An empty slice is not kept.
  made.keep = got > 0;
  made.work = false;
  // Out of memory (an exception) ends the data as a failure too.
  if (got < m_sliceBytes) made.then = failed ? AfterPart::kFail : AfterPart::kEnd;
  return made;
}

size_t CGzipRing::CopyFrom(uint64_t pos, unsigned char* buf, size_t n) const {
  size_t done = 0;
  for (const auto& s : m_slices.Parts()) {
    if (done == n) break;
    // Skips slices that end at or before the position and stops at a gap, so only contiguous bytes
    // are copied.
    if (pos + done >= s->End()) continue;
    if (pos + done < s->start) break;
    const size_t at = static_cast<size_t>(pos + done - s->start);
    const size_t take = std::min(n - done, s->size - at);
    std::memcpy(buf + done, s->data.get() + at, take);
    done += take;
  }
  return done;
}

size_t CGzipRing::ReadMain(uint64_t pos, unsigned char* buf, size_t n, bool* failed) {
  std::unique_lock<std::mutex> lock = m_slices.Lock();
  // Slices wholly before pos go, also those inflated while the reader waits
  // (a reader that moved on past what the ring held): the reader never
  // waits for room it holds itself.
  for (;;) {
    m_slices.ReleaseBefore(pos, lock, [](const std::shared_ptr<Slice>&) {});
    if (m_slices.Ended() || m_slices.ProducerCursor().end > pos) break;
    m_slices.Wait(lock, [this, pos] {
      const auto& slices = m_slices.Parts();
      // Also wakes when the front slice lies wholly before pos, so the next pass can release it
      // and make room.
      return m_slices.Ended() || m_slices.ProducerCursor().end > pos || (!slices.empty() && slices.front()->End() <= pos);
    });
  }
  const size_t done = CopyFrom(pos, buf, n);
  // failed is reported only when nothing was copied and the data have ended.
  if (done == 0 && m_slices.Ended()) *failed = m_slices.Failed();
  return done;
}

uint64_t CGzipRing::InflatedFrom(uint64_t pos) {
  std::unique_lock<std::mutex> lock = m_slices.Lock();
  const auto& slices = m_slices.Parts();
  const uint64_t inflated = m_slices.ProducerCursor().end;
  // Returns 0 when pos has been released already or has not been inflated yet.
  if (slices.empty() || pos < slices.front()->start || pos >= inflated) return 0;
  return inflated - pos;
}

uint64_t CGzipRing::ConsumedAt(uint64_t pos) {
  std::unique_lock<std::mutex> lock = m_slices.Lock();
  for (const auto& s : m_slices.Parts())
    if (pos <= s->End()) return s->consumed;
  return m_slices.ProducerCursor().consumed;
}

size_t CGzipRing::ReadAhead(uint64_t pos, unsigned char* buf, size_t n) {
  std::unique_lock<std::mutex> lock = m_slices.Lock();
  m_slices.Wait(lock, [this, pos] {
    // A full ring stops the wait, and the copy may then be short or empty.
    return m_slices.Interrupted() || m_slices.Ended() || m_slices.ProducerCursor().end > pos || m_slices.Full();
  });
  const auto& slices = m_slices.Parts();
  if (m_slices.Interrupted() || slices.empty() || pos < slices.front()->start) return 0;
  return CopyFrom(pos, buf, n);
}

void CGzipRing::Interrupt() { m_slices.Interrupt(); }

long CGzipRingSource::Fill(unsigned char* buf, size_t cap) {
  bool failed = false;
  const size_t got = m_ring.ReadMain(m_next, buf, cap, &failed);
  // No bytes means the end of the data: -1 when it failed, otherwise 0.
  if (got == 0) return failed ? -1 : 0;
  m_next += got;
  m_consumed = m_ring.ConsumedAt(m_next);
  return static_cast<long>(got);
}

size_t CGzipRingSource::Pass(size_t n) {
  const uint64_t have = m_ring.InflatedFrom(m_next);
  // Passes only over bytes that are inflated already, never waiting, and never more than n.
  const size_t step = static_cast<size_t>(std::min<uint64_t>(n, have));
  if (step == 0) return 0;
  m_next += step;
  m_consumed = m_ring.ConsumedAt(m_next);
  return step;
}
