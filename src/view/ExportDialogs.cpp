/*
 * Holds two export dialogs, both loaded from XRC, with their controls looked up by name. The
 * vertices dialog passes orientation, precision, flattening and top-cell choice to
 * CWPolygVrtxWriter, which writes the library's polygon vertices to a text file. The
 * layout-extraction dialog reads a window given as centre and size, builds an ExtractionRecord
 * with a clipper and hands it to CDBGDSWriter, which writes a GDS file. Messages go through the
 * document host when one is installed, and the main frame is raised after OK or Cancel.
 */
#include "view/ExportDialogs.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cinttypes>
#include <cmath>
#include <memory>

#include "document/core/DocumentHost.h"
#include "document/BriselDoc.h"
#include "base/LayoutError.h"
#include "formats/GDSWriter.h"
#include "formats/PolygVrtxWriter.h"
#include "view/EditDialogHost.h"

// The title is "Message" on both routes, so a message looks the same with or without a document
// host.
void ShowExportMessage(const wxString& message) {
  if (DocumentHostInstalled()) DocumentHost().ShowMessage("Message", message.utf8_string(), false);
  else wxMessageBox(message, "Message", wxOK | wxCENTRE);
}

// Does nothing when there is no application object or no top window.
void RaiseMainFrame() {
  wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!top) return;
  top->Raise();
  top->SetFocus();
}

namespace {
// Returns null both when no window has that name and when the window is of another type; callers
// read null as "use the default".
template <class T>
T* Control(wxWindow* dlg, const char* name) {
  return dynamic_cast<T*>(dlg->FindWindow(XRCID(name)));
}
}  // namespace

// ------------------------------------------------------------ export vertices

CWDlgExportVertices::CWDlgExportVertices(wxWindow* parent, CWBriselDoc* doc, IEditDialogHost* host)
    : m_doc(doc), m_host(host) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_export_vertices");
  Bind(wxEVT_BUTTON, &CWDlgExportVertices::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgExportVertices::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CWDlgExportVertices::OnSaveAs, this, XRCID("dlg_export_vertices_out_fname_saveas_btn"));
}

// Only clears the pointers; neither the document nor the host is deleted here.
CWDlgExportVertices::~CWDlgExportVertices() {
  m_doc = nullptr;
  m_host = nullptr;
}

void CWDlgExportVertices::SetPrecision(int precision) {
  if (auto* spin = Control<wxSpinCtrl>(this, "dlg_export_vertices_precision_spinctrl")) spin->SetValue(precision);
}

int CWDlgExportVertices::GetPrecision() const {
  // FindWindow is not const, hence the cast; without the spin control the precision reads as 0.
  auto* spin = Control<wxSpinCtrl>(const_cast<CWDlgExportVertices*>(this), "dlg_export_vertices_precision_spinctrl");
  return spin ? spin->GetValue() : 0;
}

// The result of DoExport is ignored: on an empty file name DoExport returns before closing, so the
// dialog stays open with its message.
void CWDlgExportVertices::OnOK(wxCommandEvent&) {
  DoExport();
  RaiseMainFrame();
}

void CWDlgExportVertices::OnCancel(wxCommandEvent&) {
  if (IsModal()) EndModal(wxID_CANCEL);
  else Hide();
  RaiseMainFrame();
}

// All settings are read while the dialog is still open. Missing controls default to orientation 0,
// all top cells and flattening on. It returns false only for an empty file name; a missing library
// or a write error still returns true.
bool CWDlgExportVertices::DoExport() {
  wxBusyCursor busy;
  auto* name = Control<wxTextCtrl>(this, "dlg_export_vertices_output_fname");
  wxString path = name ? name->GetValue() : wxString();
  if (path.empty()) {
    ShowExportMessage("Please specify the output file name!");
    return false;
  }
  auto* orient = Control<wxRadioBox>(this, "dlg_export_vertices_orient_rdbox");
  auto* tops = Control<wxRadioBox>(this, "dlg_export_topcells_rdbox");
  auto* flatten = Control<wxCheckBox>(this, "dlg_export_vertices_flatten_chkbox");
  int orientation = orient ? orient->GetSelection() : 0;
  // Selection 1 limits the export to the document's active top structure; any other choice, or no
  // radio box, exports every top cell.
  bool current = tops && tops->GetSelection() == 1;
  int precision = GetPrecision();
  bool flat = flatten ? flatten->GetValue() : true;
  // Ending the modal loop hides the dialog (hiding first would end it with Cancel).
  if (IsModal()) EndModal(wxID_OK);
  else Hide();

  CGDSLib* lib = m_doc ? m_doc->GetLib() : nullptr;
  // The dialog is already closed at this point, so without a library nothing is written and
  // nothing is reported.
  if (!lib) return true;
  CWPolygVrtxWriter writer(lib, m_doc);
  writer.SetOrientation(orientation);
  writer.SetPrecision(precision);
  writer.SetFlatten(flat);
  if (current) writer.SetTopStructure(m_doc->GetActiveTopStructure());
  std::string file = path.utf8_string();
  try {
    writer.Write(file.c_str());
    // The saved-file note appears only when at least one boundary was written; a CGDSError is
    // logged instead of being rethrown.
    if (writer.GetBoundariesWritten() > 0) wxLogMessage("Output has been saved to file:\n'%s'", path);
  } catch (const CGDSError& e) {
    wxLogMessage("Error:%s\n", wxString::FromUTF8(e.GetMessage()));
  }
  return true;
}

