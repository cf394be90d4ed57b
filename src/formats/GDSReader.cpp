#include "formats/GDSReader.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unordered_map>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "base/Utils.h"
#include "formats/GDSReadPipeline.h"
#include "formats/ReadProgress.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PrivateHeap.h"

namespace {

constexpr const char* kGdsError = "GDSError";
constexpr const char* kFileError = "ZAVIzezor: File Error";
constexpr const char* kAddInError = "GDSReader: Add In File Error";
// What the budget of a read takes for one element (record, its slot in a layer
// group, heap overhead) and for each of its points.
constexpr uint64_t kElementBytes = 96;
constexpr uint64_t kPointBytes = 8;
constexpr size_t kDefaultPartBytes = 128u << 10;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

bool IsElementStart(uint8_t type) {
  switch (type) {
    case kGdsBoundary:
    case kGdsPath:
    case kGdsSRef:
    case kGdsARef:
    case kGdsText:
    case kGdsBox:
      return true;
    default:
      return false;
  }
}

}  // namespace

CGDSReader::CGDSReader() = default;

CGDSReader::~CGDSReader() {
  if (m_worker && m_lib) m_lib->DropLastStructure();  // the workers' own structure
  for (auto& kv : m_layerMap) delete kv.second;
  bool builtListed = false;
  for (CGDSLib* lib : m_libs) {
    if (lib == m_lib) builtListed = true;
    lib->Clear();
    delete lib;
  }
  if (m_lib && !builtListed) {
    m_lib->Clear();
    delete m_lib;
  }
}

CGDSLib* CGDSReader::GetLib() {
  if (!m_libs.empty()) return m_libs.front();
  if (m_lib) return m_lib;
  throw CGDSError("No library found", kGdsError, 0);
}

LayerEntry* CGDSReader::GetLayerEntry(int layer, int datatype) {
  if (!m_lib || layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  LayerMapKey key(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  if (m_lastEntry && key == m_lastKey) return m_lastEntry;  // runs of one layer are common
  LayerEntry*& cached = m_entryCache[(static_cast<size_t>(layer) * 7 + static_cast<size_t>(datatype)) % 64];
  LayerEntry* entry;
  if (cached && cached->layer == layer && cached->datatype == datatype) {
    entry = cached;
  } else {
    auto it = m_layerMap.find(key);
    if (it != m_layerMap.end()) {
      entry = it->second;
    } else {
      entry = new LayerEntry{key.layer, key.datatype};
      m_layerMap.emplace(key, entry);
    }
    cached = entry;
  }
  m_lastKey = key;
  m_lastEntry = entry;
  return entry;
}

void CGDSReader::GetStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSLib* lib : m_libs) lib->CollectAllNodes(out);
}

void CGDSReader::GetTopStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSLib* lib : m_libs) lib->GetRootStructures(out);
}

void CGDSReader::ResolveReferences(CGDSStructure* structure) {
  if (!structure) return;
  for (CGDSLib* lib : m_libs) lib->ResolveStructRefs(structure);
}

void CGDSReader::ComputeDataRanges(ILayoutOwner* doc, const std::vector<CGDSStructure*>& structures) {
  if (!doc) return;
  // One height memo per library for the whole pass: each structure's depth is
  // computed once, however many structures place it.
  struct Heights {
    layoutdb::CycleReport report;
    std::unique_ptr<layoutdb::HeightMemo> memo;
  };
  std::unordered_map<CGDSLib*, Heights> heights;
  for (CGDSStructure* s : structures) {
    if (!s || !s->GetLib()) continue;
    s->RegisterExtents(doc);
    if (!s->refs) continue;  // a depth of 1
    Heights& h = heights[s->GetLib()];
    if (!h.memo) h.memo = std::make_unique<layoutdb::HeightMemo>(s->GetLib(), h.report);
    s->RaiseLevel(h.memo->Height(s));
  }
}

void CGDSReader::ComputeHierarchyBBoxes(CGDSStructure* top) {
  if (!top) return;
  for (CGDSLib* lib : m_libs) lib->CalcHierBBoxes(top);
}

// ---------------------------------------------------------------------------
// Reading driver

