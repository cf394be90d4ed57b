/*
 * Turns a document's layout into a GDSII byte stream through a buffered output file, which
 * replaces the target only once the whole library is written. WriteFile prepares the date words,
 * writes the library header and units, and calls WriteStructures. WriteStructures writes each
 * root, then drains a name-sorted pending set of the structures that root references, so each
 * structure appears once. Within a structure, visible boundaries, paths and texts come first, then
 * references. A reference is either written as an SREF/AREF record or, in an extraction, flattened
 * and cut by the window clipper, which writes the pieces back through the three sink methods. Any
 * throw abandons the output.
 */
#include "formats/GDSWriter.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/LayoutError.h"
#include "formats/GDSReal.h"
#include "formats/GDSRecords.h"
#include "layoutdb/CalcNnb.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PaintRec.h"
#include "layoutdb/RTM.h"

namespace {

constexpr const char* kFileErrorTitle = "ZAVIzezor: File Error";
constexpr const char* kWriteTitle = "GDSError";


// Stores v big-endian, most significant byte first, as every GDSII integer is stored; e.g. 600
// (0x258) becomes the bytes 0x02 0x58.
inline void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
inline void Put32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Zero, negative, NaN, infinite or huge units are rejected, and WriteFile then falls back to the
// library's units, then to 1.0.
bool UsableUnit(double u) { return std::isfinite(u) && u > 0 && u < FLT_MAX; }

// Keeps a structure's in-use mark set while a walk places what it references.
struct InUseGuard {
  CGDSStructure* s;
  // The mark as found; only a guard that set the mark clears it, so a guard on an already marked
  // structure leaves the mark in place on exit.
  uint8_t old;
  explicit InUseGuard(CGDSStructure* st) : s(st), old(st->inUse) {
    if (!old) s->inUse = 1;
  }
  ~InUseGuard() {
    if (!old) s->inUse = 0;
  }
};

}  // namespace

// Orders NameSet, and so the order in which pending structures are written; e.g. "AB" comes before
// "ABC" because the common prefix is equal, and "Z" (0x5A) comes before "a" (0x61).
bool CDBGDSWriter::NameLess::operator()(const std::string& a, const std::string& b) const {
  // Byte order of unsigned bytes, the shorter first when one starts the other.
  size_t n = std::min(a.size(), b.size());
  int c = std::memcmp(a.data(), b.data(), n);
  return c != 0 ? c < 0 : a.size() < b.size();
}

CDBGDSWriter::CDBGDSWriter() { Reset(); }

CDBGDSWriter::~CDBGDSWriter() = default;

// Destroys any attached extraction, since the writer owns it; m_current and the date words are not
// touched here.
void CDBGDSWriter::Reset() {
  m_bytes = m_polygons = m_paths = m_texts = 0;
  m_unresolved = 0;
  m_doc = nullptr;
  m_extraction.reset();
  m_flatten = false;
  m_library = nullptr;
  m_edgeAcc = nullptr;
}

// Replaces and destroys any earlier extraction; a null record returns the writer to writing whole
// libraries.
void CDBGDSWriter::SetExtraction(std::unique_ptr<ExtractionRecord> record, bool flatten) {
  m_extraction = std::move(record);
  m_flatten = flatten;
}

// ---------------------------------------------------------------- records

void CDBGDSWriter::Record(uint8_t type, uint8_t dataType, size_t payload) {
  // Each record starts with a 4-byte header: a 16-bit total length that includes the header, then
  // the record type and the data type. A 2-byte payload gives length 6. An oversize record throws
  // before any byte is reserved.
  size_t length = payload + 4;
  if (length > 0xFFFF)
    throw CGDSError::Format(kWriteTitle, "A record of %zu bytes cannot be written (structure %s).", length,
                            m_current && m_current->GetName() ? m_current->GetName() : "-");
  unsigned char* p = Bytes(4);
  Put16(p, static_cast<uint16_t>(length));
  p[2] = type;
  p[3] = dataType;
  // m_bytes counts the whole record here, header plus payload, so callers that reserve the payload
  // afterwards must not count it again.
  m_bytes += length;
}

void CDBGDSWriter::Short(uint8_t type, int v) {
  Record(type, kGdsInt16, 2);
  // Negative values are written as their 16-bit two's complement through the cast.
  Put16(Bytes(2), static_cast<uint16_t>(v));
}

