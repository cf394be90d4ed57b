// The ordered-parts pipeline on its own, with a toy producer that counts
// numbers into parts and a toy prepare that adds them up: the main run gets
// every part once, in order, prepared by a worker or by itself; a worker's
// failure leaves its part ready as far as it got; the producer's failure ends
// the data as a failure; Interrupt and the destructor end every wait; and
// threads that do not start leave nothing running.
#include "formats/OrderedParts.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <string>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_partsMade{0};

struct ToyPart {
  ToyPart() { ++g_partsMade; }
  uint64_t start = 0;
  std::vector<uint64_t> numbers;  // start, start + 1, ...
  uint64_t sum = 0;               // of the numbers prepared
  int preparedBy = -1;
  bool ready = false;
  uint64_t End() const { return start + numbers.size(); }
};

using Toy = COrderedParts<ToyPart, uint64_t>;

// Parts of `per` numbers up to `total`; the part starting at `failAt` throws
// std::bad_alloc instead (never: UINT64_MAX).
Toy::Produce Counter(uint64_t total, size_t per, uint64_t failAt = UINT64_MAX) {
  return [=](uint64_t& next, ToyPart& part) {
    if (next == failAt) throw std::bad_alloc();
    part.start = next;
    part.numbers.clear();
    part.sum = 0;
    part.preparedBy = -1;
    for (size_t i = 0; i < per && next < total; ++i) part.numbers.push_back(next++);
    MadePart made;
    made.keep = !part.numbers.empty();
    if (next >= total) made.then = AfterPart::kEnd;
    return made;
  };
}

void AddUp(unsigned worker, ToyPart& part) {
  part.preparedBy = static_cast<int>(worker);
  for (uint64_t v : part.numbers) part.sum += v;
}

OrderedPartsOptions Bounds(unsigned workers, size_t maxParts, bool newestFirst = false) {
  OrderedPartsOptions o;
  o.workers = workers;
  o.maxParts = maxParts;
  o.resumeAt = maxParts / 2;
  o.newestFirst = newestFirst;
  return o;
}

uint64_t SumOf(uint64_t from, uint64_t end) { return (end - from) * (from + end - 1) / 2; }

// Waits for over, a wait of the pipeline's run by std::async, to end. The
// deadline is far beyond what the slowest build needs: reaching it means
// nothing woke the wait, and the test fails naming it. The stuck thread can
// be neither joined nor left behind, so the process ends there.
void EndsInTime(std::future<void> over, const char* notWoken) {
  constexpr int kSeconds = 10;
  if (over.wait_for(std::chrono::seconds(kSeconds)) == std::future_status::ready) {
    over.get();
    return;
  }
  ADD_FAILURE() << notWoken << " (still waiting after " << kSeconds << " s)";
  std::fflush(stdout);
  std::_Exit(1);
}

// What the main run got: the parts in order, each checked, until the data
// end; *failed tells how they ended.
struct Outcome {
  uint64_t end = 0;  // of the last part
  unsigned parts = 0;
  unsigned byMain = 0;
  bool inOrder = true;
  bool failed = false;
};

Outcome ReadAll(Toy& toy) {
  Outcome out;
  auto lock = toy.Lock();
  for (;;) {
    toy.Wait(lock, [&] { return toy.Ended() || !toy.Parts().empty(); });
    if (toy.Parts().empty()) break;
    const Toy::PartPtr part = toy.Parts().front();
    toy.PrepareOrWait(part, lock);
    out.inOrder = out.inOrder && part->start == out.end && part->preparedBy >= 0 &&
                  part->sum == SumOf(part->start, part->End());
    if (part->preparedBy == static_cast<int>(toy.Workers())) ++out.byMain;
    out.end = part->End();
    ++out.parts;
    toy.ReleaseBefore(out.end, lock, [](const Toy::PartPtr&) {});
  }
  out.failed = toy.Failed();
  return out;
}

TEST(OrderedParts, KeepsTheOrderAndUsesBuffersAgain) {
  struct Case {
    unsigned workers;
    bool newestFirst;
  } cases[] = {{0, false}, {1, false}, {1, true}, {3, false}, {3, true}, {8, true}};
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(c.workers) + " workers" + (c.newestFirst ? ", newest first" : ""));
      g_partsMade = 0;
      const size_t maxParts = c.workers + 2;
      Toy toy(Bounds(c.workers, maxParts, c.newestFirst), Counter(100000, 37), AddUp);
      toy.Start();
      const Outcome out = ReadAll(toy);
      EXPECT_TRUE(out.inOrder);
      EXPECT_EQ(out.end, 100000u);
      EXPECT_EQ(out.parts, (100000u + 36) / 37);
      EXPECT_FALSE(out.failed);
      if (c.workers == 0) {
        EXPECT_EQ(out.byMain, out.parts);
      }
      // The queue's parts, one the producer fills and one the main run holds.
      EXPECT_LE(g_partsMade.load(), static_cast<int>(maxParts) + 2);
    }
  }
}