// The overwrite prompt appears here, before the path is stored; cancelling leaves the field
// unchanged.
void CWDlgExportVertices::OnSaveAs(wxCommandEvent&) {
  wxFileDialog dlg(this, "Choose output file", "", "", "txt files (*.txt)|*.txt|all files (*.*)|*.*",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return;
  if (auto* name = Control<wxTextCtrl>(this, "dlg_export_vertices_output_fname")) name->SetValue(dlg.GetPath());
}

// ------------------------------------------------------------ extract layout

CWDlgExtractLayout::CWDlgExtractLayout(wxWindow* parent) {
  wxXmlResource::Get()->LoadDialog(this, parent, "dlg_extract_layout");
  Bind(wxEVT_BUTTON, &CWDlgExtractLayout::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CWDlgExtractLayout::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_BUTTON, &CWDlgExtractLayout::OnPreview, this, wxID_PREVIEW);
  Bind(wxEVT_BUTTON, &CWDlgExtractLayout::OnChooseStructure, this, XRCID("extrlyt_out_struc_choose_btn"));
  Bind(wxEVT_BUTTON, &CWDlgExtractLayout::OnSaveAs, this, XRCID("extrlyt_out_fname_saveas_btn"));
  Bind(wxEVT_CHECKBOX, &CWDlgExtractLayout::OnFlatten, this, XRCID("extrlyt_flatten_chkbox"));
  Bind(wxEVT_CHECKBOX, &CWDlgExtractLayout::OnOutRegion, this, XRCID("extrlyt_outregion_chkbox"));
  // Closing the window hides it: the canvas keeps the dialog.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    Hide();
    RaiseMainFrame();
  });
}

CWDlgExtractLayout::~CWDlgExtractLayout() {
  m_doc = nullptr;
  m_host = nullptr;
}

// A null name leaves the field as it is.
void CWDlgExtractLayout::SetStructureName(const char* name) {
  if (!name) return;
  if (auto* t = Control<wxTextCtrl>(this, "extrlyt_out_struc_name")) t->SetValue(wxString::FromUTF8(name));
}

// Corners become centre and size, for example (0,0)-(10,4) gives 5, 2, 10, 4. Because of fabs, the
// corners can be given in any order, and FromCDouble writes the C-locale form that ToCDouble reads
// back in DoExtract.
void CWDlgExtractLayout::SetRegion(double x1, double y1, double x2, double y2) {
  const double values[4] = {(x1 + x2) * 0.5, (y1 + y2) * 0.5, std::fabs(x2 - x1), std::fabs(y2 - y1)};
  const char* names[4] = {"extrlyt_out_locx_txtctrl", "extrlyt_out_locy_txtctrl", "extrlyt_out_width_txtctrl",
                          "extrlyt_out_height_txtctrl"};
  for (int i = 0; i < 4; ++i)
    if (auto* t = Control<wxTextCtrl>(this, names[i])) t->SetValue(wxString::FromCDouble(values[i]));
}

// While the host is drawing, the request is refused and the dialog stays visible. Otherwise the
// dialog hides first, and DoExtract shows it again on bad input.
void CWDlgExtractLayout::OnOK(wxCommandEvent&) {
  if (m_host && m_host->IsDrawing()) {
    ShowExportMessage("Please wait for drawing to finish");
    return;
  }
  Hide();
  DoExtract();
  RaiseMainFrame();
}

void CWDlgExtractLayout::OnCancel(wxCommandEvent&) {
  Hide();
  RaiseMainFrame();
}