void CDBGDSWriter::Int(uint8_t type, int32_t v) {
  Record(type, kGdsInt32, 4);
  Put32(Bytes(4), static_cast<uint32_t>(v));
}

void CDBGDSWriter::Real(uint8_t type, double v) {
  Record(type, kGdsReal8, 8);
  GDSRealBytes(v, Bytes(8));
}

void CDBGDSWriter::Text(uint8_t type, const char* text, const char* what) {
  size_t n = std::strlen(text);
  // The limit keeps a padded string plus its header within the 16-bit length: 65530 + 4 = 65534.
  if (n > kMaxRecordText)
    throw CGDSError::Format(kWriteTitle, "A %s of %zu characters cannot be written: one record holds at most %zu.",
                            what, n, kMaxRecordText);
  // ASCII payloads must have even length, so an odd string gets one zero pad byte; "TOP" is
  // written as 4 bytes with a length field of 8.
  size_t padded = n + (n & 1);
  Record(type, kGdsAscii, padded);
  unsigned char* p = Bytes(padded);
  std::memcpy(p, text, n);
  if (padded != n) p[n] = 0;
}

void CDBGDSWriter::XY(const int32_t* xy, unsigned n, int64_t dx, int64_t dy) {
  // Each point takes 8 bytes; 8191 points give 65528 payload bytes plus a 4-byte header, 65532,
  // which is the most that fits in 16 bits.
  if (n > kMaxXYPoints)
    throw CGDSError::Format(kWriteTitle,
                            "An element of %u points in structure %s cannot be written: one GDSII XY record holds at "
                            "most %u points.",
                            n, m_current && m_current->GetName() ? m_current->GetName() : "-", kMaxXYPoints);
  Record(kGdsXY, kGdsInt32, 8 * size_t(n));
  unsigned char* p = Bytes(8 * size_t(n));
  // An unshifted list is copied as is. A shifted one is summed in 64 bits, so a point pushed past
  // the 32-bit range throws instead of wrapping.
  if (dx == 0 && dy == 0) {
    for (unsigned i = 0; i < 2 * n; ++i) Put32(p + 4 * i, static_cast<uint32_t>(xy[i]));
  } else {
    for (unsigned i = 0; i < n; ++i) {
      int64_t x = xy[2 * i] + dx, y = xy[2 * i + 1] + dy;
      if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
        throw CGDSError::Format(kWriteTitle, "A shifted copy in structure %s lies outside the coordinate range.",
                                m_current && m_current->GetName() ? m_current->GetName() : "-");
      Put32(p + 8 * i, static_cast<uint32_t>(x));
      Put32(p + 8 * i + 4, static_cast<uint32_t>(y));
    }
  }
  // The accumulator gets the unshifted points, with the offset passed by pointer for a shifted
  // copy and null pointers otherwise.
  if (m_edgeAcc && m_library) {
    // Offsets are those of folded copies: 32-bit, as the points moved by
    // them have just been checked to be.
    int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
    const bool shifted = dx != 0 || dy != 0;
    AccumNearestEdge(m_edgeAcc, m_library->userUnits, xy, static_cast<int>(n), shifted ? &ox : nullptr,
                     shifted ? &oy : nullptr);
  }
}

// Every BGNLIB and BGNSTR carries the same 12 words from m_dateWords: six for modification, then
// six for access.
void CDBGDSWriter::Dates(uint8_t type) {
  Record(type, kGdsInt16, 24);
  unsigned char* p = Bytes(24);
  for (int i = 0; i < 12; ++i) {
    p[2 * i] = 0;
    p[2 * i + 1] = static_cast<unsigned char>(m_dateWords[i] & 0xFF);
  }
}

// ------------------------------------------------------------ the file

