// Reads under an address-space limit (RLIMIT_AS, as `ulimit -v` sets it).
// Every thread of a threaded read reserves address space of its own (its
// stack, its private-heap segments, without a bound a general-heap arena of
// 64 MiB); under a limit they are fewer, or none, so that the layout keeps
// the space the one-thread read has. At each limit a threaded read then
// reads what the one-thread read reads, and a read that does not fit stops
// with the read's memory message (never a failed allocation or a thread that
// did not start). Each limit holds a child process of its own (a death test)
// and nothing else.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "document/FileKind.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "formats/ReadProgress.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/LibraryDump.h"
#include "support/OasisBuilder.h"
#include "support/RecordingDocument.h"
#include "support/TempDir.h"

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

TEST(ReadAddressSpace, ThreadsTakeAtMostAQuarterOfTheSpace) {
  const uint64_t perThread = 24 * kMiB;
  const struct {
    unsigned threads;
    uint64_t extra;
    long long space;
    unsigned expected;
  } cases[] = {
      {8, 0, -1, 8},                              // no limit
      {8, 0, 1LL << 40, 8},                       // space to spare
      {8, 0, 400 * kMiB, 4},                      // a quarter holds four
      {8, 0, 200 * kMiB, 2},                      // two
      {2, 0, 192 * kMiB, 2},                      // just two
      {8, 0, 191 * kMiB, 1},                      // one: no thread is started
      {8, 0, 0, 1},                               // nothing left
      {8, 40 * kMiB, 400 * kMiB, 2},              // a gzip ring and its thread first
      {8, 100 * kMiB, 400 * kMiB, 1},             // the ring alone takes the quarter
      {1, 0, 1LL << 40, 1},                       // one thread asked
      {3, 0, 1LL << 40, 3},                       // never more than asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.space) + " bytes");
    EXPECT_EQ(ReadThreadsForSpace(c.threads, c.extra, c.space, perThread), c.expected);
  }
}

// A flat GDSII file of `n` rectangles at scattered places, several parts of
// 16 KiB for the workers.
std::vector<unsigned char> FlatGds(int n) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("TOP");
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int32_t x = static_cast<int32_t>(seed % 1000000), y = static_cast<int32_t>((seed >> 8) % 1000000);
    g.Rect(1 + i % 7, 0, x, y, x + 50 + i % 90, y + 40 + i % 70);
  }
  g.EndStr().EndLib();
  return g.Bytes_();
}

// An OASIS file of one cell whose rectangles lie in `blocks` CBLOCKs (the
// workers' share) of 400 each.
std::vector<unsigned char> BlockedOasis(int blocks) {
  OasisBuilder f;
  f.Magic().Start(1000).Cell("TOP");
  for (int k = 0; k < blocks; ++k) {
    OasisBuilder inner;
    for (int i = 0; i < 400; ++i)
      inner.U(OasisBuilder::RECTANGLE).Byte(0x7B).U(1 + i % 5).U(0).U(50 + i % 9).U(40).S(100 * i).S(700 * k);
    f.CBlock(inner.bytes());
  }
  f.End();
  return f.bytes();
}

struct Fixture {
  std::string path;
  FileType kind;
};

bool IsMemoryMessage(const std::string& message) {
  return message.find("not enough memory to read") != std::string::npos ||   // GDSII
         message.find("more elements than memory allows") != std::string::npos;  // OASIS
}

