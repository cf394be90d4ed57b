// The layer settings dialog of a canvas: at most one per canvas, made on
// first use and kept, hidden or shown, until the user cancels after a
// preview or the canvas goes (the dialog goes with it).
#pragma once

class CWBriselScrWindow;
class CWDlgLayersSettings;

// Shows the canvas's dialog ("&Layers..."); nothing while there is no main
// frame or for null.
void ShowLayersDialog(CWBriselScrWindow* canvas);
// The canvas's dialog, or null.
CWDlgLayersSettings* GetLayersDialog(const CWBriselScrWindow* canvas);
// Destroys the canvas's dialog (when the toolkit is next idle) and forgets it.
void DestroyLayersDialog(CWBriselScrWindow* canvas);
