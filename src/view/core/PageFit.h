// Where a printed page puts the view's picture: scaled (one scale for both
// axes) to fit the page inside its margins, and centred between them. Plain
// arithmetic, the same for a printer page and a preview page.
#pragma once

// Margins as the page setup gives them, in the page's device units.
struct PageMargins {
  int left = 20, top = 20, right = 20, bottom = 20;
};

struct PageFit {
  float scale = 0;         // user scale for both axes
  int originX = 0;         // device origin of the scaled picture
  int originY = 0;
};

// The fit of a pictureWidth x pictureHeight picture on a pageWidth x
// pageHeight page (device units):
//   scale = min(pageWidth / (left + right + pictureWidth),
//               pageHeight / (top + bottom + pictureHeight))   (single precision)
//   origin = trunc(((page - picture * scale) + (near - far margin) * scale) / 2)
// False (fit left as it was) when nothing can be fitted: an empty page or
// picture, or margins that leave no room (a sum of zero or less).
bool FitPictureToPage(int pictureWidth, int pictureHeight, const PageMargins& margins, int pageWidth,
                      int pageHeight, PageFit* fit);