void CDBGDSWriter::WriteFile(const char* path) {
  // An early return leaves the counters holding the values of the previous write.
  if (!path || !*path || !m_doc) return;
  if (!m_out.Open(path))
    throw CGDSError::Format(kFileErrorTitle, "Cannot open file %s!\n(%s)", path, m_out.Error().c_str());
  m_bytes = m_polygons = m_paths = m_texts = 0;
  m_unresolved = 0;
  m_library = nullptr;
  try {
    // Date words: those of the library of the active top structure, else now.
    const char* mod = m_doc->GetLibModDate();
    const char* acc = m_doc->GetLibAccessDate();
    int d[12] = {};
    // Both strings must parse to all six fields; if either fails, the current local time fills
    // both the modification and the access words.
    bool haveDates = mod && acc &&
                     std::sscanf(mod, "%4d-%2d-%2d %2d:%2d:%2d", &d[0], &d[1], &d[2], &d[3], &d[4], &d[5]) == 6 &&
                     std::sscanf(acc, "%4d-%2d-%2d %2d:%2d:%2d", &d[6], &d[7], &d[8], &d[9], &d[10], &d[11]) == 6;
    if (!haveDates) {
      std::time_t now = std::time(nullptr);
      std::tm t{};
      localtime_r(&now, &t);
      int v[6] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
      for (int i = 0; i < 12; ++i) d[i] = v[i % 6];
    }
    // A year is stored as its offset from 1900; every other field is kept as parsed.
    for (int i = 0; i < 12; ++i) m_dateWords[i] = static_cast<uint16_t>(i % 6 == 0 ? d[i] - 1900 : d[i]);

    // HEADER must be the first record and BGNLIB the second.
    Short(kGdsHeader, 600);
    Dates(kGdsBgnLib);
    CGDSStructure* top = m_doc->GetActiveTopStructure();
    CGDSLib* lib = top ? top->GetLib() : nullptr;
    const char* libName = lib && lib->GetLibName() && *lib->GetLibName() ? lib->GetLibName() : "unknown";
    Text(kGdsLibName, libName, "library name");
    // m_library stays null when the active top has no library. The fallback to the document's
    // library below does not set it, so the edge accumulator stays idle for that file.
    m_library = lib;
    double user = m_doc->GetUserUnits(), metre = m_doc->GetMeterUnits();
    if (!lib) lib = m_doc->GetLib();
    // Units come from the document when usable, else from the library (the top's or the document's
    // own), else 1.0.
    if (!UsableUnit(user)) user = lib ? lib->userUnits : 1.0;
    if (!UsableUnit(metre)) metre = lib ? lib->meterUnits : 1.0;
    // UNITS holds two 8-byte reals, user units then metre units, which makes a 16-byte payload.
    Record(kGdsUnits, kGdsReal8, 16);
    GDSRealBytes(user, Bytes(8));
    GDSRealBytes(metre, Bytes(8));
    WriteStructures();
    Empty(kGdsEndLib);
  } catch (...) {
    // The temporary output is dropped so an existing target stays as it was; m_current is cleared
    // before the error is rethrown.
    m_out.Abandon();
    m_current = nullptr;
    throw;
  }
  m_current = nullptr;
  // Commit is the step where the finished file replaces the target; a failure is reported with the
  // output's own error text.
  if (!m_out.Commit())
    throw CGDSError::Format(kFileErrorTitle, "Could not write file %s!\n(%s)", path, m_out.Error().c_str());
  // Unresolved references are only counted during the write and are reported once at the end.
  if (m_unresolved)
    ModelLog(ModelLogLevel::Message, "%" PRIu64 " reference(s) to structures the file does not define were not written.",
             m_unresolved);
}

void CDBGDSWriter::WriteStructures() {
  std::vector<CGDSStructure*> roots;
  ExtractionRecord* rec = m_extraction.get();
  // Without an extraction every top structure is a root. With one, only the active top is a root,
  // and only when the record names no structure or names it exactly.
  if (!rec) {
    m_doc->GetTopStructures(roots);
  } else {
    CGDSStructure* top = m_doc->GetActiveTopStructure();
    const char* name = top ? top->GetName() : nullptr;
    if (top && (!rec->hasName || (name && rec->structureName == name))) roots.push_back(top);
  }
  NameSet written, pending;
  for (CGDSStructure* s : roots) {
    WriteStructure(s, written, pending, rec);
    // The pending set is drained after each root, so a root's referenced structures follow it
    // before the next root begins.
    WorkOffPending(written, pending);
  }
}

void CDBGDSWriter::WorkOffPending(NameSet& written, NameSet& pending) {
  // A worklist rather than a recursion: after each structure the smallest
  // pending name comes next, each once, in full.
  while (!pending.empty()) {
    auto it = pending.begin();
    CGDSStructure* s = it->second;
    // A name can still be pending after it was written through another root or path; it is then
    // dropped here.
    bool done = written.count(it->first) != 0;
    pending.erase(it);
    // Pending structures get no extraction record, so they are written whole and unclipped.
    if (!done && s) WriteStructure(s, written, pending, nullptr);
  }
}

