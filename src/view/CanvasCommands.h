// The canvas's right-click menu of the selection modes and the layout export
// commands: saving the document's library as a GDSII file (the frame's
// command 208), extracting a window (the region mode's end), exporting
// vertices as text (command 312 to the canvas). Installed on a canvas with
// one call; the per-canvas state (the pixel the menu opened at, the kept
// extract dialog) is a CCanvasCommands the canvas owns.
#pragma once
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class CWBriselScrWindow;
class CWDlgExtractLayout;
class wxMenu;
class wxWindow;
class wxWindowDestroyEvent;

enum CanvasCommandId : int {
  kCmdSelObjProperties = 300,
  kCmdMoveBy = 306,
  kCmdScale = 307,
  kCmdRotate = 308,
  kCmdDeleteSelected = 309,
  kCmdExportVertices = 312,
  kCmdSaveAsGDS = 208,  // the main frame's save-as-GDSII command
};

// The command state of one canvas, made and destroyed with it; its extract
// dialog (a child of the main frame, kept between uses) goes with it.
class CCanvasCommands {
 public:
  CCanvasCommands() = default;
  ~CCanvasCommands();
  CCanvasCommands(const CCanvasCommands&) = delete;
  CCanvasCommands& operator=(const CCanvasCommands&) = delete;

  // The client pixel the context menu last opened at.
  wxPoint GetMenuPixel() const { return m_menuPixel; }
  void SetMenuPixel(wxPoint pixel) { m_menuPixel = pixel; }
  // The kept extract dialog, or null before its first use or once the main
  // frame took it down.
  CWDlgExtractLayout* GetExtractDialog() const { return m_extract; }
  // Keeps a new extract dialog (the first use).
  void KeepExtractDialog(CWDlgExtractLayout* dialog);

 private:
  void OnExtractDestroyed(wxWindowDestroyEvent& event);

  wxPoint m_menuPixel;
  CWDlgExtractLayout* m_extract = nullptr;
};

// Binds the right-click menu (opened in modes 5 and 6 only) and the command
// handlers to the canvas.
void InstallCanvasCommands(CWBriselScrWindow* canvas);

// The context menu: the selection commands (enabled when shown while the
// canvas's selection holds elements).
wxMenu* BuildCanvasContextMenu();
// Pops the menu up at a client pixel of the canvas.
void ShowCanvasContextMenu(CWBriselScrWindow* canvas, int x, int y);

// The export commands (also reached through the menu events).
void SaveAsGDS(CWBriselScrWindow* canvas);
void ExportVertices(CWBriselScrWindow* canvas);
// Opens the canvas's extract dialog for a rectangle in user units.
void ExtractLayout(CWBriselScrWindow* canvas, double x0, double y0, double x1, double y1);
// The canvas's extract dialog, or null before its first use.
CWDlgExtractLayout* GetExtractDialog(CWBriselScrWindow* canvas);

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
