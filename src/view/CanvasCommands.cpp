/*
 * Implements the per-canvas command handler that sits on the canvas's event chain. A right button
 * release in a selection mode stores the pixel and pops up a menu. The menu's update-UI handler
 * enables the selection items, and its command handler forwards them to the edit feature. Export
 * commands stand apart: saving GDSII through a replaceable save-file chooser, a modal vertex
 * export whose precision is kept process-wide, and one extract dialog per canvas. That dialog is
 * created on first use, reused afterwards, and forgotten when either side goes first.
 */
#include "view/CanvasCommands.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <cmath>
#include <memory>

#include "document/BriselDoc.h"
#include "base/LayoutError.h"
#include "formats/GDSWriter.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view/CanvasEdit.h"
#include "view/CanvasFeatureHost.h"
#include "view/ExportDialogs.h"

namespace {

// A function-local static, so the value lives across canvases and starts at 6.
int& VertexExportPrecision() {
  static int precision = 6;
  return precision;
}

// An empty std::function until SetSaveFileChooser installs one; ChooseSaveFile tests it before
// falling back to a dialog.
SaveFileChooser& Chooser() {
  static SaveFileChooser chooser;
  return chooser;
}

// Null when no application object exists, and then the vertex export does nothing.
wxWindow* MainWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

}  // namespace

int GetVertexExportPrecision() { return VertexExportPrecision(); }
void SetVertexExportPrecision(int precision) { VertexExportPrecision() = precision; }

wxBEGIN_EVENT_TABLE(CWCanvasCommands, wxEvtHandler)
  EVT_RIGHT_UP(CWCanvasCommands::OnRightUp)
  EVT_MENU(kCmdExportVertices, CWCanvasCommands::OnCommand)
  EVT_MENU(kCmdSelObjProperties, CWCanvasCommands::OnCommand)
  EVT_MENU(kCmdMoveBy, CWCanvasCommands::OnCommand)
  EVT_MENU(kCmdScale, CWCanvasCommands::OnCommand)
  EVT_MENU(kCmdRotate, CWCanvasCommands::OnCommand)
  EVT_MENU(kCmdDeleteSelected, CWCanvasCommands::OnCommand)
  EVT_UPDATE_UI(kCmdSelObjProperties, CWCanvasCommands::OnUpdateSelectionCommand)
  EVT_UPDATE_UI(kCmdMoveBy, CWCanvasCommands::OnUpdateSelectionCommand)
  EVT_UPDATE_UI(kCmdScale, CWCanvasCommands::OnUpdateSelectionCommand)
  EVT_UPDATE_UI(kCmdRotate, CWCanvasCommands::OnUpdateSelectionCommand)
  EVT_UPDATE_UI(kCmdDeleteSelected, CWCanvasCommands::OnUpdateSelectionCommand)
wxEND_EVENT_TABLE()

CWCanvasCommands::~CWCanvasCommands() {
  CWDlgExtractLayout* dlg = m_extract;
  if (!dlg) return;
  // The dialog is deleted later, when this feature is long gone.
  dlg->Unbind(wxEVT_DESTROY, &CWCanvasCommands::OnExtractDestroyed, this);
  // The handler is unbound first so the dialog's own destroy event no longer reaches this dying
  // object.
  m_extract = nullptr;
  // Host and document are cleared so the dialog, which outlives the canvas until its deferred
  // deletion, keeps no pointers into them.
  dlg->SetHost(nullptr);
  dlg->SetDocument(nullptr);
  dlg->Destroy();
}

void CWCanvasCommands::OnExtractDestroyed(wxWindowDestroyEvent& event) {
  // Only the kept dialog's destruction clears the pointer. Skip lets other handlers of the event
  // run as well.
  if (event.GetEventObject() == m_extract) m_extract = nullptr;
  event.Skip();
}

void SetSaveFileChooser(SaveFileChooser chooser) { Chooser() = std::move(chooser); }

wxString ChooseSaveFile(wxWindow* parent, const wxString& message, const wxString& wildcard,
                        const wxString& defaultName) {
  // An installed chooser is not given the default name; only the built-in dialog uses it.
  if (Chooser()) return Chooser()(parent, message, wildcard);
  wxFileDialog dlg(parent, message, "", defaultName, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                   wxDefaultSize, "filedlg");
  // Cancelling the dialog yields an empty string, which callers treat as "do nothing".
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

void CWCanvasCommands::OnRightUp(wxMouseEvent& event) {
  // Without a host the mode reads as 0 (browse), so the release is passed on.
  const int mode = ViewHost() ? ViewHost()->GetInteractionMode() : 0;
  // Outside modes 5 and 6 the event is skipped so other handlers of the canvas can use the right
  // button release.
  if (mode == 5 || mode == 6) ShowContextMenu(event.GetX(), event.GetY());
  else event.Skip();
}

void CWCanvasCommands::OnCommand(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kCmdExportVertices: ExportVertices(); break;
    // Uses the pixel ShowContextMenu stored when the menu opened, not the current pointer
    // position.
    case kCmdSelObjProperties: m_edit->ShowSelectionProperties(m_menuPixel); break;
    case kCmdMoveBy: m_edit->RunMoveByDialog(); break;
    case kCmdScale: m_edit->RunScaleDialog(); break;
    case kCmdRotate: m_edit->RunRotateDialog(); break;
    case kCmdDeleteSelected: m_edit->DeleteSelected(); break;
    default: event.Skip();
  }
}

