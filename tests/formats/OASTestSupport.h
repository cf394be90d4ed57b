// Helpers of the OASIS reader tests: reading a fixture built in code and a
// plain view of what a structure holds. The recording document is the layout
// model tests' TestDocument.
#pragma once
#include <zlib.h>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/OASReader.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutFixtures.h"
#include "support/OasisBuilder.h"
#include "support/TempDir.h"

// The outcome of reading one fixture.
struct OasRead {
  std::unique_ptr<COASReader> reader;
  bool ok = false;
  std::string error;  // message of the COASError or CGDSError
  std::string title;
  std::string path;

  CGDSLib* Lib() const { return reader && !reader->GetLibs().empty() ? reader->GetLibs()[0] : nullptr; }
  CGDSStructure* Cell(const char* name) const { return Lib() ? Lib()->FindStructure(name) : nullptr; }
};

inline void WriteGzipFile(const std::string& path, const std::vector<unsigned char>& data) {
  gzFile f = gzopen(path.c_str(), "wb");
  gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
  gzclose(f);
}

// Writes the bytes to a file (gzip-compressed for kind 4 unless they are
// already) and reads it.
// setup runs on the reader before the read.
inline OasRead ReadOasisBytes(const std::vector<unsigned char>& bytes, FileType kind = FileType::kFileOASIS,
                              ILayoutOwner* doc = nullptr, bool alreadyGzipped = false,
                              const std::function<void(COASReader&)>& setup = {}) {
  static TempDir dir;
  static int serial = 0;
  OasRead r;
  r.path = dir.Path("fixture" + std::to_string(++serial) + ".oas");
  if (kind == FileType::kFileOASISGzip && !alreadyGzipped)
    WriteGzipFile(r.path, bytes);
  else
    dir.Write(r.path.substr(dir.Root().size() + 1), bytes);
  r.reader = std::make_unique<COASReader>();
  r.reader->SetDocument(doc);
  r.reader->SetFileKind(kind);
  if (setup) setup(*r.reader);
  try {
    r.reader->ReadFile(r.path.c_str());
    r.ok = true;
  } catch (const COASError& e) {
    r.error = e.GetMessage();
    r.title = e.GetTitle();
  } catch (const CGDSError& e) {
    r.error = e.GetMessage();
    r.title = e.GetTitle();
  }
  return r;
}

inline OasRead ReadOasis(const OasisBuilder& b, FileType kind = FileType::kFileOASIS, ILayoutOwner* doc = nullptr) {
  return ReadOasisBytes(b.bytes(), kind, doc);
}

// One element as the tests look at it; repeated boundaries folded by the
// structure are listed once per copy.
struct ShapeView {
  int kind = 0;
  int layer = -1, datatype = -1;
  std::vector<std::pair<int, int>> pts;
  std::string text;     // texts: the string; references: the cell name
  int cols = 0, rows = 0;
  int pathType = 0, width = 0, bgnExtn = 0, endExtn = 0;
  double angle = 0, mag = 1;
  bool reflected = false;
  bool boxValid = false;  // the element's box, when it holds one
  std::array<int, 4> box{};
};

inline ShapeView ViewOf(const CGDSElement* e, int dx = 0, int dy = 0) {
  ShapeView v;
  v.kind = e->kind;
  v.layer = e->layer;
  v.datatype = e->GetDataType();
  if (e->flags & kElemBoxValid) {
    v.boxValid = true;
    v.box = {e->xmin + dx, e->ymin + dy, e->xmax + dx, e->ymax + dy};
  }
  const int32_t* xy = e->UnpackXY();
  for (unsigned i = 0; i < e->GetNumPoints(); ++i) v.pts.emplace_back(xy[2 * i] + dx, xy[2 * i + 1] + dy);
  if (e->kind == kElemText && e->GetString()) v.text = e->GetString();
  if (e->IsRef()) {
    if (e->GetRefName()) v.text = e->GetRefName();
    v.cols = e->GetCols();
    v.rows = e->GetRows();
    v.angle = e->GetAngle();
    v.mag = e->GetMag();
    v.reflected = e->IsReflected();
  }
  if (e->kind == kElemPath) {
    const PathInfo* p = e->GetPathInfo();
    v.pathType = p->pathType;
    v.width = p->width;
    v.bgnExtn = e->GetBgnExtn();
    v.endExtn = e->GetEndExtn();
  }
  return v;
}

// Every element of a structure: layered elements in filing order, each
// folded copy right after its base, then the references.
inline std::vector<ShapeView> Shapes(const CGDSStructure* s) {
  std::vector<ShapeView> out;
  if (!s) return out;
  if (s->layerGroups) {
    for (const LayerGroup* g : *s->layerGroups) {
      for (CGDSElement* e : g->elems) {
        out.push_back(ViewOf(e));
        if (s->repRecords) {
          for (const RepElemRecord* r : *s->repRecords)
            if (r->base == e)
              for (const RepOffset& o : r->offsets) out.push_back(ViewOf(e, o.dx, o.dy));
        }
      }
    }
  }
  if (s->refs)
    for (CGDSElement* e : *s->refs) out.push_back(ViewOf(e));
  return out;
}

using Pts = std::vector<std::pair<int, int>>;
