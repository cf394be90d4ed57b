/*
 * Builds the window titles from a file path and a structure name, the status text for the user
 * unit, and the zoom range a view allows from the active data range.
 */
#include "document/core/ViewText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Utils.h"
#include "document/core/DocumentTypes.h"

std::optional<std::string> StructureTitle(const char* filePath, const char* structureName) {
  const char* base = GetFileBaseName(filePath);
  if (!base) return std::nullopt;
  std::string title = std::string(base) + ":";
  if (structureName) title += structureName;
  return title;
}

std::string OpenTitle(const std::string& path, const char* structureName) {
  std::string name = GetFileBaseName(path.c_str());
  // A leading dot starts a name, not an extension.
  size_t dot = name.rfind('.');
  // "lib.gds" becomes "lib", while ".gds" keeps its whole name because its only dot is at 0.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  name += ":";
  if (structureName) name += structureName;
  return name;
}

std::string UnitStatusText(double metersPerUserUnit) {
  // The comparison is exact, so 1.0000001e-06 falls through and prints "[1e-06 m]".
  if (metersPerUserUnit == 1e-06) return "[\xC2\xB5m]";
  char buf[64];
  std::snprintf(buf, sizeof buf, "[%g m]", metersPerUserUnit);
  return buf;
}

ZoomLimits ComputeZoomLimitsFor(const DataRange* active, double featureSizeX, double featureSizeY,
                                double screenWidth, double minBase) {
  if (!active) return {1.0, 1.0};
  double w = std::fabs(active->x2 - active->x1);
  double h = std::fabs(active->y2 - active->y1);
  double f = std::min(featureSizeX, featureSizeY);
  ZoomLimits z;
  // A NaN is not 0 and is divided by like any other value.
  z.maxZoom = f == 0 ? screenWidth * 1e6 : screenWidth * 1e6 / f;
  double e = std::max(w, h);
  // For example, minBase 1 and a larger extent of 500 give 2e-9. An empty range uses minBase
  // millionths undivided.
  z.minZoom = e == 0 ? minBase * 1e-6 : minBase * 1e-6 / e;
  return z;
}
