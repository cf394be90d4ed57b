// Between our own pictures and the toolkit's, on the GUI thread: a
// PixelBuffer becomes a wxImage or wxBitmap to show, print or save, and the
// texts a drawing recorded are rendered into the picture with their raster
// operation.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "view/paint/PaintTypes.h"
#include "view/paint/PixelBuffer.h"
#include "view/paint/TextAtlas.h"

wxImage PixelBufferToImage(const PixelBuffer& buffer);
wxBitmap PixelBufferToBitmap(const PixelBuffer& buffer);
// The image's pixels into the buffer (resized to the image).
void ImageToPixelBuffer(const wxImage& image, PixelBuffer& buffer);

// Draws the recorded texts into the picture in order, each in its colour and
// raster operation and clipped to the picture; a text centred on its extent is
// placed once its font has measured it. Texts are drawn without smoothing:
// a pixel belongs to the text when the glyph covers at least half of it.
void RenderRecordedTexts(PixelBuffer& buffer, const std::vector<PaintTextOp>& texts);

// Measures a text in a font with the toolkit (GUI thread only); a drawing on
// the GUI thread can hand it to BufferPaintDC::SetTextMeasurer.
bool MeasureTextWx(const std::string& text, const PaintFont& font, int* width, int* height);

// The glyph atlas of a font, made with the toolkit on the GUI thread the
// first time a font is asked for and kept for later drawings (a few dozen
// fonts at most; the oldest go first). Null for fonts too large for an atlas.
std::shared_ptr<const TextAtlas> MakeTextAtlas(const PaintFont& font);
