#include "view/LayoutPicture.h"

#include "document/BriselDoc.h"
#include "view/CanvasEdit.h"
#include "view/PaintImage.h"
#include "view/paint/BufferPaintDC.h"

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
  DataRange* r = doc->GetDataRange();
  if (!top || !r || r->IsEmpty()) return false;
  job->layers = &doc->GetLayerTable();
  job->top = top;
  job->overlay = doc->GetOverlayStructure();
  job->range = ViewDataRange{r->x1, r->y1, r->x2, r->y2};
  job->select = SelectionDrawnBy(doc, view);
  if (settings.drawText) job->atlas = MakeTextAtlas(ScaledTextFont(settings.textFont, view.Current().scaleX));
  return true;
}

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
  if (!result.stopped) {
    const TextAtlas* atlas = d.axisAtlas.get();
    const AxisTextMeasure measure = [atlas](const std::string& text, const PaintFont& font, int* w, int* h) {
      return atlas && atlas->Font() == font && atlas->Measure(text, w, h);
    };
    if (d.axes) DrawAxisScales(deco, job.view, job.range, job.width, job.height, d.axisStyle, measure);
    if (d.origin) DrawOriginMark(deco, job.view, job.range, job.width, job.height, d.originColour);
  }
  if (leftovers) {
    for (BufferPaintDC* c : {&dc, &deco}) {
      std::vector<PaintTextOp> texts = c->TakeRecordedTexts();
      leftovers->insert(leftovers->end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    }
  }
  return result;
}

void FinishLayoutPicture(PixelBuffer& picture, const std::vector<PaintTextOp>& leftovers) {
  RenderRecordedTexts(picture, leftovers);
}