// Fields are checked in order: four numbers, each trimmed on both sides and required to be finite,
// then the structure name, then the file name. The first failure shows its message and re-shows
// the dialog. Without a host, it returns silently after validation.
void CWDlgExtractLayout::DoExtract() {
  wxBusyCursor busy;
  if (!m_doc) return;
  static const char* const kFields[4] = {"extrlyt_out_locx_txtctrl", "extrlyt_out_locy_txtctrl",
                                         "extrlyt_out_width_txtctrl", "extrlyt_out_height_txtctrl"};
  static const char* const kAsk[4] = {"Enter the number for location X", "Enter the number for location Y",
                                      "Enter the number for width", "Enter the number for height"};
  double v[4] = {};
  for (int i = 0; i < 4; ++i) {
    auto* t = Control<wxTextCtrl>(this, kFields[i]);
    wxString text = t ? t->GetValue().Trim().Trim(false) : wxString();
    if (!text.ToCDouble(&v[i]) || !std::isfinite(v[i])) {
      ShowExportMessage(kAsk[i]);
      Show();
      return;
    }
  }
  auto* strName = Control<wxTextCtrl>(this, "extrlyt_out_struc_name");
  if (!strName || strName->GetValue().empty()) {
    ShowExportMessage("Please specify a structure name");
    Show();
    return;
  }
  auto* outName = Control<wxTextCtrl>(this, "extrlyt_output_fname");
  if (!outName || outName->GetValue().empty()) {
    ShowExportMessage("Please specify an output file name");
    Show();
    return;
  }
  if (!m_host) return;

  auto rec = std::make_unique<ExtractionRecord>();
  // The window is rebuilt from centre and size, for example centre X 5 with width 10 gives x1 0
  // and x2 10.
  rec->window.x1 = v[0] - v[2] * 0.5;
  rec->window.y1 = v[1] - v[3] * 0.5;
  rec->window.x2 = v[0] + v[2] * 0.5;
  rec->window.y2 = v[1] + v[3] * 0.5;
  rec->outsideRegion = m_outRegion;
  rec->clipper = std::make_unique<CMClipper>();
  CGDSLib* lib = m_doc->GetLib();
  double unit = m_doc->GetUserUnits();
  // A unit that is not positive, is NaN (the comparison fails) or is enormous falls back to the
  // library's user units, or to 1.0 without a library.
  if (!(unit > 0 && unit < 1e300)) unit = lib ? lib->userUnits : 1.0;
  rec->clipper->SetWindow(rec->window, unit);
  rec->hasName = true;
  rec->structureName = strName->GetValue().utf8_string();

  wxString path = outName->GetValue();
  std::string file = path.utf8_string();
  CDBGDSWriter writer;
  writer.SetDocument(m_doc);
  // The writer takes over the record and its clipper.
  writer.SetExtraction(std::move(rec), m_flatten);
  try {
    writer.WriteFile(file.c_str());
    ShowExportMessage(wxString::Format("Finished writing file\n'%s'\n%" PRIu64 " bytes total.\n%" PRIu64
                                       " polygons, %" PRIu64 " paths, %" PRIu64 " texts.",
                                       path, writer.GetBytesWritten(), writer.GetPolygons(), writer.GetPaths(),
                                       writer.GetTexts()));
  } catch (const CGDSError& e) {
    // Write errors are shown in the same message box as the success report.
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
  }
}

void CWDlgExtractLayout::OnChooseStructure(wxCommandEvent&) {
  // Its OK puts the structure shown into the name field.
  if (m_host) m_host->ShowStructureSelection();
}

void CWDlgExtractLayout::OnSaveAs(wxCommandEvent&) {
  wxFileDialog dlg(this, "Choose output file", "", "", "GDS files (*.gds)|*.gds|all files (*.*)|*.*",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // An empty path is ignored just like a cancelled file dialog.
  if (dlg.ShowModal() != wxID_OK || dlg.GetPath().empty()) return;
  if (auto* name = Control<wxTextCtrl>(this, "extrlyt_output_fname")) name->SetValue(dlg.GetPath());
}

// Both flags follow checkbox events rather than being read at extraction time, so each member's
// initial value holds until its box is toggled.
void CWDlgExtractLayout::OnFlatten(wxCommandEvent& event) { m_flatten = event.IsChecked(); }
void CWDlgExtractLayout::OnOutRegion(wxCommandEvent& event) { m_outRegion = event.IsChecked(); }
