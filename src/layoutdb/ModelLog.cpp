/*
 * Formats model notices printf-style and hands them to one process-wide sink. The sink is held
 * atomically, so it can be swapped while other threads are logging. With no sink installed, each
 * notice goes to stderr, prefixed "Error: " at error level.
 */
#include "layoutdb/ModelLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/LayoutError.h"

namespace {

// Borrows the printf formatting of the error classes.
struct Formatter : CLayoutErrorBase {
  using CLayoutErrorBase::FormatV;
};

void StderrSink(ModelLogLevel level, const char* text) {
  std::fprintf(stderr, "%s%s\n", level == ModelLogLevel::Error ? "Error: " : "", text);
}

std::atomic<ModelLogSink> g_sink{nullptr};

}  // namespace

ModelLogSink SetModelLogSink(ModelLogSink sink) { return g_sink.exchange(sink); }

void ModelLog(ModelLogLevel level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = Formatter::FormatV(fmt, ap);
  va_end(ap);
  ModelLogSink sink = g_sink.load();
  (sink ? sink : StderrSink)(level, text.c_str());
}
