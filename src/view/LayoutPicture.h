// One drawing of a layout picture, the same for the drawing thread, the
// synchronous drawing on the GUI thread and the headless render tool: the job
// is taken on the GUI thread (the view state copied, the glyph atlas of the
// text font made), the drawing runs on any thread into our own pixels, and
// the few texts the atlas does not cover are rendered on the GUI thread at
// the end. Pictures drawn either way are equal pixel for pixel.
#pragma once
#include <memory>
#include <vector>

#include "document/core/LayerTable.h"
#include "layoutdb/BBox.h"
#include "view/core/CanvasDecorations.h"
#include "view/core/LayoutRenderer.h"
#include "view/core/ViewTransformer.h"
#include "view/paint/PaintTypes.h"
#include "view/paint/PixelBuffer.h"
#include "view/paint/TextAtlas.h"

class CSelectCond;
class CWBriselDoc;
class CGDSStructure;

// What a canvas's picture carries besides the layout: the grid under it, the
// axis scales and the origin mark over it. All off unless the canvas asks.
struct PictureDecorations {
  bool grid = false;
  double gridSpacing = 10;
  bool axes = false;
  bool origin = false;
  AxisScaleStyle axisStyle;  // its colour is also the grid's
  PaintColour originColour = kOriginMarkColour;
  std::shared_ptr<const TextAtlas> axisAtlas;  // of the axis font, or null
};

struct LayoutPictureJob {
  CLayerTable* layers = nullptr;
  CGDSStructure* top = nullptr;
  CGDSStructure* overlay = nullptr;
  ViewState view;  // a copy: the drawing never reads the canvas's own
  ViewDataRange range{0, 0, 0, 0};
  LayoutRenderSettings settings;
  PaintColour background = 0;
  int width = 0, height = 0;
  std::shared_ptr<const TextAtlas> atlas;  // of the scaled text font, or null
  PictureDecorations decorations;
  CSelectCond* select = nullptr;  // the document's selection when this canvas owns it
  // The document's marked region (user units), framed over the layout.
  bool markRegion = false;
  DBox region{0, 0, 0, 0};
  PaintColour regionColour = 0;
};

// GUI thread: the job for the document's active top structure in a picture of
// width x height (the data range first widened by the overlay structure). False when there is nothing to draw (no structure, no data
// range); the job still carries the size and background then.
// The document's selection is registered into when its owner canvas is the
// one whose view state this is. The view's title becomes the file's name and
// the active top structure's (CWBriselDoc::UpdateTitle).
bool PrepareLayoutPicture(CWBriselDoc* doc, const ViewState& view, const LayoutRenderSettings& settings,
                          PaintColour background, int width, int height, LayoutPictureJob* job);

// Any thread: the grid (when asked), the job's layout, the frame of the marked
// region, then the axis scales and the origin mark (when asked and the
// drawing was not stopped), drawn into picture, which must already hold the
// job's size and background. Texts the atlas does not cover are appended to
// leftovers. Stop requests end the drawing early (null: no checks).
LayoutRenderResult DrawLayoutPicture(const LayoutPictureJob& job, PixelBuffer& picture,
                                     std::vector<PaintTextOp>* leftovers, RenderStop* stop);

// Any thread: only the grid of the job (when asked), what a picture shows
// before its layout is drawn.
void DrawLayoutPictureGrid(const LayoutPictureJob& job, PixelBuffer& picture);

// GUI thread: the leftover texts into the picture.
void FinishLayoutPicture(PixelBuffer& picture, const std::vector<PaintTextOp>& leftovers);
