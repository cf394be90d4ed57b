// Exceptions of the layout model and the readers and writers. CGDSError is
// raised by the layout model and the GDSII side, COASError by the OASIS side;
// both carry a message, a title naming the place, and a code (always 0). They
// are thrown by value and caught by reference; the loader reports the message.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>

class CLayoutErrorBase {
 public:
  CLayoutErrorBase(const char* message, const char* title, int code)
      : m_message(message ? message : ""), m_title(title ? title : ""), m_code(code) {}
  virtual ~CLayoutErrorBase() = default;

  const std::string& GetMessage() const { return m_message; }
  const std::string& GetTitle() const { return m_title; }
  int GetCode() const { return m_code; }
  const char* what() const { return m_message.c_str(); }

 protected:
  // printf-style message text.
  static std::string FormatV(const char* fmt, va_list ap) {
    char small[512];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    std::string out;
    if (n < 0) {
      out = fmt;
    } else if (static_cast<size_t>(n) < sizeof small) {
      out.assign(small, static_cast<size_t>(n));
    } else {
      out.resize(static_cast<size_t>(n) + 1);
      std::vsnprintf(&out[0], out.size(), fmt, ap2);
      out.resize(static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
  }

 private:
  std::string m_message;
  std::string m_title;
  int m_code;
};

// The error types below, each with a printf-style Format:
//   CGDSError::Format("GDSError", "Bad record %d", n)
template <class Self>
class CLayoutError : public CLayoutErrorBase {
 public:
  using CLayoutErrorBase::CLayoutErrorBase;
  static Self Format(const char* title, const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, fmt);
    std::string msg = FormatV(fmt, ap);
    va_end(ap);
    return Self(msg.c_str(), title, 0);
  }
};

class CGDSError : public CLayoutError<CGDSError> {
 public:
  CGDSError(const char* message, const char* title, int code = 0) : CLayoutError(message, title, code) {}
};

class COASError : public CLayoutError<COASError> {
 public:
  COASError(const char* message, const char* title, int code = 0) : CLayoutError(message, title, code) {}
};
