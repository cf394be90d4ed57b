/*
 * Owns the shared pattern tables: each pattern's bit rows become a monochrome bitmap, which gets a
 * mask made from itself and a stipple brush, kept in three parallel arrays indexed by pattern
 * number.
 */
#include "layers/PatternTables.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/image.h>

#include "layers/core/PatternRows.h"

int PatternCount = kPatternCount;
wxBitmap** PatternBitmaps = nullptr;
wxMask** PatternMasks = nullptr;
wxBrush** PatternBrushes = nullptr;

namespace {
// On Linux there are no bitmap resources: the bitmap named "IDB_BITMAPP<i>" is
// drawn from the pattern's bit rows (set bit black, clear bit white).
wxBitmap* LoadPatternBitmap(int index) {
  wxImage image(kPatternSize, kPatternSize);
  for (int y = 0; y < kPatternSize; ++y) {
    for (int x = 0; x < kPatternSize; ++x) {
      unsigned char v = PatternBit(index, x, y) ? 0 : 255;
      image.SetRGB(x, y, v, v, v);
    }
  }
  return new wxBitmap(image, 1);
}
}  // namespace

void CreatePatternTables() {
  // Building again first frees the old tables, so their objects are released before new ones are
  // made.
  if (PatternBitmaps || PatternMasks || PatternBrushes) FreePatternTables();
  // The trailing () zero-fills each array, so a pattern whose bitmap fails keeps a null mask and
  // brush.
  PatternBitmaps = new wxBitmap*[PatternCount]();
  PatternMasks = new wxMask*[PatternCount]();
  PatternBrushes = new wxBrush*[PatternCount]();
  for (int i = 0; i < PatternCount; ++i) PatternBitmaps[i] = LoadPatternBitmap(i);
  for (int i = 0; i < PatternCount; ++i) {
    wxBitmap* bmp = PatternBitmaps[i];
    if (!bmp || !bmp->IsOk()) continue;
    PatternMasks[i] = new wxMask(*bmp);
    // The bitmap takes ownership of the mask, which is why the free step deletes masks only
    // through their bitmaps.
    bmp->SetMask(PatternMasks[i]);
    PatternBrushes[i] = new wxBrush(*bmp);
  }
}

void FreePatternTables() {
  if (PatternBitmaps || PatternBrushes) {
    for (int i = 0; i < PatternCount; ++i) {
      if (PatternBitmaps) delete PatternBitmaps[i];  // deletes its mask
      if (PatternBrushes) delete PatternBrushes[i];
    }
  }
  delete[] PatternMasks;
  delete[] PatternBitmaps;
  delete[] PatternBrushes;
  PatternMasks = nullptr;
  PatternBitmaps = nullptr;
  PatternBrushes = nullptr;
}

int GetPatternIndex(const wxBitmap* bitmap) {
  if (!bitmap || !PatternBitmaps) return 0;
  for (int i = 0; i < PatternCount; ++i) {
    // Matching is by pointer, not by pixels: a copied bitmap is not found and gives 0.
    if (PatternBitmaps[i] == bitmap) return i;
  }
  return 0;
}
