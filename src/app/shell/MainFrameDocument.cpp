// The main frame's document commands: save the view as a picture, print,
// preview, printer setup and page setup; the 3D window and its commands.
#include <wx/cmndata.h>
#include <wx/dynlib.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <memory>

#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "document/BriselDoc.h"
#include "view/BriselPrintout.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasCommands.h"
#include "view3d/View3DLaunch.h"

namespace {

// The page-setup margins, 20 each without page-setup settings.
PageMargins PageSetupMargins() {
  PageMargins m;
  const wxPageSetupDialogData* setup = ThePageSetupData();
  if (!setup) return m;
  m.left = setup->GetMarginTopLeft().x;
  m.top = setup->GetMarginTopLeft().y;
  m.right = setup->GetMarginBottomRight().x;
  m.bottom = setup->GetMarginBottomRight().y;
  return m;
}

wxPrintData CurrentPrintData() {
  const wxPrintData* data = ThePrintData();
  return data ? *data : wxPrintData();
}

void KeepPrintData(const wxPrintData& data) {
  if (wxPrintData* kept = ThePrintData()) *kept = data;
}

CWBriselPrintout* NewPrintout(CWBriselScrWindow* canvas) {
  auto* printout = new CWBriselPrintout("My printout");
  printout->SetCanvas(canvas);
  printout->SetMargins(PageSetupMargins());
  return printout;
}

}  // namespace

void CWMainFrame::OnSaveAsImage(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (canvas && canvas->GetDocument()) canvas->SaveAsImage();
}

void CWMainFrame::OnSaveAsGDS(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  if (canvas && canvas->GetDocument()) canvas->GetCommands().SaveAsGDS();
}

void CWMainFrame::OnAddFile(wxCommandEvent&) {
  wxDocManager* manager = GetDocumentManager();
  auto* doc = manager ? dynamic_cast<CWBriselDoc*>(manager->GetCurrentDocument()) : nullptr;
  if (!doc || !doc->GetFilePath() || !doc->GetLoader()) return;
  const wxString wildcard =
      "GDSII files (*.gds;*.gds.gz)|*.gds;*.gds.gz|OASIS files (*.oas;*.oas.gz)|*.oas;*.oas.gz|all files (*.*)|*.*";
  wxString path;
  if (m_chooseOpenFile) {
    path = m_chooseOpenFile(this, "Choose layout file", wildcard);
  } else {
    wxFileDialog dialog(this, "Choose layout file", "", "", wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
  }
  if (path.empty()) return;
  doc->AddLayoutFile(path.utf8_string());
  UpdateDocControls();
}

void CWMainFrame::OnPrint(wxCommandEvent&) {
  wxPrintDialogData dialogData(CurrentPrintData());
  wxPrinter printer(&dialogData);
  std::unique_ptr<CWBriselPrintout> printout(NewPrintout(GetActiveCanvas()));
  // The page shows the finished picture (drawn now when there is none): a
  // view that cannot be drawn is not printed as an empty page.
  if (!printout->TakePicture()) {
    Ask("There is no picture of the view to print.", "Printing", wxOK);
    return;
  }
  if (printer.Print(this, printout.get(), true)) {
    KeepPrintData(printer.GetPrintDialogData().GetPrintData());
  } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    Ask("There was a problem printing.\nPerhaps your current printer is not set correctly?", "Printing", wxOK);
  } else {
    Ask("You canceled printing", "Printing", wxOK);
  }
}

