// Parts of a file made ahead of a main run that reads them in file order:
// the thread machinery under the several-thread reads (the GDSII reading
// thread, the OASIS scout, the gzip inflating thread).
//
// A producer thread makes the parts one after the other into a bounded queue,
// moving its cursor on; workers (none or more) prepare the parts queued for
// them, the newest or the oldest first; the main run takes the parts in order,
// prepares (or leaves) one no worker has started itself rather than wait
// (fewer processors than threads), waits for a part to be ready, and releases
// the parts wholly behind it: their buffers go back to the producer.
//
// What each pipeline adds is its own rule: how a part is made (Produce, on the
// producer thread, outside the lock, from a copy of the cursor that is kept
// only when no Restart came meanwhile) and how it is prepared (Prepare).
//
// Failures: the producer's exception (out of memory) ends the data as a
// failure (Failed), which the main run reports; a worker's exception leaves
// the part as far as the worker got, ready (the main run reads the rest
// itself); threads that do not start make Start throw std::system_error, with
// nothing left running (the caller reads on one thread). Interrupt ends the
// waits of readers ahead of the main run (their wait conditions ask
// Interrupted), now and later; Stop (and the destructor) ends everything and
// joins the threads.
//
// Part: default-constructible with a `bool ready` the pipeline keeps; the
// releases behind a position also need `uint64_t End() const`.
#pragma once
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// What the producer does after a part.
enum class AfterPart : uint8_t {
  kGoOn,   // goes on
  kPause,  // waits for a Restart
  kEnd,    // nothing: the data end here
  kFail,   // nothing: the data end here, with a failure
};

// What one call of the producer made.
struct MadePart {
  bool keep = false;   // the part joins the queue
  bool work = true;    // for a worker to prepare (false: ready as it is)
  AfterPart then = AfterPart::kGoOn;
  uint64_t weight = 0;  // counted against OrderedPartsOptions::maxWeight while queued
};

struct OrderedPartsOptions {
  const char* producerName = "parts-make";  // thread names (15 characters at most)
  const char* workerName = "parts-work";
  unsigned workers = 0;
  // The producer waits while maxParts parts are queued (or their weight
  // reaches maxWeight, one part always allowed), until no more than
  // resumeAt are: it then makes parts in a burst rather than one per wake.
  size_t maxParts = 2;
  size_t resumeAt = 1;
  uint64_t maxWeight = UINT64_MAX;
  size_t maxSpare = SIZE_MAX;  // released parts kept for their buffers
  bool newestFirst = false;    // workers take the newest queued part first
  bool paused = false;         // the producer waits for the first Restart
  std::function<void()> onStop;  // ends what the producer may wait for outside the pipeline
};

template <class Part, class Cursor>
class COrderedParts {
 public:
  using PartPtr = std::shared_ptr<Part>;
  using Produce = std::function<MadePart(Cursor& cursor, Part& part)>;
  using Prepare = std::function<void(unsigned worker, Part& part)>;

  COrderedParts(OrderedPartsOptions options, Produce produce, Prepare prepare)
      : m_options(std::move(options)), m_produce(std::move(produce)), m_prepare(std::move(prepare)) {
    m_paused = m_options.paused;
  }
  ~COrderedParts() { Stop(); }
  COrderedParts(const COrderedParts&) = delete;
  COrderedParts& operator=(const COrderedParts&) = delete;

  // Starts the producer and the workers; throws std::system_error (nothing
  // left running) when the system starts no more threads.
  void Start() {
    m_threads.reserve(m_options.workers + 1);
    try {
      m_threads.emplace_back([this] { RunProducer(); });
      for (unsigned w = 0; w < m_options.workers; ++w) m_threads.emplace_back([this, w] { RunWorker(w); });
    } catch (...) {
      Stop();
      throw;
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
      m_interrupted = true;
    }
    if (m_threads.empty()) return;
    if (m_options.onStop) m_options.onStop();
    m_roomCv.notify_all();
    m_workCv.notify_all();
    m_madeCv.notify_all();
    m_preparedCv.notify_all();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
  }

