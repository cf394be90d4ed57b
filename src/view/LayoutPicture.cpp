/*
 * Splits one picture into a GUI-thread step that fills a LayoutPictureJob from the document and a
 * drawing step that reads only the job and the pixel buffer. PrepareLayoutPicture copies the view,
 * settings, size and background, then picks the top and overlay structures, the data range, the
 * selection, the marked region and a text atlas. DrawLayoutPicture paints the grid, the layout,
 * the region frame, then the axes and origin, and collects the texts it could not render.
 * FinishLayoutPicture renders those on the GUI thread. DrawLayoutPictureGrid draws the grid alone.
 */
#include "view/LayoutPicture.h"

#include "document/BriselDoc.h"
#include "view/BriselView.h"
#include "view/CanvasEdit.h"
#include "view/PaintImage.h"
#include "view/paint/BufferPaintDC.h"

// The job is reset first, so a false return leaves a null top, which the drawing functions treat
// as nothing to draw. Negative sizes become 0.
bool PrepareLayoutPicture(CWBriselDoc* doc, const ViewState& view, const LayoutRenderSettings& settings,
                          PaintColour background, int width, int height, LayoutPictureJob* job) {
  *job = LayoutPictureJob();
  job->view = view;
  job->settings = settings;
  job->background = background;
  job->width = std::max(0, width);
  job->height = std::max(0, height);
  if (!doc) return false;
  CGDSStructure* top = doc->GetActiveTopStructure();
  // Every picture titles the view with the file's name and the structure it
  // shows; done here, on the GUI thread, the drawing never touches a window.
  if (top) doc->UpdateTitle(top);
  DataRange* r = doc->GetDataRange();
  // The overlay structure widens the range before the emptiness check, so an overlay alone can
  // make the range non-empty.
  doc->AddOverlayDataRange(r);
  if (!top || !r || r->IsEmpty()) return false;
  job->layers = &doc->GetLayerTable();
  job->top = top;
  job->overlay = doc->GetOverlayStructure();
  job->range = ViewDataRange{r->x1, r->y1, r->x2, r->y2};
  job->select = SelectionDrawnBy(doc, view);
  if (const CBBox* region = doc->GetMarkedRegion()) {
    job->markRegion = true;
    job->region = *region;
    // Red is used when there is no view host.
    const wxColour c = ViewHost() ? ViewHost()->GetRulerColour() : wxColour(255, 0, 0);
    job->regionColour = PaintRGB(c.Red(), c.Green(), c.Blue());
  }
  // The font is scaled by the view's current x scale. MakeTextAtlas gives null when the scaled
  // size exceeds the atlas limit.
  if (settings.drawText) job->atlas = MakeTextAtlas(ScaledTextFont(settings.textFont, view.Current().scaleX));
  return true;
}

// Two DCs share the picture: deco, with the axis atlas, draws the grid, frame, axes and origin;
// dc, with the text atlas, draws the layout. The grid goes first so the layout covers it. A job
// with no top or layers returns a default result and leaves the picture untouched.
LayoutRenderResult DrawLayoutPicture(const LayoutPictureJob& job, PixelBuffer& picture,
                                     std::vector<PaintTextOp>* leftovers, RenderStop* stop) {
  if (!job.top || !job.layers) return LayoutRenderResult();
  const PictureDecorations& d = job.decorations;
  BufferPaintDC deco(picture);
  deco.SetTextAtlas(d.axisAtlas.get());
  if (d.grid) DrawGrid(deco, job.view, job.range, job.width, job.height, d.gridSpacing, d.axisStyle.colour);
  BufferPaintDC dc(picture);
  dc.SetTextAtlas(job.atlas.get());
  CLayoutRenderer renderer(*job.layers, job.view, job.range, job.settings);
  renderer.SetSelection(job.select);
  LayoutRenderResult result = renderer.Paint(dc, job.top, job.overlay, stop);
  if (job.markRegion) {
    // The region's four edges, from its first corner round to it again.
    PaintPoint c[4];
    const DBox& b = job.region;
    // The frame is drawn only when all four corners map to the screen; otherwise there is no frame
    // at all.
    if (job.view.WorldToScreen(&job.range, b.x1, b.y1, &c[0]) && job.view.WorldToScreen(&job.range, b.x2, b.y1, &c[1]) &&
        job.view.WorldToScreen(&job.range, b.x2, b.y2, &c[2]) && job.view.WorldToScreen(&job.range, b.x1, b.y2, &c[3])) {
      PaintPen pen;
      pen.colour = job.regionColour;
      pen.width = 2;
      deco.SetPen(pen);
      // The modulo closes the loop: i = 3 joins c[3] back to c[0].
      for (int i = 0; i < 4; ++i) deco.DrawLine(c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y);
    }
  }
  if (!result.stopped) {
    const TextAtlas* atlas = d.axisAtlas.get();
    // Measuring succeeds only when the axis atlas exists and was made for the very font asked for.
    const AxisTextMeasure measure = [atlas](const std::string& text, const PaintFont& font, int* w, int* h) {
      return atlas && atlas->Font() == font && atlas->Measure(text, w, h);
    };
    if (d.axes) DrawAxisScales(deco, job.view, job.range, job.width, job.height, d.axisStyle, measure);
    if (d.origin) DrawOriginMark(deco, job.view, job.range, job.width, job.height, d.originColour);
  }
  if (leftovers) {
    // Layout texts come before decoration texts, so when rendered in order the decorations' texts
    // are painted last.
    for (BufferPaintDC* c : {&dc, &deco}) {
      std::vector<PaintTextOp> texts = c->TakeRecordedTexts();
      leftovers->insert(leftovers->end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    }
  }
  return result;
}

void DrawLayoutPictureGrid(const LayoutPictureJob& job, PixelBuffer& picture) {
  const PictureDecorations& d = job.decorations;
  // Nothing is drawn without a top structure or with the grid off.
  if (!job.top || !d.grid) return;
  BufferPaintDC dc(picture);
  DrawGrid(dc, job.view, job.range, job.width, job.height, d.gridSpacing, d.axisStyle.colour);
}

void FinishLayoutPicture(PixelBuffer& picture, const std::vector<PaintTextOp>& leftovers) {
  RenderRecordedTexts(picture, leftovers);
}