void CDBGDSWriter::WriteStructure(CGDSStructure* s, NameSet& written, NameSet& pending, ExtractionRecord* rec) {
  const char* name = s ? s->GetName() : nullptr;
  // Null, unnamed and already written structures produce nothing.
  if (!name || written.count(name)) return;
  if (rec) {
    DPoint lo, hi;
    // A structure whose box lies wholly off the window is skipped and not marked written; a
    // structure without a box is written.
    if (s->GetBBox(&lo, &hi) && !BoxOverlaps(DBox{lo.x, lo.y, hi.x, hi.y}, rec->window)) return;
  }
  // Set before the first record so that error messages name this structure.
  m_current = s;
  Dates(kGdsBgnStr);
  Text(kGdsStrName, name, "structure name");
  WriteElements(s, written, pending, rec);
}

LayerFields CDBGDSWriter::Fields(LayerStatus* layer) const { return m_doc->GetLayerFields(*layer); }

void CDBGDSWriter::WriteElements(CGDSStructure* s, NameSet& written, NameSet& pending, ExtractionRecord* rec) {
  // Null outside an extraction, and also when outsideRegion asks for touching elements to be kept
  // whole.
  CMClipper* clipper = rec && !rec->outsideRegion ? rec->clipper.get() : nullptr;
  if (s->layerGroups) {
    // The layer lookup is cached across consecutive elements with the same layer and datatype;
    // only the first element, or a change, calls GetElementLayerStatus again.
    uint16_t lastLayer = 0, lastDatatype = 0;
    LayerStatus* status = nullptr;
    LayerFields fields{false, 0, 0};
    bool looked = false;
    for (LayerGroup* g : *s->layerGroups) {
      if (!g) continue;
      for (CGDSElement* e : g->elems) {
        // Whether the box is cached yet says nothing about the element:
        // whatever was read is written.
        if (!e || e->IsRef()) continue;
        DBox box{};
        // box is filled only in an extraction. When hasBox is false the element is never culled by
        // the window.
        bool hasBox = rec && ElementBox(e, box);
        if (rec && hasBox && !BoxOverlaps(box, rec->window)) continue;
        const uint16_t datatype = e->GetDataType();  // a text's text type
        if (!looked || e->layer != lastLayer || datatype != lastDatatype) {
          status = GetElementLayerStatus(*m_doc, *e);
          if (status) fields = Fields(status);
          lastLayer = e->layer, lastDatatype = datatype, looked = true;
        }
        // Elements whose layer has no display entry, or an invisible one, are skipped together
        // with their folded copies.
        if (!status || !fields.visible) continue;
        switch (e->kind) {
          case kElemBoundary: {
            // The clipper writes the cut pieces back through WriteBoundaryPoints; without a
            // clipper the boundary is written as stored.
            if (clipper) clipper->ClipBoundaryElem(this, e, e->GetUserUnits(), status);
            else WriteBoundary(e, fields);
            // Copies folded into a boundary become further BOUNDARY records, each shifted by its
            // offset.
            const RepElemRecord* rep = FindRepRecord(s, e);
            if (!rep) break;
            for (const RepOffset& off : rep->offsets) {
              if (!rec) {
                WriteBoundary(e, fields, off.dx, off.dy);
                continue;
              }
              // In an extraction a copy is tested and cut like any boundary.
              double u = e->GetUserUnits();
              // The copy's box is the element's box moved by the offset scaled to user units; an
              // offset of 100 at u = 0.001 moves it by 0.1.
              DBox copy{box.x1 + off.dx * u, box.y1 + off.dy * u, box.x2 + off.dx * u, box.y2 + off.dy * u};
              if (hasBox && !BoxOverlaps(copy, rec->window)) continue;
              if (!clipper) {
                WriteBoundary(e, fields, off.dx, off.dy);
                continue;
              }
              unsigned n = e->GetNumPoints();
              const int32_t* xy = e->UnpackXY();
              if (!xy) continue;
              // The clipper takes points in user units: each shifted coordinate is multiplied by
              // u.
              std::vector<DPoint> pts(n);
              for (unsigned i = 0; i < n; ++i)
                pts[i] = DPoint{(double(xy[2 * i]) + off.dx) * u, (double(xy[2 * i + 1]) + off.dy) * u};
              clipper->ClipBoundaryPts(this, pts.data(), static_cast<int>(n), u, status, true);
            }
            break;
          }
          // Box elements produce no record.
          case kElemBox:
            break;
          case kElemPath:
          case kElemText: {
            if (e->kind == kElemPath && clipper) {
              clipper->ClipPathElem(this, e, e->GetUserUnits(), status);
            } else if (e->kind == kElemText && clipper) {
              clipper->ClipPointElem(this, e, e->GetUserUnits(), status);
            } else if (unsigned n = e->GetNumPoints()) {
              if (e->kind == kElemPath) WritePath(e, fields, e->UnpackXY(), n);
              else if (e->GetTextInfo()) WriteTextElement(e, fields, e->UnpackXY());
            }
            // Copies folded into a path or text (repeated records of an
            // OASIS file) are written as elements of their own.
            const RepElemRecord* rep = FindRepRecord(s, e);
            if (!rep) break;
            const double u = e->GetUserUnits();
            for (const RepOffset& off : rep->offsets) {
              if (rec && hasBox &&
                  !BoxOverlaps(DBox{box.x1 + off.dx * u, box.y1 + off.dy * u, box.x2 + off.dx * u, box.y2 + off.dy * u},
                               rec->window))
                continue;
              WriteOpenCopy(e, fields, status, clipper, off);
            }
            break;
          }
          default:
            ModelLog(ModelLogLevel::Message, "Unknown elem type!");
            break;
        }
      }
    }
  }
  // References in filing order, resolved or not yet resolved by the view.
  if (s->refs) {
    FlattenState st;  // serves every reference of the structure
    for (CGDSElement* ref : *s->refs) {
      // Reset for each reference so that errors raised while writing it name this structure.
      m_current = s;
      WriteReference(s, ref, pending, rec, st);
    }
    ClearFlattenState(st);
  }
  m_current = s;
  Empty(kGdsEndStr);
  // A name joins written only after ENDSTR, which WorkOffPending checks before writing a pending
  // entry.
  written.emplace(s->GetName(), s);
}

