// What the edit, insert and export dialogs need of the canvas that opened
// them: its drawing state, its mapping to client pixels and the way it runs
// an edit of the layout it shows. The canvas implements it; the dialogs
// never see the canvas itself.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class CGDSStructure;
struct InsertRequest;

class IEditDialogHost {
 public:
  virtual ~IEditDialogHost() = default;

  // A drawing runs (its thread, paused or not, or one on the GUI thread).
  virtual bool IsDrawing() const = 0;
  // Ends a running drawing and waits for it; false when none ran.
  virtual bool StopDrawing() = 0;
  // Drops the kept picture and repaints: the next paint draws again.
  virtual void Redraw() = 0;
  // User units to client pixels, as the canvas's selection sees them; false
  // without a document or a data range.
  virtual bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const = 0;
  // User units per database unit of the active structure, 0 when unknown.
  virtual double GetUnitSize() const = 0;
  // Runs an edit of the layout: the drawing stops first, the picture is
  // drawn again afterwards and a layout error of the edit is reported.
  virtual void EditLayout(const std::function<void()>& edit) = 0;
  // Takes a placement request; the placement mode begins.
  virtual void BeginInsert(CGDSStructure* structure, std::unique_ptr<InsertRequest> request) = 0;
  // Shows the canvas's structure selection dialog.
  virtual void ShowStructureSelection() {}
};