void CGDSReader::ReadFile(const char* path) {
  if (!path) return;
  m_path = path;
  m_budget = m_budgetSet ? m_budgetSet : DefaultReadMemoryBudget();
  m_spent = 0;
  ParseFile(path);
}

void CGDSReader::ThrowOutOfBudget() const {
  throw CGDSError::Format(kGdsError, "not enough memory to read %s: the layout needs more than the %llu MiB this read may take.",
                          m_path.c_str(), static_cast<unsigned long long>(m_budget >> 20));
}

void CGDSReader::Spend(uint64_t bytes) {
  if (bytes > m_budget - m_spent) ThrowOutOfBudget();
  m_spent += bytes;
}

void CGDSReader::ParseFile(const char* path) {
  static const RunTexts kTexts = {
      "Read File %s (Stage 4)",
      "reading %.2f%%",
      "reading %.2f%% unzipped",
      "Canceled reading!",
      kFileError,
      "GDSReader: File Error",
      "CGDSReader::ParseFile cannot open file %s!",
      kFileError,
      "CGDSReader::ScanFile file %s is not zipped!",
      false,
  };
  uint64_t fileSize = FileSizeOf(path);
  int64_t need = static_cast<int64_t>(fileSize) * (IsGzipKind(m_fileKind) ? 4 : 1);
  if (!AskLoadBigFile(need)) throw CGDSError("User canceled reading file.", kGdsError, 0);
  m_skippedNodes = 0;
  m_workerElements = 0;
  m_ended = false;
  if (!IsGdsKind(m_fileKind))
    throw CGDSError::Format(kFileError, "CGDSReader::ParseFile file %s unknown type!", path);
  const size_t partBytes = m_partBytes ? m_partBytes : kDefaultPartBytes;
  unsigned threads = m_threads ? m_threads : DefaultGdsReadThreads();
  if (fileSize / 2 < partBytes) threads = 1;
  // Under an address-space limit the threads' stacks and heap segments must
  // leave the layout its budget: fewer threads, or none, where space is short.
  threads = ReadThreadsWithinAddressSpace(threads, 0);
  // Structures read take their boxes from what filing added up; the
  // libraries stop keeping it with the read.
  struct StopTracking {
    CGDSReader* r;
    ~StopTracking() {
      for (CGDSLib* lib : r->m_libs) lib->SetTrackBuild(false);
      if (r->m_lib) r->m_lib->SetTrackBuild(false);
    }
  } stopTracking{this};
  // The workers' input: the file, or a gzip file's inflated data. One that
  // does not open is read by RunFile, which tells why.
  std::unique_ptr<FILE, FileCloser> file;
  std::unique_ptr<CGDSRawInput> input;
  if (threads > 1) {
    if (m_fileKind == FileType::kFileGDSII) {
      file.reset(std::fopen(path, "rb"));
      if (file) input = std::make_unique<CGDSRawFile>(file.get());
    } else {
      auto gz = std::make_unique<CGDSRawGzip>();
      if (gz->Open(path)) input = std::move(gz);
    }
  }
  if (input) {
    ReadWithWorkers(path, *input, fileSize, threads - 1, partBytes, kTexts);
  } else {
    RunFile(path, IsGzipKind(m_fileKind), fileSize, kTexts);
  }
  if (m_skippedNodes)
    ModelLog(ModelLogLevel::Message, "Skipped %llu NODE element(s) of file %s: nodes are not drawn.",
             static_cast<unsigned long long>(m_skippedNodes), path);
}

void CGDSReader::ReadWithWorkers(const char* path, CGDSRawInput& input, uint64_t fileSize, unsigned workers,
                                 size_t partBytes, const RunTexts& texts) {
  // One preparer per worker and one for the parts the main run prepares.
  std::vector<std::unique_ptr<CGDSReader>> preparers;
  for (unsigned w = 0; w <= workers; ++w) preparers.push_back(MakeWorker());
  std::unique_ptr<CGDSReadPipeline> pipeline;
  try {
    pipeline = std::make_unique<CGDSReadPipeline>(
        input, workers, partBytes, [&preparers](unsigned w, GdsReadPart& part) { preparers[w]->PreparePart(part); });
  } catch (const std::system_error&) {
    // The system starts no more threads (their stacks do not fit, or
    // too many run): the file is read on this one.
    preparers.clear();
    RunFile(path, IsGzipKind(m_fileKind), fileSize, texts);
    return;
  }
  struct Forget {
    CGDSReadPipeline** p;
    ~Forget() { *p = nullptr; }
  } forget{&m_pipeline};
  m_pipeline = pipeline.get();
  m_handOver.Restart();
  m_agreedEnd = UINT64_MAX;
  RunSource(path, *pipeline, fileSize, texts, input.Zipped());
}