void CWMainFrame::OnPrintPreview(wxCommandEvent&) {
  CWBriselScrWindow* canvas = GetActiveCanvas();
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return;
  const char* name = doc->GetActiveTopStructureName();
  const wxString title =
      name && *name ? wxString::Format("Print Preview:\"%s\"", wxString::FromUTF8(name)) : wxString("Print Preview");
  canvas->SetPrinting(true);
  wxPrintDialogData dialogData(CurrentPrintData());
  // The preview owns both printouts from here on.
  auto* preview = new wxPrintPreview(NewPrintout(canvas), NewPrintout(canvas), &dialogData);
  if (!preview->IsOk()) {
    delete preview;
    Ask("There was a problem previewing.\nPerhaps your current printer is not set correctly?", "Previewing", wxOK);
    canvas->SetPrinting(false);
    return;
  }
  auto* frame = new CWBriselPrPreviewFrame(preview, this, title, wxPoint(20, 20), wxSize(700, 700),
                                           wxDEFAULT_FRAME_STYLE, "frame");
  frame->SetCanvas(canvas);
  // On the screen, not on the main frame: a frame the window manager has
  // just maximised may not have told its new place and size yet, and a
  // window centred on a stale rectangle ends up in the screen's corner.
  frame->CentreOnScreen(wxBOTH);
  frame->Initialize();
  frame->Show(true);
}

void CWMainFrame::OnPrinterSetup(wxCommandEvent&) {
  wxPrintDialogData dialogData(CurrentPrintData());
  wxPrintDialog dialog(this, &dialogData);
  dialog.ShowModal();
  KeepPrintData(dialog.GetPrintDialogData().GetPrintData());
}

void CWMainFrame::OnPageSetup(wxCommandEvent&) {
  wxPageSetupDialogData* setup = ThePageSetupData();
  if (!setup) return;
  *setup = CurrentPrintData();
  wxPageSetupDialog dialog(this, setup);
  dialog.ShowModal();
  KeepPrintData(dialog.GetPageSetupDialogData().GetPrintData());
  *setup = dialog.GetPageSetupDialogData();
}

View3DOptions CWMainFrame::Get3DOptions() const {
  View3DOptions o;
  o.topBottomWireframe = m_3dTopBottomWire;
  o.sideWireframe = m_3dSideWire;
  o.rotateAboutOrigin = m_3dRotateOrigin;
  for (int i = 0; i < 3; ++i) o.light[i] = m_3dLight[i];
  o.background = m_3dBgColour;
  o.axis = m_3dAxisColour;
  o.showAxis = m_3dShowAxis;
  return o;
}

namespace {
CWBriselDoc* CurrentLayoutDoc(wxDocManager* manager) {
  return manager ? dynamic_cast<CWBriselDoc*>(manager->GetCurrentDocument()) : nullptr;
}
}  // namespace

bool CWMainFrame::LoadOpenGL(const char* library) {
  wxDynamicLibrary probe;
  {
    wxLogNull quiet;
    if (probe.Load(library, wxDL_DEFAULT | wxDL_VERBATIM | wxDL_QUIET)) {
      probe.Unload();
      return true;
    }
  }
  // The box names no icon of its own: the toolkit picks its default.
  Ask(wxString::Format("Library %s is not loaded!", library), "Load error!", wxOK);
  return false;
}

void CWMainFrame::OnShow3DView(wxCommandEvent&) {
  if (!LoadOpenGL()) return;
  CWBriselDoc* doc = CurrentLayoutDoc(GetDocumentManager());
  if (!doc) return;
  Show3DView(doc);
}

// The 3D window's commands for the current document: its options and the
// keys of its own zoom commands.
void CWMainFrame::On3DOptions(wxCommandEvent&) { Set3DViewOptions(CurrentLayoutDoc(GetDocumentManager())); }
void CWMainFrame::On3DZoomIn(wxCommandEvent&) { Send3DKey(CurrentLayoutDoc(GetDocumentManager()), 'Z'); }
void CWMainFrame::On3DZoomOut(wxCommandEvent&) { Send3DKey(CurrentLayoutDoc(GetDocumentManager()), 'z'); }
void CWMainFrame::On3DFit(wxCommandEvent&) { Send3DKey(CurrentLayoutDoc(GetDocumentManager()), 'f'); }
void CWMainFrame::On3DReset(wxCommandEvent&) { Send3DKey(CurrentLayoutDoc(GetDocumentManager()), 'r'); }