CGDSStructure* ReferencedStructure(const CGDSElement* ref) {
  if (!ref || (ref->kind != kElemSRef && ref->kind != kElemARef)) return nullptr;
  if (CGDSStructure* t = ref->GetRefStructure()) return t;
  return layoutdb::RefTarget(ref->GetLib(), ref);
}

void FlattenOneReference(FlattenWalk& w, CGDSStructure* holder, CGDSElement* ref) {
  CGDSStructure* target = ReferencedStructure(ref);
  if (!target) return;
  CGDSStructure* node = nullptr;
  // When more than one child names this reference, the last one found is used.
  if (std::vector<CGDSStructure*>* children = holder->GetChildren())
    for (CGDSStructure* c : *children)
      if (c && c->refElem == ref) node = c;
  // A reference the view never resolved has no node: one for this walk.
  struct TempNode {
    CGDSStructure n;
    TempNode() { n.Init(); }
    ~TempNode() { n.Free(); }
  } temp;
  // temp outlives the walk and is freed by its destructor on every exit, including a throw.
  if (!node) {
    temp.n.parent = holder;
    temp.n.refElem = ref;
    temp.n.inUse = holder->inUse;
    node = &temp.n;
  }
  InUseGuard inUse(holder);
  // The stack starts with one transform taken from the reference itself; DeleteCRTMs frees it
  // whether the walk returns or throws.
  std::vector<CRTM*> stack{new CRTM()};
  w.entryRef = ref;
  try {
    if (ref->kind == kElemSRef) stack[0]->SetFromSRef(ref);
    else stack[0]->SetFromARef(ref);
    FlattenStructure(w, node, target, stack, 2);
  } catch (...) {
    DeleteCRTMs(stack);
    throw;
  }
  DeleteCRTMs(stack);
}

