// A drawing context on our own PixelBuffer: every raster operation works (the
// layout picture is drawn with AND, drag feedback with XOR), nothing is
// antialiased, and it runs on any thread. Texts in the font of the glyph atlas
// it was given are drawn at once from the atlas; any other text is recorded,
// not drawn: the fonts it needs live on the GUI thread, which renders the
// records into the picture afterwards (see view/PaintImage.h).
#pragma once
#include <functional>
#include <vector>

#include "view/paint/PaintDC.h"
#include "view/paint/PixelBuffer.h"
#include "view/paint/Raster.h"
#include "view/paint/TextAtlas.h"

class BufferPaintDC : public PaintDC {
 public:
  // The buffer must outlive the context; its size is read at every operation.
  explicit BufferPaintDC(PixelBuffer& buffer);

  int Width() const override { return m_buffer.Width(); }
  int Height() const override { return m_buffer.Height(); }
  PixelBuffer& Buffer() { return m_buffer; }

  void SetPen(const PaintPen& pen) override;
  void SetBrush(const PaintBrush& brush) override;
  void SetRop(PaintRop rop) override;
  void SetBackgroundMode(BackgroundMode mode) override;
  void SetBackgroundColour(PaintColour c) override;

  void SetClipRect(int x, int y, int width, int height) override;
  void ResetClip() override;

  void DrawLine(int x0, int y0, int x1, int y1) override;
  void Polyline(const PaintPoint* points, int count) override;
  void Polygon(const PaintPoint* points, int count, FillRule rule = FillRule::EvenOdd) override;
  void PolylineF(const PaintPointF* points, int count) override;
  void PolygonF(const PaintPointF* points, int count, FillRule rule = FillRule::EvenOdd) override;
  void FillRect(int x, int y, int width, int height) override;
  void DrawPoint(int x, int y) override;
  void SetPixel(int x, int y, PaintColour colour) override;

  // Draws the text from the atlas, or records it (see the class comment).
  void DrawText(const PaintTextOp& op) override;
  // The same for a text in the current state, without building its record
  // when the atlas covers it.
  void DrawTextAt(const std::string& text, int x, int y, double angle, bool centreOnExtent = false) override;
  bool GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) override;
  // A measurer lets texts be placed at once; without one their centring is
  // left to the renderer of the records. Only give one that is safe on the
  // thread that draws.
  using TextMeasurer = std::function<bool(const std::string&, const PaintFont&, int*, int*)>;
  void SetTextMeasurer(TextMeasurer measurer) { m_measurer = std::move(measurer); }
  // The glyphs texts in the atlas's font are drawn and measured with; null
  // for none. The atlas must outlive the context's drawing.
  void SetTextAtlas(const TextAtlas* atlas) { m_atlas = atlas; }

  const std::vector<PaintTextOp>& RecordedTexts() const { return m_texts; }
  std::vector<PaintTextOp> TakeRecordedTexts();

 private:
  // Every pixel operation is dst = (dst & a) ^ x.
  struct PixelOp {
    uint32_t a = 0xFFFFFF;
    uint32_t x = 0;
    bool Noop() const { return a == 0xFFFFFF && x == 0; }
  };
  static PixelOp MakeOp(PaintRop rop, PaintColour colour);
  ClipBox Clip() const;
  void UpdatePen();
  void UpdateBrush();
  void FillSpan(int y, int x0, int x1);
  void ThinLine(int x0, int y0, int x1, int y1, bool includeLast);
  void ThinLineF(PaintPointF a, PaintPointF b);
  void StrokePath(const PaintPoint* points, int count, bool closed);
  void StrokePathF(const PaintPointF* points, int count, bool closed);
  void OutlineF(const PaintPointF* points, int count, bool closed);
  void FillRectClipped(const ClipBox& box);
  // A text in the atlas's font from its glyphs; false (nothing drawn) when
  // the atlas does not cover it.
  bool DrawFromAtlas(const std::string& text, int x, int64_t y, double angle, PaintColour colour, PaintRop rop,
                     bool centreOnExtent);

  PixelBuffer& m_buffer;
  bool m_hasClip = false;
  ClipBox m_clipRect;

  bool m_penDirty = true;
  PixelOp m_penOp;
  std::vector<uint8_t> m_dashOn;  // one entry per pixel of the dash period; empty = solid
  int64_t m_dashPhase = 0;         // carried from line to line

  bool m_brushDirty = true;
  PixelOp m_brushOp;               // solid brush
  bool m_brushPattern = false;
  // A pattern brush's operations by row and column, each row twice over so
  // that 16 columns from any start lie side by side.
  uint32_t m_patternA[16][32];
  uint32_t m_patternX[16][32];
  // What the pattern tables were built for, so switching between a pattern and a
  // solid brush does not rebuild it.
  struct PatternKey {
    int pattern = -1;
    PaintColour colour = 0;
    PaintRop rop = PaintRop::Copy;
    BackgroundMode mode = BackgroundMode::Transparent;
    PaintColour background = 0;
    bool operator==(const PatternKey& o) const {
      return pattern == o.pattern && colour == o.colour && rop == o.rop && mode == o.mode &&
             background == o.background;
    }
  } m_patternKey;

  ScanFiller m_filler;
  std::vector<FixPoint> m_fix;
  std::vector<PaintPointF> m_stroke;
  std::vector<PaintPointF> m_scratchF;
  std::vector<PaintPointF> m_clipped;

  TextMeasurer m_measurer;
  const TextAtlas* m_atlas = nullptr;
  std::vector<PaintTextOp> m_texts;
};