  void Interrupt() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_interrupted = true;
    }
    m_madeCv.notify_all();
  }

  unsigned Workers() const { return m_options.workers; }
  size_t MaxParts() const { return m_options.maxParts; }
  void SetMaxWeight(uint64_t weight) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_options.maxWeight = weight;
  }

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(m_mutex); }

  // Everything below is called under the lock.

  // The parts made and not yet released or taken, in file order.
  const std::deque<PartPtr>& Parts() const { return m_parts; }
  bool Ended() const { return m_ended; }
  bool Failed() const { return m_failed; }
  bool Paused() const { return m_paused; }
  bool Stopped() const { return m_stop; }
  bool Interrupted() const { return m_interrupted; }
  bool Full() const { return m_parts.size() >= m_options.maxParts; }
  // The producer's cursor after the last part it made; Restarts() counts the
  // restarts so far.
  const Cursor& ProducerCursor() const { return m_cursor; }
  uint64_t Restarts() const { return m_restarts; }

  // Waits until ready() holds; woken when a part is made, when the data end,
  // on Interrupt and on Stop (not when a part is prepared: see WaitPrepared).
  template <class Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready ready) {
    m_madeCv.wait(lock, ready);
  }

  // Waits for a worker to finish part (one it started, or one left queued).
  void WaitPrepared(const PartPtr& part, std::unique_lock<std::mutex>& lock) {
    m_preparedCv.wait(lock, [&part] { return part->ready; });
  }

  // Takes part from the workers' queue: true when no worker had started it.
  bool Claim(const PartPtr& part) {
    auto queued = std::find(m_work.begin(), m_work.end(), part);
    if (queued == m_work.end()) return false;
    m_work.erase(queued);
    return true;
  }

  // Waits for part to be ready; one no worker has started is left unprepared
  // (the main run reads it itself).
  void WaitReady(const PartPtr& part, std::unique_lock<std::mutex>& lock) {
    if (part->ready) return;
    if (Claim(part)) {
      part->ready = true;
      return;
    }
    WaitPrepared(part, lock);
  }

  // Waits for part to be ready; one no worker has started the main run
  // prepares itself, as worker Workers(), without the lock.
  void PrepareOrWait(const PartPtr& part, std::unique_lock<std::mutex>& lock) {
    if (part->ready) return;
    if (Claim(part)) {
      lock.unlock();
      RunPrepare(m_options.workers, *part);
      lock.lock();
      part->ready = true;
      return;
    }
    WaitPrepared(part, lock);
  }

  // Takes the oldest part out of the queue (not out of a worker's hands).
  PartPtr PopFront() {
    PartPtr part = std::move(m_parts.front());
    m_parts.pop_front();
    m_weight -= m_weights.front();
    m_weights.pop_front();
    if (Resumable()) m_roomCv.notify_one();
    return part;
  }

  // Releases the parts wholly before position, once ready (see WaitReady):
  // released(part) is called for each, then its buffers go to the producer.
  template <class Released>
  void ReleaseBefore(uint64_t position, std::unique_lock<std::mutex>& lock, Released released) {
    while (!m_parts.empty() && m_parts.front()->End() <= position) {
      WaitReady(PartPtr(m_parts.front()), lock);
      PartPtr part = PopFront();
      released(part);
      Recycle(std::move(part));
    }
  }

  // Gives a part nobody uses any more to the producer for its buffers.
  void Recycle(PartPtr part) {
    if (!m_ended && m_spare.size() < m_options.maxSpare) m_spare.push_back(std::move(part));
  }

  // Drops every part (one a worker holds goes when the worker lets it go)
  // and lets the producer make parts anew from cursor; what it is making
  // now is not kept.
  void Restart(const Cursor& cursor) {
    m_work.clear();
    m_parts.clear();
    m_weights.clear();
    m_weight = 0;
    m_cursor = cursor;
    m_paused = false;
    ++m_restarts;
    m_roomCv.notify_one();
  }

 private:
  bool Room() const {
    return !m_paused && (m_parts.empty() || (m_parts.size() < m_options.maxParts && m_weight < m_options.maxWeight));
  }
  bool Resumable() const {
    return !m_paused && (m_parts.empty() || (m_parts.size() <= m_options.resumeAt && m_weight < m_options.maxWeight));
  }

  void RunPrepare(unsigned worker, Part& part) {
    try {
      m_prepare(worker, part);
    } catch (...) {
      // What was finished stays; the main run reads the rest itself.
    }
  }

  void RunProducer() {
    pthread_setname_np(pthread_self(), m_options.producerName);
    PartPtr part;
    for (bool end = false; !end;) {
      Cursor cursor;
      uint64_t restarts;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!Room()) m_roomCv.wait(lock, [this] { return m_stop || Resumable(); });
        if (m_stop) return;
        cursor = m_cursor;
        restarts = m_restarts;
        // Parts are used again: their buffers stay where the first ones
        // put them, rather than every part taking (and clearing) fresh pages.
        if (!part && !m_spare.empty()) {
          part = std::move(m_spare.back());
          m_spare.pop_back();
        }
      }
      MadePart made;
      try {
        if (!part) part = std::make_shared<Part>();
        part->ready = false;
        made = m_produce(cursor, *part);
      } catch (...) {
        made = MadePart();
        made.then = AfterPart::kFail;  // out of memory: the main run stops at a read error
      }
      bool work = false;
      std::vector<PartPtr> spare;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) return;
        if (restarts != m_restarts) continue;  // the main run moved the producer on
        m_cursor = cursor;
        if (made.keep) {
          m_parts.push_back(part);
          m_weights.push_back(made.weight);
          m_weight += made.weight;
          work = made.work;
          if (work)
            m_work.push_back(std::move(part));
          else
            part->ready = true;
          part.reset();
        }
        if (made.then == AfterPart::kPause) m_paused = true;
        if (made.then == AfterPart::kEnd || made.then == AfterPart::kFail) {
          end = true;
          m_ended = true;
          m_failed = made.then == AfterPart::kFail;
          // No part is made again: the spare buffers go now rather than
          // with the pipeline, so that they do not add to the read's peak.
          spare.swap(m_spare);
        }
      }
      if (work) m_workCv.notify_one();
      m_madeCv.notify_all();
    }
  }

  void RunWorker(unsigned worker) {
    pthread_setname_np(pthread_self(), m_options.workerName);
    for (;;) {
      PartPtr part;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_workCv.wait(lock, [this] { return m_stop || !m_work.empty(); });
        if (m_stop) return;
        if (m_options.newestFirst) {
          part = std::move(m_work.back());
          m_work.pop_back();
        } else {
          part = std::move(m_work.front());
          m_work.pop_front();
        }
      }
      RunPrepare(worker, *part);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        part->ready = true;
      }
      m_preparedCv.notify_all();
    }
  }

  OrderedPartsOptions m_options;
  Produce m_produce;
  Prepare m_prepare;
  std::mutex m_mutex;
  std::condition_variable m_roomCv;  // the producer: room for a part, or a restart
  std::condition_variable m_workCv;  // workers: a part to prepare
  std::condition_variable m_madeCv;      // readers: a part made, the data ended
  std::condition_variable m_preparedCv;  // the main run: a part prepared
  std::deque<PartPtr> m_parts;       // in file order
  std::deque<uint64_t> m_weights;    // of m_parts
  uint64_t m_weight = 0;
  std::deque<PartPtr> m_work;  // waiting for a worker
  std::vector<PartPtr> m_spare;
  Cursor m_cursor{};
  uint64_t m_restarts = 0;
  bool m_paused = false;
  bool m_ended = false;
  bool m_failed = false;
  bool m_stop = false;
  bool m_interrupted = false;
  std::vector<std::thread> m_threads;
};
