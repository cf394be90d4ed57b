// Progress of one file read or scan: the host's modal progress dialog, the
// status text in field 0, cancel and resume. The dialog, the status
// bar and the callers' memory checks are touched only when the read position
// passes the next threshold (about every 1 % of small files, every 128,000
// bytes of large ones). With the quiet host nothing is shown and nothing can be
// cancelled.
#pragma once
#include <cstdint>
#include <string>

// Bytes one read may take for what it builds: half of the memory available
// now (the smaller of free memory and free address space), at least 64 MiB.
// A read that would need more stops with a message instead of failing an
// allocation somewhere. The threads of a threaded read take their space out
// of the other half (ReadThreadsWithinAddressSpace).
uint64_t DefaultReadMemoryBudget();

// True under an address-space limit with less than 49,152,000 bytes of it
// left: a read stops there with its memory message, before an allocation
// fails somewhere.
bool AddressSpaceRunningLow();

// Address space one thread of a threaded read reserves beside what the
// layout takes: its stack and its private-heap arena's segments (the one it
// fills, and twice a segment while the next one is placed).
uint64_t ReadThreadBytes();
// Of the `threads` a read would run (n threads start n: the file's reader or
// scout and n - 1 workers; extraBytes more go with them, a gzip OASIS file's
// inflating thread and ring), those that fit in `space`, the address space
// the process may still map (negative: no limit, all of them): the most
// whose reservations, perThread bytes each, take at most a quarter of it, or
// 1 (no thread started) when two do not fit. The layout's budget is half of
// the space, as on one thread, and a quarter stays for what the read uses
// beside the layout: a threaded read reads what the one-thread read reads.
unsigned ReadThreadsForSpace(unsigned threads, uint64_t extraBytes, long long space, uint64_t perThread);
// The same for this process now, with ReadThreadBytes() per thread. Under a
// limit the general heap keeps one arena (osvm::BoundAllocatorArenas): an
// arena of a thread's own would take 64 MiB of the space.
unsigned ReadThreadsWithinAddressSpace(unsigned threads, uint64_t extraBytes);

// Processors this process may run on: those of its affinity mask, fewer
// when a cgroup (v2) cpu.max quota allows less time; at least 1.
unsigned UsableCpus();
// The processors a cgroup v2 cpu.max text ("QUOTA PERIOD", "max PERIOD")
// allows, rounded up; 0 when it sets no limit or cannot be read.
unsigned CpusOfCpuMax(const char* text);

// Threads a layout read uses by default: 1 on one usable processor, else
// the usable processors, at least kMinSharedReadThreads (one worker leaves
// the main run waiting for it) and at most kMaxDefaultReadThreads.
constexpr unsigned kMinSharedReadThreads = 4;
constexpr unsigned kMaxDefaultReadThreads = 8;
unsigned DefaultReadThreads();
// Threads a plain GDSII read uses by default: the usable processors, at most
// kMaxDefaultReadThreads. Its main run reads the parts no worker has started
// itself, so one worker is enough to share two processors.
unsigned DefaultGdsReadThreads();

class CReadProgress {
 public:
  // The step for a file of this size: min(0.01, 128000 / size), 0.01 for 0.
  static double StepFor(uint64_t fileSize);

  // Opens the host's progress dialog and resets the threshold; the step is
  // StepFor(fileSize).
  void Open(const std::string& title, const std::string& message, uint64_t fileSize);
  void SetStep(double step) { m_step = step; }
  double GetStep() const { return m_step; }

  // True when position has passed the threshold; the caller then calls Report.
  bool Due(uint64_t position) const { return position >= m_nextPosition; }
  double Fraction(uint64_t position) const;
  // Writes the status text (a printf format taking the percent as a double),
  // moves the threshold one step on and asks the dialog. Returns false when
  // the user cancelled and refused to resume.
  bool Report(uint64_t position, const char* statusFormat);

 private:
  uint64_t m_size = 0;
  double m_step = 0.01;
  double m_threshold = 0.0;
  uint64_t m_nextPosition = 0;  // first position whose fraction reaches the threshold
  void UpdateNextPosition();
  bool m_capAtOne = true;

 public:
  // gzip input measures compressed bytes, whose fraction is not capped at 1.
  void SetCapAtOne(bool cap) { m_capAtOne = cap; }
};
