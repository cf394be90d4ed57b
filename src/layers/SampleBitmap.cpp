/*
 * Turns a sample's packed 0xRRGGBB pixels into a toolkit bitmap, and a toolkit colour into that
 * packing.
 */
#include "layers/SampleBitmap.h"

#include <wx/image.h>

wxBitmap SampleBitmap(const SamplePicture& p) {
  if (p.pixels.empty()) return wxBitmap();
  wxImage image(p.width, p.height, false);
  unsigned char* rgb = image.GetData();
  // Each pixel yields three bytes: 0x336699 writes 0x33, 0x66, 0x99.
  for (SampleColour c : p.pixels) {
    *rgb++ = static_cast<unsigned char>(c >> 16);
    *rgb++ = static_cast<unsigned char>(c >> 8);
    *rgb++ = static_cast<unsigned char>(c);
  }
  return wxBitmap(image);
}

SampleColour ToSampleColour(const wxColour& c) {
  if (!c.IsOk()) return kSampleWhite;
  return (SampleColour(c.Red()) << 16) | (SampleColour(c.Green()) << 8) | SampleColour(c.Blue());
}
