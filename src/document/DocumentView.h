// What the document needs of its view. The view class of the layout view
// implements this next to wxView; the document reaches it through its first
// view and does without when the view does not implement it.
#pragma once
#include <wx/string.h>

class IDocumentCanvas;

class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  // Sets the title of the view's child frame; nothing without a canvas.
  virtual void SetFrameTitle(const wxString& title) = 0;
  // Ends the view's running drawing and waits for it, before the document
  // changes what it reads (active structure, names).
  virtual void StopDrawingForChange() {}
  // A drawing of the view runs.
  virtual bool IsDrawing() const { return false; }
  // Draws the newly active structure: fitted (the zoom history restarts), or
  // at the kept zoom.
  virtual void ShowActiveStructure(bool /*fit*/) {}
  // The view's canvas, or null.
  virtual IDocumentCanvas* GetDocumentCanvas() const { return nullptr; }
};
