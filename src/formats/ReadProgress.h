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
// allocation somewhere.
uint64_t DefaultReadMemoryBudget();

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