void CDBGDSWriter::WriteReference(CGDSStructure* s, CGDSElement* ref, NameSet& pending, ExtractionRecord* rec,
                                  FlattenState& st) {
  CGDSStructure* target = ReferencedStructure(ref);
  if (!target) {
    // Only an actual reference element counts as unresolved; nothing is written for it.
    if (ref && ref->IsRef()) ++m_unresolved;
    return;
  }
  if (rec) {
    DPoint lo, hi;
    // In an extraction, a reference without a box is dropped, and so is one wholly outside the
    // window.
    if (!ref->GetBBox(&lo, &hi)) return;
    DBox box{lo.x, lo.y, hi.x, hi.y};
    if (!BoxOverlaps(box, rec->window)) return;
    // Kept as an SREF/AREF when it lies wholly inside the window and flattening is off, or
    // whenever outsideRegion is set; a reference straddling the window edge is flattened and cut
    // instead.
    bool keep = (BoxContains(rec->window, box) && !m_flatten) || rec->outsideRegion;
    if (!keep) {
      // Without a clipper, a reference that would need cutting produces nothing.
      if (!rec->clipper) return;
      FlatClipTarget clip{rec->window, rec->clipper.get(), this};
      FlattenWalk walk(s, m_doc, ref, FlatSink::Clip(&clip), &st);
      FlattenOneReference(walk, s, ref);
      return;
    }
  }
  const char* name = ref->GetRefName();
  if (!name || !*name)
    throw CGDSError::Format(kWriteTitle, "A reference without a structure name in structure %s cannot be written.",
                            s->GetName() ? s->GetName() : "-");
  if (ref->kind == kElemSRef) PutSRef(ref, name);
  else PutARef(ref, name);
  // The target is queued after its record is out; emplace keeps the first entry for a name, so
  // many references to one structure queue it once.
  pending.emplace(name, target);
}

// ------------------------------------------------------------ elements

void CDBGDSWriter::WriteBoundary(const CGDSElement* e, const LayerFields& f, int32_t dx, int32_t dy) {
  unsigned n = e->GetNumPoints();
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  // LAYER and DATATYPE come from the display entry's fields, not from the element's own numbers.
  Empty(kGdsBoundary);
  Short(kGdsLayer, f.layer);
  Short(kGdsDataType, f.datatype);
  XY(xy, n, dx, dy);
  Empty(kGdsEndEl);
  ++m_polygons;
}

void CDBGDSWriter::WritePath(const CGDSElement* e, const LayerFields& f, const int32_t* xy, unsigned n) {
  if (!xy || !n) return;
  const PathInfo* p = e->GetPathInfo();
  Empty(kGdsPath);
  Short(kGdsLayer, f.layer);
  Short(kGdsDataType, f.datatype);
  // Path type and width default to 0 when there is no path info; both extensions are written
  // whatever the path type.
  Short(kGdsPathType, p ? p->pathType : 0);
  Int(kGdsWidth, p ? p->width : 0);
  Int(kGdsBgnExtn, e->GetBgnExtn());
  Int(kGdsEndExtn, e->GetEndExtn());
  XY(xy, n);
  Empty(kGdsEndEl);
  ++m_paths;
}

void CDBGDSWriter::WriteOpenCopy(const CGDSElement* e, const LayerFields& f, LayerStatus* layer, CMClipper* clipper,
                                 const RepOffset& off) {
  const unsigned n = e->GetNumPoints();
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  // The reader placed every copy on 32-bit coordinates.
  std::vector<int32_t> moved(xy, xy + 2 * size_t(n));
  for (unsigned i = 0; i < n; ++i) {
    moved[2 * i] = static_cast<int32_t>(int64_t(moved[2 * i]) + off.dx);
    moved[2 * i + 1] = static_cast<int32_t>(int64_t(moved[2 * i + 1]) + off.dy);
  }
  if (!clipper) {
    if (e->kind == kElemPath) WritePath(e, f, moved.data(), n);
    else if (e->GetTextInfo()) WriteTextElement(e, f, moved.data());
    return;
  }
  const double u = e->GetUserUnits();
  std::vector<DPoint> pts(n);
  // The clipper takes points in user units, each moved coordinate multiplied by u.
  for (unsigned i = 0; i < n; ++i) pts[i] = DPoint{moved[2 * i] * u, moved[2 * i + 1] * u};
  if (e->kind == kElemPath) clipper->ClipPathPts(this, pts.data(), static_cast<int>(n), u, e, layer);
  else clipper->ClipPointPts(this, pts.data(), e, u, layer);
}

void CDBGDSWriter::PutTransform(const CGDSElement* e) {
  // STRANS sets 0x80 in the first byte for reflection, and 0x04 and 0x02 in the second for
  // absolute magnification and absolute angle; MAG and ANGLE always follow, even for an identity
  // transform.
  Record(kGdsStrans, kGdsBitArray, 2);
  unsigned char* p = Bytes(2);
  p[0] = e->IsReflected() ? 0x80 : 0;
  p[1] = static_cast<unsigned char>((e->IsAbsMag() ? 0x04 : 0) | (e->IsAbsAngle() ? 0x02 : 0));
  Real(kGdsMag, e->GetMag());
  Real(kGdsAngle, e->GetAngle());
}