std::unique_ptr<CGDSReader> CGDSReader::MakeWorker() {
  auto w = std::make_unique<CGDSReader>();
  w->m_worker = true;
  w->m_budget = UINT64_MAX;
  w->m_partSource = std::make_unique<CGDSMemorySource>();
  w->m_lib = new CGDSLib();
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) ThrowOutOfMemory();
  s->Init();
  w->m_lib->AddStructure(s);
  return w;
}

namespace {

int32_t BigEndian32(const unsigned char* b) {
  return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}
int32_t BigEndian16(const unsigned char* b) { return static_cast<int16_t>((b[0] << 8) | b[1]); }

// Copies the n points given by value(i) (x of point k at 2k, y at 2k + 1)
// to xy, leaving out a point equal to the one before it when dropRepeats;
// returns the points copied (n > 0).
template <class Value>
unsigned CopyPoints(int32_t* xy, unsigned n, bool dropRepeats, Value value) {
  xy[0] = value(0);
  xy[1] = value(1);
  unsigned i = 1;
  for (unsigned j = 1; j < n; ++j) {
    const int32_t x = value(2 * j), y = value(2 * j + 1);
    if (dropRepeats && x == xy[2 * i - 2] && y == xy[2 * i - 1]) continue;
    xy[2 * i] = x;
    xy[2 * i + 1] = y;
    ++i;
  }
  return i;
}

// The n points given by value(i) (x of point k at 2k, y at 2k + 1) as the
// points of the current element of lib (none given: its points stay); a point
// equal to the one before it in a boundary or path is left out.
template <class Value>
void StorePoints(CGDSLib* lib, unsigned n, Value value) {
  CGDSStructure* cur = lib->GetCurStructure();
  CGDSElement* e = cur ? cur->curElem : nullptr;
  if (!e || n == 0) return;
  const bool dropRepeats = e->kind == kElemBoundary || e->kind == kElemPath;
  e->EndPoints(CopyPoints(e->BeginPoints(n), n, dropRepeats, value));
}

// What the records of a plain shape (boundary, box or path) after its element
// start give: its head as the builder's setters would leave the element
// (LAYER, DATATYPE or BOXTYPE; PATHTYPE, WIDTH, BGNEXTN and ENDEXTN change only
// a path) and its points, an XY record that ENDEL follows at once.
struct PlainShapeRecords {
  ShapeHead head;
  const unsigned char* xy;  // the XY payload
  unsigned points;
  size_t bytes;  // of the records, up to and including the ENDEL
};

// Reads the records of a plain shape of the given kind from the n bytes at p
// (the bytes after its element start record). False, leaving the records to
// the handlers, at a record of any other type or of another size or data type
// than the record table gives it, at an XY without points or not followed by
// ENDEL, at a width the builder refuses, and when the bytes end first.
bool ReadPlainShapeRecords(const unsigned char* p, size_t n, uint8_t kind, CGDSStructure* owner,
                           PlainShapeRecords* out) {
  ShapeHead& h = out->head;
  h = ShapeHead{owner, kind, 0, 0, PathBlock{}, false};
  const bool path = kind == kElemPath;
  if (path) h.path = PathBlock{PathInfo{0, 0, 1, kPathEndsFollow}, PathEnds{0, 0}};
  for (size_t i = 0; n - i >= 4;) {
    const unsigned length = (unsigned(p[i]) << 8) | p[i + 1];
    const unsigned char dataType = p[i + 3];
    if (length < 4 || length > n - i) return false;
    const unsigned char* v = p + i + 4;
    switch (p[i + 2]) {
      case kGdsLayer:
        if (length != 6 || dataType != kGdsInt16) return false;
        h.layer = static_cast<uint16_t>((v[0] << 8) | v[1]);
        break;
      case kGdsDataType:
      case kGdsBoxType:
        if (length != 6 || dataType != kGdsInt16) return false;
        h.datatype = static_cast<uint16_t>((v[0] << 8) | v[1]);
        break;
      case kGdsPathType:
        if (length != 6 || dataType != kGdsInt16) return false;
        if (path) h.path.info.pathType = static_cast<int16_t>(BigEndian16(v));
        break;
      case kGdsWidth: {
        if (length != 8 || dataType != kGdsInt32) return false;
        if (!path) break;
        const int32_t w = BigEndian32(v);
        if (w == INT32_MIN) return false;  // no magnitude: the builder's error
        if (w < 0) {
          h.path.info.width = -w;
          h.path.info.relative = 0;
        } else {
          h.path.info.width = w;
        }
        break;
      }
      case kGdsBgnExtn:
        if (length != 8 || dataType != kGdsInt32) return false;
        if (path) h.path.ends.bgnExtn = BigEndian32(v);
        break;
      case kGdsEndExtn:
        if (length != 8 || dataType != kGdsInt32) return false;
        if (path) h.path.ends.endExtn = BigEndian32(v);
        break;
      case kGdsXY: {
        if (length == 4 || (length - 4) % 8 != 0 || dataType != kGdsInt32) return false;
        const size_t next = i + length;
        if (n - next < 4 || p[next] != 0 || p[next + 1] != 4 || p[next + 2] != kGdsEndEl) return false;
        out->xy = v;
        out->points = (length - 4) / 8;
        out->bytes = next + 4;
        return true;
      }
      default:
        return false;
    }
    i += length;
  }
  return false;
}

// The finished element of a plain shape's records (repeated points of a
// boundary or path left out); throws as the builder does.
CGDSElement* BuildPlainShape(const PlainShapeRecords& r) {
  int32_t* xy = FinishedShapeRoom(r.points);
  const unsigned points =
      CopyPoints(xy, r.points, r.head.kind != kElemBox, [v = r.xy](unsigned k) { return BigEndian32(v + 4 * k); });
  return NewFinishedShape(r.head, xy, points, IntCompress != 0);
}

uint8_t ShapeKindOf(uint8_t recordType) {
  return recordType == kGdsPath ? kElemPath : recordType == kGdsBox ? kElemBox : kElemBoundary;
}

bool StartsPlainShape(uint8_t recordType) {
  return recordType == kGdsBoundary || recordType == kGdsPath || recordType == kGdsBox;
}

}  // namespace

