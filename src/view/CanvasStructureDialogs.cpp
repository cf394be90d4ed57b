#include "view/CanvasStructureDialogs.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <memory>
#include <vector>

#include "base/Utils.h"
#include "document/BriselDoc.h"
#include "document/DlgStructures.h"
#include "document/core/DocumentHost.h"
#include "view/CanvasCommands.h"
#include "view/CanvasFeatureHost.h"
#include "view/ExportDialogs.h"
#include "view/ViewDialogs.h"

namespace {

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

// The first size of a structure dialog, once shown (its texts filled): 400 x
// 400 pixels, larger where its controls need more (the statistics line of a
// large structure is wider), within the display; then centred on the main
// window when it is shown, else on the screen.
void PlaceAtFirstShowing(wxDialog* d) {
  wxSize size(400, 400);
  if (wxSizer* sizer = d->GetSizer()) size.IncTo(sizer->ComputeFittingWindowSize(d));
  wxWindow* parent = d->GetParent();
  const int index = wxDisplay::GetFromWindow(parent && parent->IsShown() ? parent : d);
  size.DecTo(wxDisplay(static_cast<unsigned>(index == wxNOT_FOUND ? 0 : index)).GetClientArea().GetSize());
  d->SetSize(size);
  if (parent && parent->IsShown()) {
    d->CentreOnParent();
  } else {
    d->CentreOnScreen();
  }
}

// Raises a structure dialog and shows it when hidden. wxGTK's wxDialog::Show
// initialises the dialog again even when it is shown already (its list
// refilled, the tree closed, the options reset): a visible one is only raised.
void RaiseAndShow(wxDialog* d) {
  d->Raise();
  if (!d->IsShown()) d->Show();
}

}  // namespace

wxBEGIN_EVENT_TABLE(CWCanvasStructureDialogs, wxEvtHandler)
  EVT_MENU(kCmdShowHierarchy, CWCanvasStructureDialogs::OnShowHierarchy)
  EVT_MENU(kCmdShowStructures, CWCanvasStructureDialogs::OnShowStructures)
wxEND_EVENT_TABLE()

CWCanvasStructureDialogs::~CWCanvasStructureDialogs() {
  if (CWDlgStructures* d = m_hierarchy) {
    d->ReleaseData();
    d->Destroy();
  }
  if (CWDlgSwitchStructures* d = m_switcher) {
    d->ReleaseData();
    d->Destroy();
  }
}

void CWCanvasStructureDialogs::OnShowHierarchy(wxCommandEvent&) { ShowHierarchy(); }
void CWCanvasStructureDialogs::OnShowStructures(wxCommandEvent&) { ShowSwitcher(); }

void CWCanvasStructureDialogs::ShowHierarchy() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return;
  CWDlgStructures*& d = m_hierarchy;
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
    PlaceAtFirstShowing(d);
    return;
  }
  // A fresh list and the active structure: a hidden dialog is initialised
  // again when shown, a visible one only follows the selection.
  d->SetStructureList(StructureList(doc));
  d->SetCurrentStructure(doc->GetActiveTopStructure());
  d->SelectStructure(doc->GetActiveTopStructure());
  RaiseAndShow(d);
}

void CWCanvasStructureDialogs::ShowSwitcher() {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return;
  CWDlgSwitchStructures*& d = m_switcher;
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
    // OK hands the structure shown to the dialogs whose "Choose..." opened
    // this one.
    d->SetChoiceHandler([this](const char* name) {
      if (CWDlgGoToLocation* goTo = m_canvas->GetGoToDialog()) goTo->SetStructureName(name);
      if (CWDlgExtractLayout* extract = m_commands->GetExtractDialog()) extract->SetStructureName(name);
    });
    d->SelectStructure(doc->GetActiveTopStructure());
    d->SetSize(400, 400);
    d->Show();
    PlaceAtFirstShowing(d);
    return;
  }
  d->SetStructureList(StructureList(doc));
  d->SelectStructure(doc->GetActiveTopStructure());
  RaiseAndShow(d);
}
