#include "formats/GzipRing.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>

CGzipRing::CGzipRing(size_t sliceBytes, size_t slices)
    : m_sliceBytes(std::max<size_t>(sliceBytes, 1)), m_maxSlices(std::max<size_t>(slices, 2)) {}

CGzipRing::~CGzipRing() { Stop(); }

void CGzipRing::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_interrupted = true;
  }
  m_room.notify_all();
  m_data.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

bool CGzipRing::Open(const char* path) {
  if (m_thread.joinable() || !path || !m_input.Open(path)) return false;
  m_thread = std::thread([this] { Inflate(); });
  return true;
}

void CGzipRing::Inflate() {
  pthread_setname_np(pthread_self(), "gz-inflate");
  uint64_t pos = 0;
  bool failed = false;
  try {
    for (;;) {
      std::unique_ptr<Slice> slice;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_stop || m_slices.size() < m_maxSlices; });
        if (m_stop) return;
        slice = std::move(m_spare);
      }
      if (!slice) {
        slice = std::make_unique<Slice>();
        slice->data.reset(new unsigned char[m_sliceBytes]);
      }
      const size_t got = m_input.Read(slice->data.get(), m_sliceBytes, &failed);
      slice->size = got;
      slice->start = pos;
      slice->consumed = m_input.Consumed();
      pos += got;
      const bool end = got < m_sliceBytes;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_consumed = slice->consumed;
        if (got > 0) m_slices.push_back(std::move(slice));
        m_inflated = pos;
        if (end) {
          m_ended = true;
          m_failed = failed;
        }
      }
      m_data.notify_all();
      if (end) return;
    }
  } catch (...) {
    // Out of memory: the data end here as a failure, which the reader reports.
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_ended = true;
      m_failed = true;
    }
    m_data.notify_all();
  }
}

size_t CGzipRing::CopyFrom(uint64_t pos, unsigned char* buf, size_t n) const {
  size_t done = 0;
  for (const auto& s : m_slices) {
    if (done == n) break;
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
  std::unique_lock<std::mutex> lock(m_mutex);
  // Slices wholly before pos go, also those inflated while the reader waits
  // (a reader that moved on past what the ring held): the reader never
  // waits for room it holds itself.
  for (;;) {
    bool released = false;
    while (!m_slices.empty() && m_slices.front()->End() <= pos) {
      if (!m_spare) m_spare = std::move(m_slices.front());
      m_slices.pop_front();
      released = true;
    }
    if (released) m_room.notify_one();
    if (m_ended || m_inflated > pos) break;
    m_data.wait(lock);
  }
  const size_t done = CopyFrom(pos, buf, n);
  if (done == 0 && m_ended) *failed = m_failed;
  return done;
}

uint64_t CGzipRing::InflatedFrom(uint64_t pos) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_slices.empty() || pos < m_slices.front()->start || pos >= m_inflated) return 0;
  return m_inflated - pos;
}

uint64_t CGzipRing::ConsumedAt(uint64_t pos) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& s : m_slices)
    if (pos <= s->End()) return s->consumed;
  return m_consumed;
}

size_t CGzipRing::ReadAhead(uint64_t pos, unsigned char* buf, size_t n) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_data.wait(lock, [this, pos] {
    return m_interrupted || m_ended || m_inflated > pos || m_slices.size() >= m_maxSlices;
  });
  if (m_interrupted || m_slices.empty() || pos < m_slices.front()->start) return 0;
  return CopyFrom(pos, buf, n);
}

void CGzipRing::Interrupt() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = true;
  }
  m_data.notify_all();
}

long CGzipRingSource::Fill(unsigned char* buf, size_t cap) {
  bool failed = false;
  const size_t got = m_ring.ReadMain(m_next, buf, cap, &failed);
  if (got == 0) return failed ? -1 : 0;
  m_next += got;
  m_consumed = m_ring.ConsumedAt(m_next);
  return static_cast<long>(got);
}

size_t CGzipRingSource::Pass(size_t n) {
  const uint64_t have = m_ring.InflatedFrom(m_next);
  const size_t step = static_cast<size_t>(std::min<uint64_t>(n, have));
  if (step == 0) return 0;
  m_next += step;
  m_consumed = m_ring.ConsumedAt(m_next);
  return step;
}