bool CGDSReader::ReadPlainShapes(uint8_t type) {
  CGDSStructure* s = m_lib->GetCurStructure();
  if (!s || RecordLength() != 4) return false;
  size_t available = 0;
  const unsigned char* p = PeekPastRecord(&available);
  const uint64_t base = RecordOffset() + 4;  // file byte of p[0]
  size_t at = 0;                             // the current shape's records
  size_t done = 0;                           // bytes of the shapes filed
  for (;;) {
    // The shape is built as its records would build it when nothing in them
    // can fail; else the handlers read them, from its element start record,
    // and meet what fails as they always do.
    PlainShapeRecords r;
    if (!ReadPlainShapeRecords(p + at, available - at, ShapeKindOf(type), s, &r)) break;
    const uint64_t cost = kElementBytes + kPointBytes * r.points;
    if (cost > m_budget - m_spent) break;
    CGDSElement* e = nullptr;
    try {
      e = BuildPlainShape(r);
    } catch (...) {
      break;
    }
    m_spent += cost;
    s->AdoptElement(e);
    ParseEndEl();
    at += r.bytes;
    done = at;
    // The plain shapes right after it are read alike. A read with workers
    // goes back to them first: they may have built the next ones.
    if (m_pipeline || available - at < 4 || p[at] != 0 || p[at + 1] != 4 || !StartsPlainShape(p[at + 2])) break;
    type = p[at + 2];
    at += 4;
  }
  if (done == 0) return false;
  SkipTo(base + done);
  return true;
}

