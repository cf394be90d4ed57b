// The toolkit's view of a layer entry, for the dialogs and grids on the GUI
// thread. The entry keeps plain values only; these make the brushes, the pen,
// the colours and the description text from them, and write colours and
// texts back, so the two worlds never hold two copies of one attribute.
#pragma once
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>
#include <wx/string.h>

#include "layers/core/LayerStatus.h"

class wxBitmap;
class wxMask;

// An invalid colour stays invalid both ways; wx colours are taken as opaque
// values with their own alpha.
wxColour ToWxColour(const LayerColour& colour);
LayerColour FromWxColour(const wxColour& colour);

// The solid brush (solid style, in the entry's solid-brush colour); an invalid
// brush when the entry has none.
wxBrush GetSolidBrush(const LayerStatus& entry);
// The pen that strokes the outlines: outline colour, width and type.
wxPen GetOutlinePen(const LayerStatus& entry);

// The entry's pattern in the fill-pattern tables (built here when they do not
// exist yet); null when the entry has no pattern.
wxBitmap* GetPatternBitmap(const LayerStatus& entry);
wxMask* GetPatternMask(const LayerStatus& entry);
wxBrush* GetPatternBrush(const LayerStatus& entry);

// The description for display and editing: its bytes as UTF-8, or Latin-1
// when they are not UTF-8; empty when there is none.
wxString GetDescriptionText(const LayerStatus& entry);
// Stores the text as UTF-8.
void SetDescriptionText(LayerStatus& entry, const wxString& text);
