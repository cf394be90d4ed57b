/*
 * Fills a text record from the current colour, font and raster operation, then passes it to
 * DrawText.
 */
#include "view/paint/PaintDC.h"

void PaintDC::DrawTextAt(const std::string& text, int x, int y, double angle, bool centreOnExtent) {
  PaintTextOp op;
  op.text = text;
  op.x = x;
  op.y = y;
  op.angle = angle;
  op.colour = m_textColour;
  op.font = m_font;
  op.rop = m_rop;
  op.centreOnExtent = centreOnExtent;
  DrawText(op);
}
