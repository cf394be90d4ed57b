// The canvas's right-click menu of the selection modes and the layout export
// commands: saving the document's library as a GDSII file (the frame's
// command 208), extracting a window (the region mode's end), exporting
// vertices as text (command 312 to the canvas).
#pragma once
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class CWCanvasEdit;
class CWDlgExtractLayout;
class ICanvasFeatureHost;
class wxMenu;
class wxWindow;

enum CanvasCommandId : int {
  kCmdSelObjProperties = 300,
  kCmdMoveBy = 306,
  kCmdScale = 307,
  kCmdRotate = 308,
  kCmdDeleteSelected = 309,
  kCmdExportVertices = 312,
  kCmdSaveAsGDS = 208,  // the main frame's save-as-GDSII command
};

// The commands feature of one canvas, pushed on it: the context menu of the
// selection modes and its commands, the export commands; its extract dialog
// (a child of the main frame, kept between uses) goes with it.
class CWCanvasCommands : public wxEvtHandler {
 public:
  // The selection commands act through the canvas's edit feature.
  CWCanvasCommands(ICanvasFeatureHost* canvas, CWCanvasEdit* edit) : m_canvas(canvas), m_edit(edit) {}
  ~CWCanvasCommands() override;
  CWCanvasCommands(const CWCanvasCommands&) = delete;
  CWCanvasCommands& operator=(const CWCanvasCommands&) = delete;

  // The client pixel the context menu last opened at.
  wxPoint GetMenuPixel() const { return m_menuPixel; }
  void SetMenuPixel(wxPoint pixel) { m_menuPixel = pixel; }
  // Pops the context menu up at a client pixel of the canvas.
  void ShowContextMenu(int x, int y);

  // Saves the document's library as a GDSII file the user names.
  void SaveAsGDS();
  // The vertex export dialog, modal.
  void ExportVertices();
  // Opens the extract dialog for a rectangle in user units.
  void ExtractLayout(double x0, double y0, double x1, double y1);
  // The kept extract dialog, or null before its first use or once the main
  // frame took it down.
  CWDlgExtractLayout* GetExtractDialog() const { return m_extract; }

 private:
  // The menu belongs to the selection modes (5 and 6).
  void OnRightUp(wxMouseEvent& event);
  void OnCommand(wxCommandEvent& event);
  // The selection commands are on only while the selection holds elements.
  void OnUpdateSelectionCommand(wxUpdateUIEvent& event);
  void OnExtractDestroyed(wxWindowDestroyEvent& event);

  ICanvasFeatureHost* m_canvas;
  CWCanvasEdit* m_edit;
  wxPoint m_menuPixel;
  CWDlgExtractLayout* m_extract = nullptr;

  wxDECLARE_EVENT_TABLE();
};

// The context menu: the selection commands.
wxMenu* BuildCanvasContextMenu();

// The precision handed to the next vertex export (6 at start), process-wide:
// each export that ends with OK keeps its precision for the next one.
int GetVertexExportPrecision();
void SetVertexExportPrecision(int precision);

// Asks for the path of a file to save: (parent, message, wildcard) -> path,
// empty when cancelled. A file dialog by default; tests answer without one.
using SaveFileChooser = std::function<wxString(wxWindow* parent, const wxString& message, const wxString& wildcard)>;
void SetSaveFileChooser(SaveFileChooser chooser);
// Asks through the installed chooser, or with a save dialog that starts
// with the default name and confirms overwriting.
wxString ChooseSaveFile(wxWindow* parent, const wxString& message, const wxString& wildcard,
                        const wxString& defaultName = wxString());
