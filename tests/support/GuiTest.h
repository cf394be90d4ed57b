// Support for tests that run inside a wxApp under a display: the wx log
// messages of the running test are recorded so tests can assert them, and
// every wx assertion failure is a test failure.
#pragma once
#include <string>
#include <vector>

namespace guitest {

struct LogEntry {
  unsigned long level;  // wxLogLevel
  std::string text;
};

// Messages logged since the last ClearLog (every test starts with an empty log).
const std::vector<LogEntry>& LoggedMessages();
void ClearLog();
// True when some logged message contains the text.
bool LogContains(const std::string& text);

}  // namespace guitest
