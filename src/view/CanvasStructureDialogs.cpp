#include "view/CanvasStructureDialogs.h"

#include <map>
#include <memory>
#include <vector>

#include "base/Utils.h"
#include "document/BriselDoc.h"
#include "document/DlgStructures.h"
#include "document/core/DocumentHost.h"
#include "view/BriselScrWindow.h"

namespace {

struct CanvasDialogs {
  CWDlgStructures* hierarchy = nullptr;
  CWDlgSwitchStructures* switcher = nullptr;
};

std::map<const CWBriselScrWindow*, CanvasDialogs>& Dialogs() {
  static std::map<const CWBriselScrWindow*, CanvasDialogs> dialogs;
  return dialogs;
}

// The canvas is going: its dialogs go with it. The window is past its own
// destructor here, so it is found by address only.
void OnCanvasDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  for (auto it = Dialogs().begin(); it != Dialogs().end(); ++it) {
    if (static_cast<const wxWindow*>(it->first) != event.GetWindow()) continue;
    if (CWDlgStructures* d = it->second.hierarchy) {
      d->ReleaseData();
      d->Destroy();
    }
    if (CWDlgSwitchStructures* d = it->second.switcher) {
      d->ReleaseData();
      d->Destroy();
    }
    Dialogs().erase(it);
    return;
  }
}

CanvasDialogs* DialogsOf(CWBriselScrWindow* canvas) {
  auto [it, added] = Dialogs().emplace(canvas, CanvasDialogs{});
  if (added) canvas->Bind(wxEVT_DESTROY, OnCanvasDestroyed);
  return &it->second;
}

std::unique_ptr<std::vector<CGDSStructure*>> StructureList(CWBriselDoc* doc) {
  auto list = std::make_unique<std::vector<CGDSStructure*>>();
  doc->GetTopStructures(*list);
  return list;
}

wxString FileName(CWBriselDoc* doc) {
  const char* path = doc->GetFilePath();
  const char* base = path ? GetFileBaseName(path) : nullptr;
  return wxString::FromUTF8(base ? base : (path ? path : ""));
}

wxWindow* MainWindow() { return DocumentHostInstalled() ? dynamic_cast<wxWindow*>(&DocumentHost()) : nullptr; }

}  // namespace

void ShowHierarchyDialog(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return;
  CanvasDialogs* dialogs = DialogsOf(canvas);
  CWDlgStructures*& d = dialogs->hierarchy;
  if (!d) {
    d = new CWDlgStructures(doc, MainWindow());
    if (!d->IsLoaded()) {
      d->Destroy();
      d = nullptr;
      return;
    }
    d->SetStructureList(StructureList(doc));
    d->SetTitle("Structure Hierarchy:" + FileName(doc));
    d->SetCurrentStructure(doc->GetActiveTopStructure());
    d->SetSize(400, 400);
    d->Show();
    return;
  }
  // A visible dialog only follows the active structure; a hidden one is
  // refilled when it shows (InitDialog).
  if (d->IsShown()) {
    d->SelectStructure(doc->GetActiveTopStructure());
  } else {
    d->SetStructureList(StructureList(doc));
    d->SetCurrentStructure(doc->GetActiveTopStructure());
  }
  d->Raise();
  d->Show();
}

void ShowSwitchDialog(CWBriselScrWindow* canvas) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return;
  CanvasDialogs* dialogs = DialogsOf(canvas);
  CWDlgSwitchStructures*& d = dialogs->switcher;
  if (!d) {
    d = new CWDlgSwitchStructures(MainWindow());
    if (!d->IsLoaded()) {
      d->Destroy();
      d = nullptr;
      return;
    }
    d->SetStructureList(StructureList(doc));
    d->SetTitle("Structure Selection:" + FileName(doc));
    d->SetDocument(doc);
    d->SelectStructure(doc->GetActiveTopStructure());
    d->SetSize(400, 400);
    d->Show();
    return;
  }
  if (!d->IsShown()) d->SetStructureList(StructureList(doc));
  d->SelectStructure(doc->GetActiveTopStructure());
  d->Raise();
  d->Show();
}

CWDlgStructures* GetHierarchyDialog(const CWBriselScrWindow* canvas) {
  auto it = Dialogs().find(canvas);
  return it == Dialogs().end() ? nullptr : it->second.hierarchy;
}

CWDlgSwitchStructures* GetSwitchDialog(const CWBriselScrWindow* canvas) {
  auto it = Dialogs().find(canvas);
  return it == Dialogs().end() ? nullptr : it->second.switcher;
}
