// Support for tests that run inside a wxApp under a display: the wx log
// messages of the running test are recorded so tests can assert them, and
// every wx assertion failure is a test failure; and the pause a user makes
// between two clicks on the same spot.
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

// The toolkit's double-click interval in milliseconds (500 where the toolkit
// tells none).
int DoubleClickMillis();
// The pause of a user between two separate clicks (or presses) on the same
// spot: waits out the double-click interval, handling events meanwhile, so
// that the toolkit takes the next press as a press of its own and not as the
// second half of a double click, however fast the test runs up to it.
void PauseBetweenClicks();

}  // namespace guitest
