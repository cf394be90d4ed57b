// The structure hierarchy ("&Hierarchy...") and structure selection
// ("St&ructures...") dialogs of a canvas: at most one of each per canvas,
// made on first use, hidden and shown again afterwards, destroyed with the
// canvas.
#pragma once

class CWBriselScrWindow;
class CWDlgStructures;
class CWDlgSwitchStructures;

// The structure dialogs of one canvas, owned by the canvas; they go with it.
class CCanvasStructureDialogs {
 public:
  CCanvasStructureDialogs() = default;
  ~CCanvasStructureDialogs();
  CCanvasStructureDialogs(const CCanvasStructureDialogs&) = delete;
  CCanvasStructureDialogs& operator=(const CCanvasStructureDialogs&) = delete;

  CWDlgStructures*& Hierarchy() { return m_hierarchy; }
  CWDlgSwitchStructures*& Switcher() { return m_switcher; }
  CWDlgStructures* GetHierarchy() const { return m_hierarchy; }
  CWDlgSwitchStructures* GetSwitcher() const { return m_switcher; }

 private:
  CWDlgStructures* m_hierarchy = nullptr;
  CWDlgSwitchStructures* m_switcher = nullptr;
};

// Shows the canvas's dialog over its document's structures with the active
// top structure chosen; nothing for null or a canvas without a document.
void ShowHierarchyDialog(CWBriselScrWindow* canvas);
void ShowSwitchDialog(CWBriselScrWindow* canvas);
// The canvas's dialogs, or null.
CWDlgStructures* GetHierarchyDialog(const CWBriselScrWindow* canvas);
CWDlgSwitchStructures* GetSwitchDialog(const CWBriselScrWindow* canvas);
