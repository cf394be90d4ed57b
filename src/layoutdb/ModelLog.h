// Logging of the layout model. Notices that reach the user go through a sink
// the application installs (it forwards them to the toolkit's log); without
// one they are written to stderr. TraceMsg is the debug trace: it does nothing.
#pragma once

enum class ModelLogLevel { Error, Message };

using ModelLogSink = void (*)(ModelLogLevel level, const char* text);

// Installs the sink (null restores the stderr default); returns the old one.
ModelLogSink SetModelLogSink(ModelLogSink sink);

// printf-style notice at the given level.
void ModelLog(ModelLogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

inline void TraceMsg(const char*, ...) {}