// A worker's pass over one part: every element whose records are all plain
// element records (no structure, library or name record, no NODE, nothing
// unknown, at most one SNAME, nothing that fails) is built by the reader's own
// handlers and finished as filing would (box, packed points); the main run
// files it. Anything else is dropped and left to the main run. Plain shapes
// are read straight from the part's bytes and finished at once, as the main
// run of a one-thread read finishes them.
void CGDSReader::PreparePart(GdsReadPart& part) {
  m_partSource->Reset(part.data.data(), part.data.size(), part.start);
  BeginQuietWalk(m_partSource.get());
  CGDSStructure* s = m_lib->GetCurStructure();
  bool open = false, named = false;
  bool colRow = false;  // the open element's COLROW seen (an AREF needs one)
  uint64_t spentBefore = 0;
  GdsPreparedElement cur{};
  // The boundaries this pass filed lately, as the main run's filing keeps
  // them, from the start of each stretch of adjoining prepared elements.
  CPreparedFolds recent;
  uint64_t stretchEnd = UINT64_MAX;
  auto drop = [&] {
    if (open) ReleasePreparedElement(s->TakeCurrentElement());
    open = false;
  };
  // The current element is open, begun at file byte offset; what finish
  // does not set.
  auto opened = [&](uint64_t offset) {
    open = true;
    named = false;
    colRow = false;
    cur.start = offset;
    cur.elem = nullptr;
    cur.name = -1;
    cur.ambiguous = false;
  };
  auto begin = [&](uint8_t type, uint64_t offset) {
    drop();
    m_lib->minStepX = m_lib->minStepY = INT32_MAX;
    spentBefore = m_spent;
    ParseElementRecord(m_lib, type);
    opened(offset);
  };
  // The open element at its ENDEL, which ends at file byte end.
  auto finish = [&](uint64_t end) {
    if (!open) return;
    // What GetCurLayer and GetCurDataType of the worker's library give.
    if (const CGDSElement* c = s->curElem) {
      cur.layer = c->IsRef() ? -1 : c->layer;
      cur.datatype = c->GetDataType();
    } else {
      cur.layer = cur.datatype = -1;
    }
    CGDSElement* e = s->TakeCurrentElement();
    open = false;
    if (!e) return;
    // A malformed AREF is left to the main run, whose rules refuse it.
    if (e->kind == kElemARef && (!colRow || e->GetNumPoints() < 3)) {
      ReleasePreparedElement(e);
      return;
    }
    cur.elem = e;  // released with the part when it fails below
    cur.end = end;
    cur.spend = m_spent - spentBefore;
    cur.minStepX = m_lib->minStepX;
    cur.minStepY = m_lib->minStepY;
    try {
      if (!e->IsRef()) e->EnsureBBox();
      e = CompactElement(e, IntCompress != 0);  // as filing would, before anything points at it
      cur.elem = e;
      KnownFiling& f = cur.filing;
      f = KnownFiling{nullptr, 0, 0, e->xmin, e->ymin, e->xmax, e->ymax, 0, 0, 0, e->kind};
      if (!e->IsRef()) {
        f.points = e->GetNumPoints();
        f.layer = e->layer;
        f.datatype = e->GetDataType();
      }
      cur.fresh = cur.start != stretchEnd;
      if (cur.fresh) recent.Clear();
      if (e->kind == kElemBoundary) {
        const FoldDecision d = recent.Decide(e);
        f.foldBase = d.base;
        f.dx = d.dx;
        f.dy = d.dy;
        cur.ambiguous = d.ambiguous;
      }
      part.prepared.push_back(cur);
      stretchEnd = cur.end;
    } catch (...) {
      ReleasePreparedElement(e);
    }
  };
  // The plain shape of the element start record of the given type at file
  // byte start, whose further records are the n bytes at p, finished at once
  // from them as the handlers would build it, without a building record.
  // Returns the bytes of its records after the start record, up to and
  // including its ENDEL; 0, nothing begun, when ReadPlainShapeRecords leaves
  // them to the handlers or building it fails.
  auto plainShape = [&](uint8_t type, const unsigned char* p, size_t n, uint64_t start) -> size_t {
    PlainShapeRecords r;
    if (!ReadPlainShapeRecords(p, n, ShapeKindOf(type), s, &r)) return 0;
    drop();
    const int32_t stepX = m_lib->minStepX, stepY = m_lib->minStepY;
    m_lib->minStepX = m_lib->minStepY = INT32_MAX;
    CGDSElement* e = nullptr;
    try {
      e = BuildPlainShape(r);
    } catch (...) {
      m_lib->minStepX = stepX;
      m_lib->minStepY = stepY;
      return 0;
    }
    // What begin and the records' handlers leave.
    spentBefore = m_spent;
    m_spent += kElementBytes + kPointBytes * r.points;  // a worker's budget has no end
    s->AdoptElement(e);
    opened(start);
    finish(start + 4 + r.bytes);
    return r.bytes;
  };
  for (;;) {
    uint64_t offset = 0;
    try {
      if (!NextQuietRecord(&offset)) break;
    } catch (...) {
      break;  // a payload past the part's end
    }
    const uint8_t type = m_recordType;
    try {
      if (!KnownRecord()) {
        drop();
        continue;
      }
      switch (type) {
        case kGdsBoundary:
        case kGdsPath:
        case kGdsBox: {
          if (RecordLength() != 4) {
            begin(type, offset);
            break;
          }
          // This shape and the plain shapes right after it are read in place;
          // the walk goes on at the first record they leave.
          size_t available = 0;
          const unsigned char* p = m_partSource->Peek(&available);
          const uint64_t base = offset + 4;  // file byte of p[0]
          uint64_t start = offset;            // of the shape's first record
          uint8_t kind = type;
          for (;;) {
            const size_t body = static_cast<size_t>(start + 4 - base);
            const size_t n = plainShape(kind, p + body, available - body, start);
            if (n == 0) {
              if (start == offset)
                begin(type, offset);  // the record loop reads its records
              else
                SkipTo(start);
              break;
            }
            start += 4 + n;
            const size_t next = static_cast<size_t>(start - base);
            if (available - next >= 4 && p[next] == 0 && p[next + 1] == 4 &&
                (p[next + 2] == kGdsBoundary || p[next + 2] == kGdsPath || p[next + 2] == kGdsBox)) {
              kind = p[next + 2];
              continue;
            }
            SkipTo(start);
            break;
          }
          break;
        }
        case kGdsSRef:
        case kGdsARef:
        case kGdsText:
          begin(type, offset);
          break;
        case kGdsEndEl:
          // An ENDEL whose payload runs past the part is left to the main
          // run, which meets the file's end there if it is one.
          if (offset + RecordLength() > part.End()) {
            drop();
            break;
          }
          finish(offset + RecordLength());
          break;
        case kGdsSName: {
          if (!open) break;
          if (named) {
            drop();
            break;
          }
          named = true;
          const char* text = Text();
          if (*text) {
            cur.name = static_cast<int32_t>(part.names.size());
            part.names.insert(part.names.end(), text, text + std::strlen(text) + 1);
          }
          break;
        }
        case kGdsBgnLib:
        case kGdsLibName:
        case kGdsUnits:
        case kGdsBgnStr:
        case kGdsStrName:
        case kGdsEndStr:
        case kGdsEndLib:
        case kGdsNode:
        case kGdsTextNode:
          drop();
          break;
        default:
          if (open) ParseRecord(type);
          if (type == kGdsColRow) colRow = true;
          break;
      }
    } catch (...) {
      drop();
    }
  }
  drop();
  EndQuietWalk();
}