// "ok" and the library, "memory" for the read's memory message, or what
// else ended the read. *workerShare: the elements or blocks workers built.
std::string ReadOutcome(const Fixture& f, unsigned threads, uint64_t* workerShare = nullptr) {
  ModelLogCapture log;
  RecordingDocument doc;
  auto finish = [](const std::vector<CGDSLib*>& libs) {
    std::string dump = "ok";
    for (const CGDSLib* lib : libs) dump += "\n" + librarydump::DumpLibrary(*lib);
    return dump;
  };
  try {
    if (IsGdsKind(f.kind)) {
      CGDSReader reader;
      reader.SetDocument(&doc);
      reader.SetFileKind(f.kind);
      reader.SetThreads(threads);
      reader.SetPartBytes(16 << 10);
      reader.ReadFile(f.path.c_str());
      if (workerShare) *workerShare = reader.GetWorkerElements();
      return finish(reader.GetLibraries());
    }
    COASReader reader;
    reader.SetDocument(&doc);
    reader.SetFileKind(f.kind);
    reader.SetThreads(threads);
    reader.SetThreadedFromBytes(1);
    reader.ReadFile(f.path.c_str());
    if (workerShare) *workerShare = reader.GetWorkerBlocks();
    return finish(reader.GetLibs());
  } catch (const CLayoutErrorBase& e) {
    return IsMemoryMessage(e.GetMessage()) ? "memory" : "error: " + e.GetMessage();
  } catch (const std::bad_alloc&) {
    return "error: allocation failed";
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

uint64_t MappedBytes() {
  unsigned long long kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmSize: %llu kB", &kb) == 1) break;
    std::fclose(f);
  }
  return kb * 1024;
}

// What the one-thread read must do at a limit: read the file, stop with the
// memory message, or either.
enum class OneThread { kReads, kRefuses, kEither };

// In a child process: holds it to `headroom` bytes more than it has mapped,
// then reads every fixture on one thread and on 2, 4 and 8 (twice each);
// ends with status 0 when the one-thread read did as `expected` says and
// every threaded read ended as it did, else tells the first difference and
// ends with status 1.
[[noreturn]] void ReadEveryWayWithin(const std::vector<Fixture>& fixtures, uint64_t headroom, OneThread expected) {
  struct rlimit rl;
  rl.rlim_cur = MappedBytes() + headroom;
  rl.rlim_max = RLIM_INFINITY;
  if (setrlimit(RLIMIT_AS, &rl) != 0) {
    std::fprintf(stderr, "no limit set\n");
    _exit(1);
  }
  for (const Fixture& f : fixtures) {
    const std::string one = ReadOutcome(f, 1);
    const bool read = one.rfind("ok", 0) == 0, refused = one == "memory";
    if (expected == OneThread::kReads ? !read : expected == OneThread::kRefuses ? !refused : !read && !refused) {
      std::fprintf(stderr, "%s on one thread: %.200s\n", f.path.c_str(), one.c_str());
      _exit(1);
    }
    for (unsigned threads : {2u, 4u, 8u, 2u, 4u, 8u}) {
      const std::string many = ReadOutcome(f, threads);
      if (many != one) {
        std::fprintf(stderr, "%s on %u threads: %.200s\none thread: %.200s\n", f.path.c_str(), threads, many.c_str(),
                     one.c_str());
        _exit(1);
      }
    }
  }
  _exit(0);
}

// Fixtures large enough for several parts or blocks for each worker.
class ReadAddressSpaceDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures = {
        {dir.Write("flat.gds", FlatGds(6000)), FileType::kFileGDSII},
        {dir.Write("blocks.oas", BlockedOasis(40)), FileType::kFileOASIS},
        {WriteGzipBytes(dir.Path("blocks.oas.gz"), BlockedOasis(40)), FileType::kFileOASISGzip},
    };
  }
  TempDir dir;
  std::vector<Fixture> fixtures;
};

// 200 MiB is where the threads once took the space (8 MiB stacks, 64 MiB
// general-heap arenas and 8 MiB heap segments each) and refused files of a
// few MB that one thread read; 64 and 120 MiB leave room for the read but
// hardly for threads; 32 MiB not even for the read.
TEST_F(ReadAddressSpaceDeathTest, ThreadedReadsEndAsTheOneThreadReadUnderALimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer maps shadow memory beside every mapping: no limit holds the reads alone";
#endif
  const struct {
    uint64_t headroom;
    OneThread oneThread;
  } limits[] = {{200 * kMiB, OneThread::kReads},
                {260 * kMiB, OneThread::kReads},
                {120 * kMiB, OneThread::kEither},
                {64 * kMiB, OneThread::kEither},
                {32 * kMiB, OneThread::kRefuses}};
  for (const auto& limit : limits) {
    SCOPED_TRACE(std::to_string(limit.headroom / kMiB) + " MiB");
    EXPECT_EXIT(ReadEveryWayWithin(fixtures, limit.headroom, limit.oneThread), ::testing::ExitedWithCode(0), "");
  }
}

// Threads the system does not start (their stacks cannot be had) leave the
// file to the calling thread: the read reads it as on one thread.
TEST_F(ReadAddressSpaceDeathTest, ThreadsThatDoNotStartLeaveTheReadToOneThread) {
  auto readWithHugeStacks = [this] {
    std::vector<std::string> one;
    for (const Fixture& f : fixtures) one.push_back(ReadOutcome(f, 1));
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);  // more than the machine gives
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
    for (size_t i = 0; i < fixtures.size(); ++i) {
      uint64_t workerShare = 1;
      const std::string many = ReadOutcome(fixtures[i], 4, &workerShare);
      if (many != one[i] || one[i].rfind("ok", 0) != 0 || workerShare != 0) {
        std::fprintf(stderr, "%s (workers' share %llu): %.200s\none thread: %.200s\n", fixtures[i].path.c_str(),
                     static_cast<unsigned long long>(workerShare), many.c_str(), one[i].c_str());
        _exit(1);
      }
    }
    _exit(0);
  };
  EXPECT_EXIT(readWithHugeStacks(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
