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
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasEdit.h"
#include "view/ExportDialogs.h"

namespace {

int& VertexExportPrecision() {
  static int precision = 6;
  return precision;
}

SaveFileChooser& Chooser() {
  static SaveFileChooser chooser;
  return chooser;
}

wxWindow* MainWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

}  // namespace

int GetVertexExportPrecision() { return VertexExportPrecision(); }
void SetVertexExportPrecision(int precision) { VertexExportPrecision() = precision; }

CCanvasCommands::~CCanvasCommands() {
  CWDlgExtractLayout* dlg = m_extract;
  if (!dlg) return;
  // The dialog is deleted later, when this state is long gone.
  dlg->Unbind(wxEVT_DESTROY, &CCanvasCommands::OnExtractDestroyed, this);
  m_extract = nullptr;
  dlg->SetHost(nullptr);
  dlg->SetDocument(nullptr);
  dlg->Destroy();
}

void CCanvasCommands::KeepExtractDialog(CWDlgExtractLayout* dialog) {
  m_extract = dialog;
  // The main frame may take the dialog down before the canvas goes.
  if (dialog) dialog->Bind(wxEVT_DESTROY, &CCanvasCommands::OnExtractDestroyed, this);
}

void CCanvasCommands::OnExtractDestroyed(wxWindowDestroyEvent& event) {
  if (event.GetEventObject() == m_extract) m_extract = nullptr;
  event.Skip();
}

void SetSaveFileChooser(SaveFileChooser chooser) { Chooser() = std::move(chooser); }

wxString ChooseSaveFile(wxWindow* parent, const wxString& message, const wxString& wildcard,
                        const wxString& defaultName) {
  if (Chooser()) return Chooser()(parent, message, wildcard);
  wxFileDialog dlg(parent, message, "", defaultName, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                   wxDefaultSize, "filedlg");
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
}

void InstallCanvasCommands(CWBriselScrWindow* canvas) {
  if (!canvas) return;
  InstallCanvasEditing(canvas);
  // The menu belongs to the selection modes (5 and 6).
  canvas->Bind(wxEVT_RIGHT_UP, [canvas](wxMouseEvent& e) {
    const int mode = ViewHost() ? ViewHost()->GetInteractionMode() : 0;
    if (mode == 5 || mode == 6) ShowCanvasContextMenu(canvas, e.GetX(), e.GetY());
    else e.Skip();
  });
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { ExportVertices(canvas); }, kCmdExportVertices);
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { ShowSelectionProperties(canvas, canvas->GetCommands().GetMenuPixel()); },
               kCmdSelObjProperties);
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { RunMoveByDialog(canvas); }, kCmdMoveBy);
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { RunScaleDialog(canvas); }, kCmdScale);
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { RunRotateDialog(canvas); }, kCmdRotate);
  canvas->Bind(wxEVT_MENU, [canvas](wxCommandEvent&) { DeleteSelected(canvas); }, kCmdDeleteSelected);
}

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

void ShowCanvasContextMenu(CWBriselScrWindow* canvas, int x, int y) {
  if (!canvas) return;
  canvas->GetCommands().SetMenuPixel(wxPoint(x, y));
  std::unique_ptr<wxMenu> menu(BuildCanvasContextMenu());
  // The commands act on the canvas's selection: on only while it holds
  // elements.
  const bool selected = HasSelectedElements(canvas);
  for (int id : {kCmdSelObjProperties, kCmdMoveBy, kCmdScale, kCmdRotate, kCmdDeleteSelected})
    menu->Enable(id, selected);
  canvas->PopupMenu(menu.get(), x, y);
}

void SaveAsGDS(CWBriselScrWindow* canvas) {
  if (!canvas) return;
  wxString path = ChooseSaveFile(canvas, "Choose output file", "GDS files (*.gds)|*.gds|all files (*.*)|*.*");
  if (path.empty()) return;
  CDBGDSWriter writer;
  if (CWBriselDoc* doc = canvas->GetDocument()) writer.SetDocument(doc);
  std::string file = path.utf8_string();
  try {
    writer.WriteFile(file.c_str());
  } catch (const CGDSError& e) {
    ShowExportMessage(wxString::Format("Error:%s\n", wxString::FromUTF8(e.GetMessage())));
  }
}

void ExportVertices(CWBriselScrWindow* canvas) {
  wxWindow* main = MainWindow();
  if (!canvas || !main) return;
  CWDlgExportVertices dlg(main, canvas->GetDocument(), canvas);
  dlg.SetPrecision(GetVertexExportPrecision());
  if (dlg.ShowModal() == wxID_OK) SetVertexExportPrecision(dlg.GetPrecision());
}

CWDlgExtractLayout* GetExtractDialog(CWBriselScrWindow* canvas) {
  return canvas ? canvas->GetCommands().GetExtractDialog() : nullptr;
}

void ExtractLayout(CWBriselScrWindow* canvas, double x0, double y0, double x1, double y1) {
  CWBriselDoc* doc = canvas ? canvas->GetDocument() : nullptr;
  if (!doc) return;
  CCanvasCommands& state = canvas->GetCommands();
  if (!state.GetExtractDialog()) state.KeepExtractDialog(new CWDlgExtractLayout(MainWindow()));
  CWDlgExtractLayout* dlg = state.GetExtractDialog();
  dlg->Hide();
  dlg->SetDocument(doc);
  dlg->SetHost(canvas);
  dlg->SetStructureName(doc->GetActiveTopStructureName());
  const char* path = doc->GetFilePath();
  dlg->SetTitle(wxString::Format("Extract Layout in:%s", wxFileName(wxString::FromUTF8(path ? path : "")).GetFullName()));
  dlg->Fit();  // every field readable at the toolkit's sizes
  dlg->SetRegion(x0, y0, x1, y1);
  dlg->Raise();
  dlg->Show();
}
