/*
 * Converts a layer entry's plain colours, pen settings, pattern index and description bytes into
 * toolkit objects and back; pattern lookups build the shared pattern tables on first use.
 */
#include "layers/LayerStatusWx.h"

#include <wx/bitmap.h>

#include "layers/PatternTables.h"

// The cast of outlineType to a pen style in GetOutlinePen is only right while these values match.
static_assert(kOutlineSolid == int(wxPENSTYLE_SOLID) && kOutlineDot == int(wxPENSTYLE_DOT) &&
                  kOutlineLongDash == int(wxPENSTYLE_LONG_DASH) &&
                  kOutlineShortDash == int(wxPENSTYLE_SHORT_DASH) && kOutlineDotDash == int(wxPENSTYLE_DOT_DASH),
              "outline types are the toolkit's pen styles");

wxColour ToWxColour(const LayerColour& c) {
  if (!c.valid) return wxColour();
  return wxColour(c.red, c.green, c.blue, c.alpha);
}

LayerColour FromWxColour(const wxColour& c) {
  if (!c.IsOk()) return LayerColour();
  return LayerColour{c.Red(), c.Green(), c.Blue(), c.Alpha(), true};
}

wxBrush GetSolidBrush(const LayerStatus& entry) {
  if (!entry.solidBrush.valid) return wxBrush();
  return wxBrush(ToWxColour(entry.solidBrush), wxBRUSHSTYLE_SOLID);
}

wxPen GetOutlinePen(const LayerStatus& entry) {
  // Widths above 0x7FFF are clamped so the conversion to int cannot overflow; 40000 becomes 32767.
  int width = entry.outlineWidth > 0x7FFF ? 0x7FFF : static_cast<int>(entry.outlineWidth);
  return wxPen(ToWxColour(entry.outlineColor), width, static_cast<wxPenStyle>(entry.outlineType));
}

namespace {
template <class T>
T* PatternEntry(T** const& table, const LayerStatus& entry) {
  if (!entry.HasPattern()) return nullptr;
  // Any missing table rebuilds all three, so the first lookup pays for building them.
  if (!PatternBitmaps || !PatternMasks || !PatternBrushes) CreatePatternTables();
  // An index at or past PatternCount gives null instead of reading out of range.
  if (!table || entry.patternIndex >= PatternCount) return nullptr;
  return table[entry.patternIndex];
}
}  // namespace

wxBitmap* GetPatternBitmap(const LayerStatus& entry) { return PatternEntry(PatternBitmaps, entry); }
wxMask* GetPatternMask(const LayerStatus& entry) { return PatternEntry(PatternMasks, entry); }
wxBrush* GetPatternBrush(const LayerStatus& entry) { return PatternEntry(PatternBrushes, entry); }

wxString GetDescriptionText(const LayerStatus& entry) {
  if (!entry.description) return wxString();
  const std::string& bytes = *entry.description;
  wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
  // Bytes that are not valid UTF-8 convert to empty text, so non-empty bytes with an empty result
  // are read again byte for byte.
  if (text.empty() && !bytes.empty()) text = wxString::From8BitData(bytes.data(), bytes.size());
  return text;
}

void SetDescriptionText(LayerStatus& entry, const wxString& text) {
  wxScopedCharBuffer utf8 = text.utf8_str();
  entry.description.emplace(utf8.data(), utf8.length());
}