bool CGDSReader::AdoptPrepared() {
  GdsPreparedElement first{};
  const char* names = nullptr;
  if (!m_pipeline->Take(RecordOffset(), &first, &names)) return false;
  CGDSStructure* s = m_lib->GetCurStructure();
  CPreparedFiling& filing = m_handOver;
  filing.Open(s);
  auto entryOf = [this](int layer, int datatype) { return GetLayerEntry(layer, datatype); };
  // The elements workers finished that follow one another in the part are
  // filed in one go.
  GdsPreparedElement* next = &first;
  uint64_t end = 0;
  uint64_t taken = 0;
  int32_t minStepX = m_lib->minStepX, minStepY = m_lib->minStepY;
  do {
    GdsPreparedElement& p = *next;
    CGDSElement* elem = p.elem;
    p.elem = nullptr;
    ++taken;
    // What the element's records did: the element begun, the budget of its
    // points, its SNAME looked up in the name table, the library's smallest
    // steps; then ENDEL files it.
    if (p.spend > m_budget - m_spent) {
      s->AdoptElement(elem);  // released with the structure's next element
      ThrowOutOfBudget();
    }
    m_spent += p.spend;
    if (p.minStepX < minStepX) minStepX = p.minStepX;
    if (p.minStepY < minStepY) minStepY = p.minStepY;
    // The worker's recent boundaries start with its stretch, and follow the
    // library's only while the main run files nothing between two elements.
    if (p.fresh || p.start != m_agreedEnd) filing.Restart();
    const bool boundary = p.filing.kind == kElemBoundary;
    if (p.name < 0 && filing.Trusts(boundary, !p.ambiguous)) {
      if (p.layer != -1 && !p.filing.foldBase) {
        m_curElem = filing.File(elem, p.filing, entryOf);
      } else {
        m_lib->minStepX = minStepX;
        m_lib->minStepY = minStepY;
        m_curElem = filing.FileKnown(m_curElem, elem, nullptr, p.filing);
      }
    } else {
      m_lib->minStepX = minStepX;
      m_lib->minStepY = minStepY;
      s->AdoptElement(elem);
      const FoldDecision decided{p.filing.foldBase, p.filing.dx, p.filing.dy, p.ambiguous};
      filing.FallBack(boundary, true, decided, [&] {
        if (p.name >= 0) m_lib->SetRefName(names + p.name);
        ParseEndEl();
      });
    }
    m_agreedEnd = end = p.end;
  } while ((next = m_pipeline->TakeNext(end)) != nullptr);
  m_lib->minStepX = minStepX;
  m_lib->minStepY = minStepY;
  m_workerElements += taken;
  SkipTo(m_agreedEnd);
  return true;
}

