// A layer sample (layers/core/LayerSamples.h) as a toolkit bitmap, drawn as
// it is: its pixels were combined already.
#pragma once
#include <wx/bitmap.h>
#include <wx/colour.h>

#include "layers/core/LayerSamples.h"

// An invalid bitmap for an empty picture.
wxBitmap SampleBitmap(const SamplePicture& picture);
SampleColour ToSampleColour(const wxColour& colour);
