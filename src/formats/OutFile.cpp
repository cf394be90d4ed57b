/*
 * Writes a file through a buffer into a temporary created exclusively beside the target, then
 * renames it over the target on Commit; Abandon (also run by the destructor and at the start of
 * Open) closes and unlinks the temporary. Fail keeps only the first reason, and every later step
 * checks m_failed, so Commit reports that reason and removes the temporary.
 */
#include "formats/OutFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

constexpr size_t kBufferSize = 1 << 20;

// Shared by every instance and thread, so two files opened by one process get different suffixes.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

COutFile::~COutFile() { Abandon(); }

bool COutFile::Open(const char* path) {
  Abandon();
  m_error.clear();
  m_failed = false;
  m_target = path ? path : "";
  if (m_target.empty()) {
    m_error = "no file name";
    return false;
  }
  // Beside the target, so that the rename stays on one file system. The mode
  // is that of a new file (0666 less the umask).
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.part", static_cast<long>(getpid()), g_tempCounter++);
    m_temp = m_target + suffix;
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) break;
    // Only a name clash is retried, with the next counter value; any other error ends the loop and
    // is reported below.
    if (errno != EEXIST) break;
  }
  if (m_fd < 0) {
    Fail("cannot create a file there", errno);
    m_temp.clear();
    return false;
  }
  m_buf.resize(kBufferSize);
  m_used = 0;
  return true;
}

void COutFile::Fail(const char* what, int err) {
  if (m_failed) return;
  m_failed = true;
  m_error = what;
  if (err) {
    m_error += ": ";
    m_error += std::strerror(err);
  }
}

bool COutFile::Flush() {
  size_t done = 0;
  while (!m_failed && done < m_used) {
    ssize_t n = ::write(m_fd, m_buf.data() + done, m_used - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", errno);
    } else if (n == 0) {
      Fail("cannot write", EIO);
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // The buffer is emptied even after a failure, so later Puts reuse it and Commit still fails.
  m_used = 0;
  return !m_failed;
}

void COutFile::FlushOrGrow(size_t n) {
  if (m_fd >= 0) Flush();
  // After a flush m_used is 0, so this grows only for a request larger than the buffer; before
  // Open the buffer grows to hold everything.
  if (m_used + n > m_buf.size()) m_buf.resize(m_used + n);
}

bool COutFile::Commit() {
  if (m_fd < 0) {
    if (!m_failed) Fail("the file is not open", 0);
    return false;
  }
  Flush();
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && !m_failed) Fail("cannot write", errno);
  if (!m_failed && std::rename(m_temp.c_str(), m_target.c_str()) != 0) Fail("cannot replace the file", errno);
  if (m_failed) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
    return false;
  }
  m_temp.clear();
  m_buf.clear();
  m_buf.shrink_to_fit();
  return true;
}

void COutFile::Abandon() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
  }
  m_used = 0;
}