void CGDSReader::OnEndLib() {
  if (m_lib && m_doc && !m_addIn) m_libs.push_back(m_lib);
  m_ended = true;
}

void CGDSReader::OnProgressStep() {
  // The read stops here, before an allocation fails somewhere; what it built
  // goes with the reader.
  if (AddressSpaceRunningLow()) ThrowOutOfBudget();
}

// ---------------------------------------------------------------------------
// Record handlers

void CGDSReader::OnNode() {
  if (!m_skipStructure) ++m_skippedNodes;
}

void CGDSReader::ParseRecord(uint8_t type) {
  if (m_skipStructure && type != kGdsEndStr) return;  // the loop skips the payload
  CGDSLib* lib = m_lib;
  switch (type) {
    case kGdsBgnLib:
      OnBgnLib();
      return;
    case kGdsLibName: {
      const char* name = Text();
      if (*name && lib && !m_addIn) lib->SetLibName(name);
      return;
    }
    case kGdsUnits:
      OnUnits(Real(0), Real(1));
      return;
    case kGdsBgnStr:
      OnBgnStr();
      return;
    case kGdsEndStr:
      ParseEndStr();
      return;
    case kGdsXY:
      OnXY();
      return;
    case kGdsEndEl:
      ParseEndEl();
      return;
    case kGdsSName: {
      const char* name = Text();
      if (*name && lib) lib->SetRefName(name);
      return;
    }
    case kGdsString: {
      const char* text = Text();
      if (*text && lib) lib->SetString(text);
      return;
    }
    case kGdsPropValue:
    case kGdsElFlags: {
      const char* text = Text();
      if (lib) lib->SetPropValue(text);
      return;
    }
    default:
      break;
  }
  if (m_pipeline && lib && IsElementStart(type) && lib->GetCurStructure() && AdoptPrepared()) return;
  if (lib && StartsPlainShape(type) && ReadPlainShapes(type)) return;
  if (ParseElementRecord(lib, type)) return;
  if (!lib) return;  // nothing else is used without a library
  switch (type) {
    case kGdsWidth:
      lib->SetWidth(Int(0));
      return;
    case kGdsColRow: {
      int cols = 0, rows = 0;
      ColRow(cols, rows);
      lib->SetColRow(cols, rows);
      return;
    }
    case kGdsPresentation:
      lib->SetPresentation(Payload(), PayloadSize());
      return;
    case kGdsStrans:
      lib->SetStrans(Payload(), PayloadSize());
      return;
    case kGdsMag:
      lib->SetMag(Real(0));
      return;
    case kGdsAngle:
      lib->SetAngle(Real(0));
      return;
    case kGdsBgnExtn:
      lib->SetBgnExtn(Int(0));
      return;
    case kGdsEndExtn:
      lib->SetEndExtn(Int(0));
      return;
    case kGdsPropAttr:
      for (unsigned i = 0, n = Values(); i < n; ++i) lib->SetPropAttr(Int(i));
      return;
    default:
      return;  // not used: the payload is passed over
  }
}

