// The start of the benchmark tools that read a layout through the viewer's
// own document: the toolkit is started (the tool runs itself again under
// xvfb-run when there is no display, since glyphs and screen metrics need
// one), a host without boxes is installed, the file is opened and the
// document handed to the tool's work.
#pragma once
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "document/BriselDoc.h"
#include "document/core/DocumentHost.h"
#include "layoutdb/ModelLog.h"

// The host of a run without a frame: no progress, no boxes.
class HeadlessHost : public IDocumentHost {
 public:
  void ShowMessage(const std::string& caption, const std::string& message, bool) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  }
};

// Returns work(doc)'s status, 1 when the file cannot be read or has no
// structure to show.
template <class Work>
int RunWithHeadlessDocument(int argc, char** argv, const char* path, Work work) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QUARNEL_BENCH_XVFB")) {
    setenv("QUARNEL_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "error: no display and xvfb-run could not be started\n");
    return 1;
  }
  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "error: the toolkit could not start\n");
    return 1;
  }
  wxLog::SetActiveTarget(new wxLogStderr());
  SetModelLogSink([](ModelLogLevel, const char*) {});
  HeadlessHost host;
  InstallDocumentHost(&host);
  int status = 0;
  {
    CWBriselDoc* doc = new CWBriselDoc();
    if (!doc->OnOpenDocument(wxString::FromUTF8(path)) || !doc->GetActiveTopStructure()) {
      std::printf("error: cannot read %s\n", path);
      status = 1;
    } else {
      status = work(doc);
    }
    delete doc;
  }
  InstallDocumentHost(nullptr);
  wxEntryCleanup();
  return status;
}
