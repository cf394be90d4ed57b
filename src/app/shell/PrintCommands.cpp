// The main frame's picture and printing commands: save the view as a
// picture, print, preview, printer setup and page setup.
#include <wx/cmndata.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <memory>

#include "app/shell/MainFrame.h"
#include "app/shell/ShellMenus.h"
#include "document/BriselDoc.h"
#include "view/BriselPrintout.h"
#include "view/BriselScrWindow.h"

namespace {

// The page-setup margins, 20 each without page-setup settings.
PageMargins PageSetupMargins() {
  // Takes x and y of the top-left and bottom-right margins from the page setup; without page setup
  // data the PageMargins defaults stay.
  PageMargins m;
  if (!ThePageSetupData) return m;
  m.left = ThePageSetupData->GetMarginTopLeft().x;
  m.top = ThePageSetupData->GetMarginTopLeft().y;
  m.right = ThePageSetupData->GetMarginBottomRight().x;
  m.bottom = ThePageSetupData->GetMarginBottomRight().y;
  return m;
}

// A copy, so dialogs work on it and the global changes only through KeepPrintData, which does
// nothing without it.
wxPrintData CurrentPrintData() { return ThePrintData ? *ThePrintData : wxPrintData(); }

void KeepPrintData(const wxPrintData& data) {
  if (ThePrintData) *ThePrintData = data;
}

// The caller owns the printout; margins are read afresh on each call.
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

// The dialog data starts from a copy of the stored print data.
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
  // The true shows the print dialog first; only a successful print keeps its settings, and a
  // failure that is not wxPRINTER_ERROR is reported as a cancel.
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
  // The title quotes the top structure's name only when it is non-empty.
  const char* name = doc->GetActiveTopStructureName();
  const wxString title =
      name && *name ? wxString::Format("Print Preview:\"%s\"", wxString::FromUTF8(name)) : wxString("Print Preview");
  // The canvas is marked as printing before the preview is built, and cleared again here only when
  // the preview fails.
  canvas->SetPrinting(true);
  wxPrintDialogData dialogData(CurrentPrintData());
  // The preview owns both printouts from here on.
  auto* preview = new wxPrintPreview(NewPrintout(canvas), NewPrintout(canvas), &dialogData);
  if (!preview->IsOk()) {
    // Deleting the preview also deletes both printouts it owns.
    delete preview;
    Ask("There was a problem previewing.\nPerhaps your current printer is not set correctly?", "Previewing", wxOK);
    canvas->SetPrinting(false);
    return;
  }
  auto* frame = new CWBriselPrPreviewFrame(preview, this, title, wxPoint(20, 20), wxSize(700, 700),
                                           wxDEFAULT_FRAME_STYLE, "frame");
  frame->SetCanvas(canvas);
  frame->Centre(wxBOTH);
  frame->Initialize();
  frame->Show(true);
}

void CWMainFrame::OnPrinterSetup(wxCommandEvent&) {
  wxPrintDialogData dialogData(CurrentPrintData());
  wxPrintDialog dialog(this, &dialogData);
  dialog.ShowModal();
  // The print data is kept whichever button closes the dialog.
  KeepPrintData(dialog.GetPrintDialogData().GetPrintData());
}

// The page setup starts from the current print data, and afterwards both globals take the dialog's
// result.
void CWMainFrame::OnPageSetup(wxCommandEvent&) {
  if (!ThePageSetupData) return;
  *ThePageSetupData = CurrentPrintData();
  wxPageSetupDialog dialog(this, ThePageSetupData);
  dialog.ShowModal();
  KeepPrintData(dialog.GetPageSetupDialogData().GetPrintData());
  *ThePageSetupData = dialog.GetPageSetupDialogData();
}
