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
  BufferPaintDC dc(picture);
  dc.SetTextAtlas(job.atlas.get());
  CLayoutRenderer renderer(*job.layers, job.view, job.range, job.settings);
  renderer.SetSelection(job.select);
  LayoutRenderResult result = renderer.Paint(dc, job.top, job.overlay, stop);
  if (leftovers) {
    std::vector<PaintTextOp> texts = dc.TakeRecordedTexts();
    leftovers->insert(leftovers->end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
  }
  return result;
}

void FinishLayoutPicture(PixelBuffer& picture, const std::vector<PaintTextOp>& leftovers) {
  RenderRecordedTexts(picture, leftovers);
}