void CWCanvasCommands::OnUpdateSelectionCommand(wxUpdateUIEvent& event) {
  // Runs for each menu item and tool that carries one of these ids, so they turn off while a
  // drawing is running or the selection is empty.
  event.Enable(m_edit->HasSelectedElements());
}

// The caller owns the returned menu; ShowContextMenu frees it through a unique_ptr once the popup
// returns.
wxMenu* BuildCanvasContextMenu() {
  auto* menu = new wxMenu(wxString());
  menu->Append(kCmdSelObjProperties, "&Properties");
  menu->AppendSeparator();
  menu->AppendSeparator();
  menu->Append(kCmdMoveBy, "&Move by");
  menu->Append(kCmdScale, "&Scale");
  menu->Append(kCmdRotate, "&Rotate");
  menu->AppendSeparator();
  menu->Append(kCmdDeleteSelected, "&Delete");
  menu->AppendSeparator();
  menu->AppendSeparator();
  return menu;
}

void CWCanvasCommands::ShowContextMenu(int x, int y) {
  // Stored before the popup so the Properties command, which runs from inside the popup, reads
  // this pixel.
  m_menuPixel = wxPoint(x, y);
  std::unique_ptr<wxMenu> menu(BuildCanvasContextMenu());
  // The menu's update-UI events go through the canvas's handlers (this one
  // among them) before it shows.
  wxWindow* window = m_canvas->GetCanvasWindow();
  menu->UpdateUI(window->GetEventHandler());
  window->PopupMenu(menu.get(), x, y);
}

void CWCanvasCommands::SaveAsGDS() {
  wxString path = ChooseSaveFile(m_canvas->GetCanvasWindow(), "Choose output file",
                                 "GDS files (*.gds)|*.gds|all files (*.*)|*.*");
  // An empty path means the user cancelled, and nothing is written.
  if (path.empty()) return;
  CDBGDSWriter writer;
  // The writer gets the document only when the canvas has one, but the file is written either way.
  if (CWBriselDoc* doc = m_canvas->GetDocument()) writer.SetDocument(doc);
  std::string file = path.utf8_string();
  try {
    // Only CGDSError is caught and reported in a message; other exceptions leave this method.
    writer.WriteFile(file.c_str());
  } catch (const CGDSError& e) {
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
  }
}

void CWCanvasCommands::ExportVertices() {
  wxWindow* main = MainWindow();
  if (!main) return;
  CWDlgExportVertices dlg(main, m_canvas->GetDocument(), m_canvas);
  dlg.SetPrecision(GetVertexExportPrecision());
  // The chosen precision becomes the process-wide default only when the dialog ends with OK.
  if (dlg.ShowModal() == wxID_OK) SetVertexExportPrecision(dlg.GetPrecision());
}

void CWCanvasCommands::ExtractLayout(double x0, double y0, double x1, double y1) {
  CWBriselDoc* doc = m_canvas->GetDocument();
  if (!doc) return;
  // The dialog is made once per canvas and reused. Each call refills it for the current document
  // and region.
  if (!m_extract) {
    m_extract = new CWDlgExtractLayout(MainWindow());
    // The main frame may take the dialog down before the canvas goes.
    m_extract->Bind(wxEVT_DESTROY, &CWCanvasCommands::OnExtractDestroyed, this);
  }
  CWDlgExtractLayout* dlg = m_extract;
  // Hidden while its fields, title and size change, then raised and shown again.
  dlg->Hide();
  dlg->SetDocument(doc);
  dlg->SetHost(m_canvas);
  dlg->SetStructureName(doc->GetActiveTopStructureName());
  // A document without a path gives an empty file name in the title.
  const char* path = doc->GetFilePath();
  dlg->SetTitle(wxString::Format("Extract Layout in:%s", wxFileName(wxString::FromUTF8(path ? path : "")).GetFullName()));
  dlg->Fit();  // every field readable at the toolkit's sizes
  // The region is set after Fit, as the last field before the dialog is shown.
  dlg->SetRegion(x0, y0, x1, y1);
  dlg->Raise();
  dlg->Show();
}
