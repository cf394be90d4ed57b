// Collects what the process writes to stderr (where the toolkit's drawing
// libraries put their complaints) from construction until Text().
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    m_fd = mkstemp(m_name);
    if (m_fd < 0) return;
    m_saved = dup(2);
    dup2(m_fd, 2);
  }
  ~StderrCapture() {
    Restore();
    if (m_fd >= 0) std::remove(m_name);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  bool Ok() const { return m_fd >= 0; }
  // Ends the capture and gives what was written.
  std::string Text() {
    Restore();
    std::ifstream in(m_name);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  void Restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    close(m_fd);
    m_saved = -1;
  }

  char m_name[40] = "/tmp/quarnel-stderr-XXXXXX";
  int m_fd = -1;
  int m_saved = -1;
};
