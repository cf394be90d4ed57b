// Texts the document shows about its file: view titles, the size of the user
// unit, and the zoom limits its views accept. Plain functions, free of the
// toolkit, so the drawing thread may build a title too. Texts are UTF-8.
#pragma once
#include <optional>
#include <string>

struct DataRange;

// The title renewed after a picture, a switch or a rename: the path after its
// last '/' or '\', ":" and the structure's name (nothing after the colon for a
// structure without a name). None for a null path.
std::optional<std::string> StructureTitle(const char* filePath, const char* structureName);
// The first title after an open: the file's name without directory and
// extension, ":" and the structure's name.
std::string OpenTitle(const std::string& path, const char* structureName);
// Status text of the size of one user unit in metres: "[µm]" (U+00B5) for
// exactly 1e-06, else the value as "[%g m]".
std::string UnitStatusText(double metersPerUserUnit);

struct ZoomLimits {
  double maxZoom;
  double minZoom;
};
// The zoom limits of a view of the active range (null: none active): the
// largest zoom lets the smaller feature size fill the screen width a million
// times over, the smallest shrinks the larger extent of the range to minBase
// millionths.
ZoomLimits ComputeZoomLimitsFor(const DataRange* active, double featureSizeX, double featureSizeY,
                                double screenWidth, double minBase);
