// main() of the GUI test executables: starts wx, routes wx assertion failures
// into GoogleTest and records wx log messages, then runs every test; and the
// user's pause between two clicks that the tests share.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <chrono>

#include "support/GuiTest.h"

namespace guitest {
namespace {
std::vector<LogEntry>& Log() {
  static std::vector<LogEntry> entries;
  return entries;
}

class RecordingLog : public wxLog {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
    Log().push_back({level, msg.ToStdString()});
  }
};

void OnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.c_str().AsChar(), line)
      << "wx assertion failed in " << func << ": " << cond << " " << msg;
}

class ClearLogPerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Log().clear(); }
};
}  // namespace

const std::vector<LogEntry>& LoggedMessages() { return Log(); }
void ClearLog() { Log().clear(); }
bool LogContains(const std::string& text) {
  for (const auto& e : Log()) {
    if (e.text.find(text) != std::string::npos) return true;
  }
  return false;
}

int DoubleClickMillis() {
  const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
  return ms > 0 ? ms : 500;
}

void PauseBetweenClicks() {
  // A margin over the interval: the display server stamps the presses, a
  // little after they are sent.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DoubleClickMillis() + 100);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  wxTheApp->ProcessPendingEvents();
}
}  // namespace guitest

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};
wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start the GUI toolkit (is a display set?)\n");
    return 2;
  }
  wxSetAssertHandler(guitest::OnWxAssert);
  delete wxLog::SetActiveTarget(new guitest::RecordingLog);
  ::testing::UnitTest::GetInstance()->listeners().Append(new guitest::ClearLogPerTest);
  int rc = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return rc;
}
