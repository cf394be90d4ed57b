// The structure hierarchy ("&Hierarchy...") and structure selection
// ("St&ructures...") dialogs of a canvas: at most one of each per canvas,
// made on first use, hidden and shown again afterwards, destroyed with the
// canvas.
#pragma once
#include <wx/event.h>

class CWCanvasCommands;
class CWDlgStructures;
class CWDlgSwitchStructures;
class ICanvasFeatureHost;

// The main frame's "&Hierarchy..." and "St&ructures..." commands, handed to
// the canvas the dialogs are for.
constexpr int kCmdShowHierarchy = 264;
constexpr int kCmdShowStructures = 265;

// The structure dialogs feature of one canvas, pushed on it; the dialogs go
// with it.
class CWCanvasStructureDialogs : public wxEvtHandler {
 public:
  // A structure chosen in the selection dialog goes to the canvas's
  // go-to-location dialog and to the extract dialog of its commands.
  CWCanvasStructureDialogs(ICanvasFeatureHost* canvas, CWCanvasCommands* commands)
      : m_canvas(canvas), m_commands(commands) {}
  ~CWCanvasStructureDialogs() override;
  CWCanvasStructureDialogs(const CWCanvasStructureDialogs&) = delete;
  CWCanvasStructureDialogs& operator=(const CWCanvasStructureDialogs&) = delete;

  // Shows the dialog over the document's structures with the active top
  // structure chosen; nothing without a document.
  void ShowHierarchy();
  void ShowSwitcher();
  // The dialogs, or null before their first use.
  CWDlgStructures* GetHierarchy() const { return m_hierarchy; }
  CWDlgSwitchStructures* GetSwitcher() const { return m_switcher; }

 private:
  void OnShowHierarchy(wxCommandEvent& event);
  void OnShowStructures(wxCommandEvent& event);

  ICanvasFeatureHost* m_canvas;
  CWCanvasCommands* m_commands;
  CWDlgStructures* m_hierarchy = nullptr;
  CWDlgSwitchStructures* m_switcher = nullptr;

  wxDECLARE_EVENT_TABLE();
};
