// The start of the benchmark tools that read a layout through the viewer's
// own document: the toolkit is started (the tool runs itself again under
// xvfb-run when there is no display, since glyphs and screen metrics need
// one), a host without boxes is installed, the file is opened on the
// non-interactive road (no scan or load selection dialog), the structure to
// show is made the active top structure and the document handed to the
// tool's work.
#pragma once
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/BriselDoc.h"
#include "document/core/DocumentHost.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"

// The host of a run without a frame: no progress, no boxes.
class HeadlessHost : public IDocumentHost {
 public:
  void ShowMessage(const std::string& caption, const std::string& message, bool) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  }
  // Nobody is there to pick: the open takes the non-interactive road.
  bool GetInteractiveLoad() const override { return false; }
};

// Takes "--structure NAME" out of the arguments; returns NAME, or an empty
// string when the option is absent. *bad is set when NAME is missing.
inline std::string TakeStructureOption(int& argc, char** argv, bool* bad) {
  std::string name;
  *bad = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--structure") != 0) continue;
    if (i + 1 >= argc) {
      *bad = true;
      return name;
    }
    name = argv[i + 1];
    for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
    argc -= 2;
    break;
  }
  return name;
}

// The index in the document's top list of the structure named, or, for an
// empty name, of the first top structure with the deepest hierarchy; -1
// when there is none.
inline int ChooseTopStructure(const CWBriselDoc& doc, const std::string& name) {
  const auto& tops = doc.GetTopList();
  int best = -1, bestDepth = -1;
  for (size_t i = 0; i < tops.size(); ++i) {
    CGDSStructure* s = tops[i].structure;
    if (!s || !s->GetName()) continue;
    if (!name.empty()) {
      if (name == s->GetName()) return static_cast<int>(i);
      continue;
    }
    int depth = 1;
    s->CalcDepth(s, &depth);
    if (depth > bestDepth) best = static_cast<int>(i), bestDepth = depth;
  }
  return best;
}

// Returns work(doc)'s status, 1 when the file cannot be read or has no
// structure to show (or none named structure, when a name is given).
template <class Work>
int RunWithHeadlessDocument(int argc, char** argv, const char* path, const std::string& structure, Work work) {
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QUARNEL_BENCH_XVFB")) {
    setenv("QUARNEL_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    std::string option = "--structure", name = structure;
    if (!name.empty()) {
      args.push_back(option.data());
      args.push_back(name.data());
    }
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
    } else if (const int index = ChooseTopStructure(*doc, structure);
               index < 0 || !doc->SetActiveTopStructure(index, true)) {
      std::printf("error: %s has no top structure %s\n", path, structure.c_str());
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