void CGDSReader::OnBgnLib() {
  const unsigned char* dates = Payload();
  if (m_addIn) {
    if (m_libs.empty()) throw CGDSError("Could not add info to empty Library", kAddInError, 0);
    if (!m_lib) m_lib = m_libs.front();
  } else {
    if (m_lib) {
      bool listed = false;
      for (CGDSLib* l : m_libs) listed |= l == m_lib;
      if (!listed) {
        m_lib->Clear();
        delete m_lib;
      }
    }
    m_lib = nullptr;
    m_curElem = nullptr;
    m_lib = new CGDSLib();
  }
  m_lib->SetTrackBuild(true);
  if (m_addIn) return;
  // Low byte of each word: year since 1900, month, day, hour, minute, second.
  char date[32];
  for (int d = 0; d < 2; ++d) {
    const unsigned char* b = dates + 12 * d;
    std::snprintf(date, sizeof date, "%4d-%02d-%02d %02d:%02d:%02d", b[1] + 1900, b[3], b[5], b[7], b[9], b[11]);
    if (d == 0)
      m_lib->SetModDate(date);
    else
      m_lib->SetAccDate(date);
  }
}

void CGDSReader::OnUnits(double user, double metres) {
  if (!m_lib) return;
  if (m_addIn) {
    if (!AlmostEqualUlps(float(user), float(m_lib->userUnits), 1) ||
        !AlmostEqualUlps(float(metres), float(m_lib->meterUnits), 1))
      throw CGDSError::Format(kAddInError,
                              "Units of current Library (%g,%g)\nand added file (%g,%g) do not match!\nPlease sync "
                              "them first.",
                              m_lib->userUnits, m_lib->meterUnits, user, metres);
    return;
  }
  m_lib->userUnits = user;
  m_lib->meterUnits = metres;
  if (m_doc) {
    m_doc->SetUserUnits(user);
    m_doc->SetMeterUnits(metres);
  }
}

void CGDSReader::OnBgnStr() {
  if (!m_lib) return;  // the structure's dates are not kept
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) ThrowOutOfMemory();
  s->Init();
  m_lib->AddStructure(s);
  m_curElem = nullptr;
}

void CGDSReader::OnStrName(const char* name, size_t length) {
  m_skipStructure =
      m_selection && !m_ignoreSelection && m_selection->find(std::string_view(name, length)) == m_selection->end();
  if (m_lib) m_lib->SetStrName(reinterpret_cast<const unsigned char*>(name), static_cast<int>(length));
}

void CGDSReader::ParseEndStr() {
  if (!m_lib) return;
  if (m_doc) m_lib->EndStructure(m_doc);
  if (m_skipStructure) {
    m_lib->DropLastStructure();
    m_skipStructure = false;
  }
  m_curElem = nullptr;
}

void CGDSReader::OnXY() {
  unsigned n = Values() / 2;
  CGDSLib* lib = m_lib;
  if (lib && !m_skipStructure) Spend(kElementBytes + kPointBytes * n);
  Payload();
  if (lib) StorePoints(lib, n, [this](unsigned i) { return Int(i); });
}

void CGDSReader::ParseEndEl() {
  if (!m_lib) return;
  LayerEntry* entry = nullptr;
  int layer = m_lib->GetCurLayer();
  if (layer != -1) entry = GetLayerEntry(layer, m_lib->GetCurDataType());
  m_curElem = m_lib->EndElement(m_curElem, entry);
}