// One processor: a worker that does not run holds the part it took, and the
// main run prepares every part no worker has started itself, waiting only
// for that one. (No worker at all: see the test above.)
TEST(OrderedParts, MainRunPreparesWhatNoWorkerStarted) {
  for (bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
    std::atomic<bool> release{false};
    std::atomic<uint64_t> held{UINT64_MAX};
    std::atomic<int> byWorker{0};
    auto prepare = [&](unsigned worker, ToyPart& part) {
      if (worker == 0) {
        uint64_t none = UINT64_MAX;
        if (held.compare_exchange_strong(none, part.start))
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++byWorker;
      }
      AddUp(worker, part);
    };
    Toy toy(Bounds(1, 6, newestFirst), Counter(5000, 10), prepare);
    toy.Start();
    std::atomic<bool> done{false};
    std::thread opener([&] {
      // Opens the gate once the main run has passed every part before the
      // held one (or read everything, the worker having started none).
      for (bool open = false; !open;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto lock = toy.Lock();
        open = done || (held != UINT64_MAX && !toy.Parts().empty() && toy.Parts().front()->start == held);
      }
      release = true;
    });
    const Outcome out = ReadAll(toy);
    done = true;
    opener.join();
    EXPECT_TRUE(out.inOrder);
    EXPECT_EQ(out.end, 5000u);
    EXPECT_EQ(out.byMain + byWorker, out.parts);
    EXPECT_GE(out.byMain, std::min<uint64_t>(held, 5000) / 10);  // every part before the held one
  }
}

// A worker (or the main run) whose prepare throws leaves the part ready as
// far as it got; the parts after it are prepared as usual.
TEST(OrderedParts, WorkersFailureLeavesThePartAsFarAsItGot) {
  for (unsigned workers : {0u, 2u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    auto prepare = [](unsigned worker, ToyPart& part) {
      part.preparedBy = static_cast<int>(worker);
      for (uint64_t v : part.numbers) {
        if (part.start == 50 && v == 55) throw std::bad_alloc();
        part.sum += v;
      }
    };
    Toy toy(Bounds(workers, 3), Counter(200, 10), prepare);
    toy.Start();
    auto lock = toy.Lock();
    for (uint64_t pos = 0; pos < 200; pos += 10) {
      toy.Wait(lock, [&] { return !toy.Parts().empty(); });
      const Toy::PartPtr part = toy.Parts().front();
      toy.PrepareOrWait(part, lock);
      ASSERT_EQ(part->start, pos);
      EXPECT_TRUE(part->ready);
      EXPECT_EQ(part->sum, pos == 50 ? SumOf(50, 55) : SumOf(pos, pos + 10));
      toy.ReleaseBefore(pos + 10, lock, [](const Toy::PartPtr&) {});
    }
    EXPECT_TRUE(toy.Ended());
    EXPECT_FALSE(toy.Failed());
  }
}

// Out of memory in the producer: the parts before it, then the data end as a
// failure.
TEST(OrderedParts, ProducersFailureEndsTheDataAsAFailure) {
  for (unsigned workers : {0u, 1u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Toy toy(Bounds(workers, 3), Counter(1000, 10, 120), AddUp);
    toy.Start();
    const Outcome out = ReadAll(toy);
    EXPECT_TRUE(out.inOrder);
    EXPECT_EQ(out.end, 120u);
    EXPECT_TRUE(out.failed);
  }
}

// Interrupt ends a reader ahead waiting for data the full queue cannot take
// in, now and later; the destructor ends the producer waiting for room and
// a worker in its prepare, and the parts go with the pipeline.
TEST(OrderedParts, CancelEndsEveryWait) {
  std::atomic<bool> inPrepare{false};
  auto slow = [&](unsigned worker, ToyPart& part) {
    inPrepare = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    AddUp(worker, part);
  };
  auto toy = std::make_unique<Toy>(Bounds(1, 3), Counter(UINT64_MAX, 10), slow);
  toy->Start();
  {
    auto lock = toy->Lock();
    toy->Wait(lock, [&] { return toy->Full(); });  // the producer now waits for room
    const Toy::PartPtr first = toy->Parts().front();
    toy->PrepareOrWait(first, lock);
    EXPECT_EQ(first->sum, SumOf(0, 10));
  }
  std::atomic<bool> aheadEnded{false};
  std::future<void> ahead = std::async(std::launch::async, [&] {
    auto lock = toy->Lock();
    toy->Wait(lock, [&] { return toy->Interrupted() || (!toy->Parts().empty() && toy->Parts().back()->End() > 1000); });
    aheadEnded = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(aheadEnded);
  toy->Interrupt();
  EndsInTime(std::move(ahead), "the reader ahead waiting for data was not woken by Interrupt");
  EXPECT_TRUE(aheadEnded);
  {
    auto lock = toy->Lock();
    EXPECT_TRUE(toy->Interrupted());  // and later
    EXPECT_FALSE(toy->Ended());
  }
  while (!inPrepare) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Joins: nothing left waiting.
  EndsInTime(std::async(std::launch::async, [&] { toy.reset(); }),
             "the producer waiting for room (or the worker waiting for work) was not woken by Stop");
}

// The threads do not start (their stacks cannot be had): Start throws
// std::system_error and nothing runs; the caller reads on one thread.
TEST(OrderedPartsDeathTest, ThreadsThatDoNotStartLeaveNothingRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto start = [] {
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);  // more than the machine gives
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
    std::atomic<int> calls{0};
    for (unsigned workers : {0u, 3u}) {
      Toy toy(
          Bounds(workers, 3),
          [&calls](uint64_t&, ToyPart&) {
            ++calls;
            return MadePart();
          },
          AddUp);
      try {
        toy.Start();
        _exit(2);
      } catch (const std::system_error&) {
      }
    }
    _exit(calls == 0 ? 0 : 1);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
