// The structure hierarchy ("&Hierarchy...") and structure selection
// ("St&ructures...") dialogs of a canvas: at most one of each per canvas,
// made on first use, hidden and shown again afterwards, destroyed with the
// canvas.
#pragma once

class CWBriselScrWindow;
class CWDlgStructures;
class CWDlgSwitchStructures;

// Shows the canvas's dialog over its document's structures with the active
// top structure chosen; nothing for null or a canvas without a document.
void ShowHierarchyDialog(CWBriselScrWindow* canvas);
void ShowSwitchDialog(CWBriselScrWindow* canvas);
// The canvas's dialogs, or null.
CWDlgStructures* GetHierarchyDialog(const CWBriselScrWindow* canvas);
CWDlgSwitchStructures* GetSwitchDialog(const CWBriselScrWindow* canvas);