void CDBGDSWriter::WriteTextElement(const CGDSElement* e, const LayerFields& f, const int32_t* xy) {
  const TextInfo* t = e->GetTextInfo();
  if (!t || !xy) return;
  if (!t->string)
    throw CGDSError::Format(kWriteTitle, "A text without a string in structure %s cannot be written.",
                            m_current && m_current->GetName() ? m_current->GetName() : "-");
  Empty(kGdsText);
  Short(kGdsLayer, f.layer);
  // Texts are filed under their layer alone; the text type is their own.
  Short(kGdsTextType, e->GetTextType());
  Record(kGdsPresentation, kGdsBitArray, 2);
  unsigned char* p = Bytes(2);
  int font = e->GetFont(), v = e->GetVJustify(), h = e->GetHJustify();
  p[0] = 0;
  // Font goes in bits 4–5, vertical justification in bits 2–3 and horizontal in bits 0–1; font 2,
  // v 1, h 2 gives 0x20|0x04|0x02 = 0x26. Values outside the handled ones become 0.
  p[1] = static_cast<unsigned char>((font >= 1 && font <= 3 ? font << 4 : 0) | (v == 1 ? 0x04 : v == 2 ? 0x08 : 0) |
                                    (h == 1 || h == 2 ? h : 0));
  // Texts always carry path type 0 and width 1.
  Short(kGdsPathType, 0);
  Int(kGdsWidth, 1);
  PutTransform(e);
  // A text has one point, so only the first pair of xy is used.
  XY(xy, 1);
  Text(kGdsString, t->string, "text string");
  Empty(kGdsEndEl);
  ++m_texts;
}

void CDBGDSWriter::PutSRef(const CGDSElement* e, const char* name) {
  const int32_t* xy = e->GetNumPoints() ? e->UnpackXY() : nullptr;
  if (!xy) return;
  Empty(kGdsSRef);
  Text(kGdsSName, name, "structure name");
  PutTransform(e);
  XY(xy, 1);
  Empty(kGdsEndEl);
}

void CDBGDSWriter::PutARef(const CGDSElement* e, const char* name) {
  unsigned n = e->GetNumPoints();
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  Empty(kGdsARef);
  Text(kGdsSName, name, "structure name");
  PutTransform(e);
  // COLROW holds columns then rows as 16-bit words; XY then carries all n stored points of the
  // reference.
  Record(kGdsColRow, kGdsInt16, 4);
  unsigned char* p = Bytes(4);
  Put16(p, static_cast<uint16_t>(e->GetCols()));
  Put16(p + 2, static_cast<uint16_t>(e->GetRows()));
  XY(xy, n);
  Empty(kGdsEndEl);
}

// ------------------------------------------------------ clipper sinks

void CDBGDSWriter::WriteBoundaryPoints(LayerStatus* layer, const int32_t* xy, int count) {
  // Clipper pieces arrive as 32-bit point lists; a null or empty piece writes nothing, and the
  // layer's display fields give LAYER and DATATYPE.
  if (!layer || !xy || count <= 0) return;
  LayerFields f = Fields(layer);
  Empty(kGdsBoundary);
  Short(kGdsLayer, f.layer);
  Short(kGdsDataType, f.datatype);
  XY(xy, static_cast<unsigned>(count));
  Empty(kGdsEndEl);
  ++m_polygons;
}

void CDBGDSWriter::WritePathPoints(const CGDSElement* path, LayerStatus* layer, const int32_t* xy, int count) {
  if (!path || !layer || !xy || count <= 0) return;
  // The path's type, width and extensions come from the original element, and only the points come
  // from the cut piece.
  WritePath(path, Fields(layer), xy, static_cast<unsigned>(count));
}

void CDBGDSWriter::WriteText(const CGDSElement* text, LayerStatus* layer, const int32_t* xy) {
  if (!text || !layer || !xy || !text->GetTextInfo()) return;
  // Texts without text info are skipped here, before WriteTextElement would also reject them.
  WriteTextElement(text, Fields(layer), xy);
}
