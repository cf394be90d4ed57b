// Shapes drawn on a canvas go into the document's active top structure: the
// box, polygon, path and text modes; and the region marked on a canvas.
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/LayoutError.h"
#include "document/BriselDoc.h"
#include "document/Loader.h"
#include "document/core/DocumentHost.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HistModif.h"

std::string& ElementTextBuffer() {
  static std::string text;
  return text;
}

namespace {

// A user coordinate in database units (truncated), when they can hold it.
bool ToDatabase(double v, double unit, int32_t* out) {
  if (!(unit > 0) || !std::isfinite(unit)) return false;
  const double t = std::trunc(v / unit);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

// The number of distinct points among the x, y pairs.
size_t DistinctPoints(const std::vector<int32_t>& xy) {
  std::vector<std::pair<int32_t, int32_t>> points;
  points.reserve(xy.size() / 2);
  for (size_t i = 0; i + 1 < xy.size(); i += 2) points.emplace_back(xy[i], xy[i + 1]);
  std::sort(points.begin(), points.end());
  return static_cast<size_t>(std::unique(points.begin(), points.end()) - points.begin());
}

}  // namespace

const LayerStatus* CWBriselDoc::GetCurrentLayer() {
  const LayerStatus* layer = DocumentHost().GetSelectedGridLayer();
  if (!layer) wxLogMessage("Need to have some layers!\nPlease add one layer!");
  return layer;
}

bool CWBriselDoc::AddBox(const DPoint& a, const DPoint& b) {
  // Corners in order round the rectangle, closed.
  return AddShape(kElemBoundary, {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}}, std::string());
}

bool CWBriselDoc::AddPolygon(const std::vector<DPoint>& points) {
  std::vector<DPoint> closed = points;
  if (!closed.empty() && (closed.back().x != closed.front().x || closed.back().y != closed.front().y))
    closed.push_back(closed.front());
  return AddShape(kElemBoundary, closed, std::string());
}

bool CWBriselDoc::AddPath(const std::vector<DPoint>& points) { return AddShape(kElemPath, points, std::string()); }

bool CWBriselDoc::AddText(const std::vector<DPoint>& points) {
  bool added = false;
  for (const DPoint& p : points) added = AddShape(kElemText, {p}, ElementTextBuffer()) || added;
  return added;
}

bool CWBriselDoc::AddShape(int kind, const std::vector<DPoint>& points, const std::string& text) {
  const LayerStatus* current = GetCurrentLayer();
  CGDSStructure* s = GetActiveTopStructure();
  CGDSLib* lib = s ? s->GetLib() : nullptr;
  if (!current || !lib) return false;
  const size_t minimum = kind == kElemBoundary ? 4 : kind == kElemPath ? 2 : 1;
  if (points.size() < minimum || points.size() > 8191) return false;
  if (kind == kElemText && text.empty()) return false;
  std::vector<int32_t> xy(2 * points.size());
  for (size_t i = 0; i < points.size(); ++i)
    if (!ToDatabase(points[i].x, lib->userUnits, &xy[2 * i]) || !ToDatabase(points[i].y, lib->userUnits, &xy[2 * i + 1]))
      return false;
  // A boundary needs three distinct corners (a box: an area), a path two
  // distinct points, as the database units hold them.
  if (kind != kElemText && DistinctPoints(xy) < (kind == kElemBoundary ? 3u : 2u)) return false;
  const int layer = current->layer, datatype = current->datatype;
  const char* path = GetFilePath();
  ILayerEntrySource* layers = nullptr;
  if (m_loader && path) {
    layers = m_loader->GetGDSReader(path);
    if (!layers) layers = m_loader->GetOASReader(path);
  }
  // The drawings read the structure's element lists.
  StopViewDrawings();
  try {
    if (kind == kElemBoundary) s->NewBoundary();
    else if (kind == kElemPath) s->NewPath();
    else s->NewText();
    s->SetLayer(layer);
    if (kind == kElemText) {
      s->SetTextType(datatype);
      s->SetString(text.c_str());
    } else {
      s->SetDataType(datatype);
    }
    if (kind == kElemPath) {
      s->SetPathType(0);
      s->SetWidth(0);
    }
    const int n = static_cast<int>(points.size());
    s->AllocXY(n);
    for (int i = 0; i < n; ++i) s->SetXY(i, &xy[2 * i], &xy[2 * i + 1]);
    if (!s->AddElement(nullptr, layer, datatype, layers)) return false;
  } catch (const CGDSError& e) {
    wxLogMessage("Error:%s\n", wxString::FromUTF8(e.GetMessage()));
    return false;
  }
  // The new layer is shown, listed and written like the file's own.
  LayerStatus* entry = GetOrCreateLayerStatus(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  m_layerSet.emplace(LayerMapKey(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype)), entry);
  UpdateStructure(s);
  return true;
}

void CWBriselDoc::SetMarkedRegion(std::unique_ptr<CBBox> region) {
  // The drawings frame the region.
  StopViewDrawings();
  m_markedRegion = std::move(region);
}

void CWBriselDoc::AddOverlayDataRange(DataRange* range) {
  CGDSStructure* overlay = GetOverlayStructure();
  DataRange* active = GetDataRange();
  DPoint lo, hi;
  if (!range || !overlay || !overlay->GetBBox(&lo, &hi)) return;
  range->Unite(lo.x, lo.y, hi.x, hi.y);
  if (active && active != range) {
    if (!active->IsEmpty()) range->Unite(active->x1, active->y1, active->x2, active->y2);
    *active = *range;
  }
}
