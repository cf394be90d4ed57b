// The several-thread read: a worker's read of one CBLOCK into finished
// elements, and the main run's filing of them in file order.
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "formats/OASReadPipeline.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

namespace {
// The line numbers the errors of undefined layers name, by record type 20..27.
const int kRecordLines[8] = {6101, 6201, 6301, 6401, 6401, 6401, 6501, 6601};

// The layer numbers an item of a block takes from the state the block
// started with (the kKnown bits of its entryUse): the main run's, 0 for the
// others. An undefined one stops the read here, as it would have at the
// item's record.
struct StartLayers {
  int64_t layer = 0, datatype = 0, textlayer = 0, texttype = 0;
};
StartLayers TakeStartLayers(const OASModal& m, uint32_t use, unsigned record) {
  StartLayers s;
  const int line = record >= 20 && record <= 27 ? kRecordLines[record - 20] : 0;
  if (use & kKnownLayer) s.layer = m.layer.Get([&] { ThrowUndefinedLayer("layer", line); });
  if (use & kKnownDatatype) s.datatype = m.datatype.Get([&] { ThrowUndefinedLayer("datatype", line + 3); });
  if (use & kKnownTextlayer) s.textlayer = m.textlayer.Get("TEXT", "textlayer");
  if (use & kKnownTexttype) s.texttype = m.texttype.Get("TEXT", "texttype");
  return s;
}
}  // namespace

void COASReader::EmitElement(LayerEntry* entry, RepOffsetList* copies, const RepExtent* extent) {
  CGDSStructure* s = m_lib->GetCurStructure();
  CGDSElement* e = s ? s->TakeCurrentElement() : nullptr;
  const uint8_t name = m_emitName;
  m_emitName = OASChunkItem::kNoName;
  if (!e) return;
  if (m_chunk->items.empty()) m_chunk->items.reserve(static_cast<size_t>(std::min<uint64_t>(m_chunk->uncompressed / 12, 1 << 20)));
  {
    OASChunkItem item;
    item.elem = e;
    m_chunk->items.push_back(item);  // owned by the block from here on
  }
  OASChunkItem& item = m_chunk->items.back();
  item.name = name & 3;
  if (entry) {
    item.flags |= OASChunkItem::kLayered;
    item.layer = static_cast<uint16_t>(entry->layer);
    item.datatype = static_cast<uint16_t>(entry->datatype);
  }
  OASChunkRun& run = m_chunk->runs.back();
  run.spendBytes += m_pendingBytes;
  run.spendElements += m_pendingElements;
  m_pendingBytes = m_pendingElements = 0;
  run.minStepX = std::min(run.minStepX, m_lib->minStepX);
  run.minStepY = std::min(run.minStepY, m_lib->minStepY);
  m_lib->minStepX = m_lib->minStepY = INT32_MAX;
  item.entryUse = static_cast<uint16_t>(m_entryUse);
  item.record = static_cast<uint8_t>(m_recType & 63);
  const uint32_t extUse = m_entryUse & (kKnownStartExt | kKnownEndExt);
  const bool oneEnd = extUse && extUse != (kKnownStartExt | kKnownEndExt);
  if (name != OASChunkItem::kNoName || oneEnd) {
    OASChunkExtra extra;
    extra.number = m_emitNumber;
    extra.startExt = m_modal.pathStartExt;
    extra.endExt = m_modal.pathEndExt;
    if (name == OASChunkItem::kRefByString && m_emitString) {
      if (m_chunk->texts.size() + m_emitString->size() >= UINT32_MAX) throw UnknownState();
      extra.text = static_cast<uint32_t>(m_chunk->texts.size());
      m_chunk->texts.insert(m_chunk->texts.end(), m_emitString->begin(), m_emitString->end());
      m_chunk->texts.push_back('\0');
    }
    item.flags |= OASChunkItem::kExtra;
    m_chunk->extras.push_back(extra);
  }
  m_emitString = nullptr;
  if (copies && !copies->empty()) {
    // The list goes with the block as it is: the main run files it as the
    // element's record without copying it.
    m_chunk->copyLists.push_back(std::move(*copies));
    m_chunk->copyExtents.push_back(*extent);
    item.flags |= OASChunkItem::kCopies;
    ++run.copyItems;
  }
  // What filing would do to it first, done here on the worker's time. A path
  // whose ends the main run sets keeps room for them.
  if (extUse) e->KeepPathEnds();
  if (!e->IsRef()) e->EnsureBBox();
  item.elem = CompactElement(e, IntCompress != 0);
  if (item.elem->kind == kElemBoundary) DecideFold(item.elem, item, (item.flags & OASChunkItem::kCopies) != 0);
}

void COASReader::DecideFold(CGDSElement* e, OASChunkItem& item, bool withCopies) {
  FoldRing& r = m_foldRing;
  if (!r.on) return;
  if (m_entryUse & (kKnownLayer | kKnownDatatype)) {
    // Its layer is the main run's: so is what folds into it.
    r.on = false;
    return;
  }
  item.flags |= OASChunkItem::kDecided;
  if (withCopies) {
    r.recent.Keep(e);  // filed as new, never folded
    return;
  }
  const FoldDecision d = r.recent.Decide(e);
  if (!d.base) return;
  item.flags |= OASChunkItem::kFolded;
  if (d.ambiguous) item.flags |= OASChunkItem::kAmbiguous;
  m_chunk->folds.push_back(OASChunkFold{d.base, d.dx, d.dy});
}

void COASReader::PrepareChunk(OASChunk& chunk) {
  struct Reset {
    COASReader& r;
    ~Reset() {
      r.m_chunk = nullptr;
      r.m_in = r.m_file = nullptr;
      r.m_cblockDepth = 0;
    }
  } reset{*this};
  chunk.ok = false;
  m_chunk = &chunk;
  // The streams stay with the worker from block to block.
  if (!m_blockSource) {
    m_blockSource = std::make_unique<COASFileRangeStream>(chunk.fd, chunk.dataStart, chunk.compressed);
    m_block = std::make_unique<COASInflateStream>(*m_blockSource, chunk.uncompressed, chunk.compressed);
  } else {
    m_blockSource->Reset(chunk.fd, chunk.dataStart, chunk.compressed);
    m_block->Restart(chunk.uncompressed, chunk.compressed);
  }
  if (chunk.fd < 0) m_blockSource->ResetMemory(chunk.bytes.data(), chunk.bytes.size());
  COASFileRangeStream& source = *m_blockSource;
  COASInflateStream& block = *m_block;
  m_in = m_file = &block;
  m_cblockDepth = 1;  // END and nested blocks are faults here as in the main run
  m_nextProgressCheck = UINT64_MAX;
  m_running = true;

  // The state the block starts with: after a CELL the whole modal state is
  // known; otherwise only what the block sets, and the XY mode is assumed.
  m_modal.Reset();
  m_modal.xyMode = chunk.xyMode;
  m_known = chunk.freshCell ? uint32_t(kKnownAll) : 0u;
  m_chunkReset = chunk.freshCell;
  m_usedXyGuess = false;
  m_ctrapezoidType.Reset();
  m_spent = m_elements = 0;
  m_needBytes = m_needElements = 0;
  m_pendingBytes = m_pendingElements = 0;
  m_emitName = OASChunkItem::kNoName;
  m_emitString = nullptr;
  m_lib->minStepX = m_lib->minStepY = INT32_MAX;
  m_lastElement = nullptr;
  m_foldRing.Reset();
  chunk.runs.emplace_back();

  while (!block.AtEnd()) ParseNextRecord();
  block.Finish();
  if (source.Position() != chunk.compressed) return;  // compressed bytes left unread: the main run judges them

  auto state = std::make_unique<OASChunkState>();
  state->modal = m_modal;
  state->ctrapezoidType = m_ctrapezoidType;
  state->known = m_known;
  state->reset = m_chunkReset;
  state->usedXyGuess = m_usedXyGuess;
  state->needBytes = m_needBytes;
  state->needElements = m_needElements;
  chunk.state = std::move(state);
  chunk.ok = true;
}

void COASReader::MergeModal(const OASChunkState& st) { st.MergeInto(m_modal, m_ctrapezoidType); }

// The main run's filing of the items of one block a worker read, in order,
// with what each takes from the block's other lists.
class COASReader::CChunkReplay {
 public:
  CChunkReplay(COASReader& reader, OASChunk& chunk) : r(reader), m_chunk(chunk) {}

  void Run() {
    OpenStructure();
    for (OASChunkItem& item : m_chunk.items) {
      const Sides x = Next(item);
      if (item.flags & OASChunkItem::kCell) {
        EndRun();
        r.OpenCell(x.extra->cellByNumber, x.extra->number,
                   x.extra->cellByNumber ? std::string() : std::string(&m_chunk.texts[x.extra->text]));
        OpenStructure();
        continue;
      }
      if (item.entryUse) m_start = TakeStartLayers(r.m_modal, item.entryUse, item.record);
      CGDSElement* e = item.elem;
      item.elem = nullptr;
      if (!r.Building()) {
        e->Clear();
        PrivateHeapFree(e);
        continue;
      }
      if (!FileAsDecided(item, e, x)) FileOrdinarily(item, e, x);
    }
    EndRun();
  }

 private:
  // What an item takes from the block's other lists (null: nothing).
  struct Sides {
    const OASChunkExtra* extra;
    RepOffsetList* copies;
    const RepExtent* extent;
    const OASChunkFold* fold;
  };
  Sides Next(const OASChunkItem& item) {
    Sides x{nullptr, nullptr, nullptr, nullptr};
    if (item.flags & OASChunkItem::kExtra) x.extra = &m_chunk.extras.at(m_nextExtra++);
    if (item.flags & OASChunkItem::kCopies) {
      x.extent = &m_chunk.copyExtents.at(m_nextCopies);
      x.copies = &m_chunk.copyLists.at(m_nextCopies++);
    }
    if (item.flags & OASChunkItem::kFolded) x.fold = &m_chunk.folds.at(m_nextFold++);
    return x;
  }

  // A structure is filed into from the block's start and from each CELL in
  // it: the records of the stretch's elements with copies are made room for
  // at once. The worker's folds hold once the library's recent boundaries
  // are the block's own, as the worker kept them: from a start with none
  // kept (the block's, or a CELL's in it), or once as many boundaries as are
  // kept were filed alike since the two last differed.
  void OpenStructure() {
    CGDSStructure* s = r.Building() ? r.m_lib->GetCurStructure() : nullptr;
    if (s && m_nextRun < m_chunk.runs.size()) s->ReserveRepetitions(m_chunk.runs[m_nextRun].copyItems);
    m_filing.Open(s);
    if (!s) return;
    if (r.m_lib->Recent().slot[0])
      m_filing.Restart();
    else
      m_filing.Settle();
  }

  // A stretch between CELL records is built or skipped as a whole: its
  // budget and steps count when it is built.
  void EndRun() {
    const OASChunkRun& run = m_chunk.runs.at(m_nextRun++);
    if (!r.Building()) return;
    r.m_spent += run.spendBytes;
    r.m_elements += run.spendElements;
    r.m_lib->minStepX = std::min(r.m_lib->minStepX, run.minStepX);
    r.m_lib->minStepY = std::min(r.m_lib->minStepY, run.minStepY);
  }

  // Files e as the worker found it would be, without looking again, when
  // nothing of it is left to this run and its fold (if a boundary without
  // copies) may be trusted. False: nothing done.
  bool FileAsDecided(const OASChunkItem& item, CGDSElement* e, const Sides& x) {
    if (!(item.flags & OASChunkItem::kLayered) || item.entryUse || item.name != OASChunkItem::kNoName) return false;
    const bool decided = (item.flags & (OASChunkItem::kDecided | OASChunkItem::kAmbiguous)) == OASChunkItem::kDecided;
    if (!x.copies && !m_filing.Trusts(e->kind == kElemBoundary, decided)) return false;
    auto entryOf = [this](int layer, int datatype) { return r.GetLayerEntry(layer, datatype); };
    KnownFiling how{nullptr, 0, 0, e->xmin, e->ymin, e->xmax, e->ymax, e->GetNumPoints(), item.layer, item.datatype,
                    e->kind};
    if (x.copies) {
      // Never folded; the library keeps it among its recent boundaries as
      // the worker did, when it did.
      r.m_lastElement = m_filing.FileWithCopies(e, how, std::move(*x.copies), *x.extent,
                                                (item.flags & OASChunkItem::kDecided) != 0, entryOf);
    } else if (x.fold) {
      how.foldBase = x.fold->base;
      how.dx = x.fold->dx;
      how.dy = x.fold->dy;
      r.m_lastElement = m_filing.FileKnown(r.m_lastElement, e, nullptr, how);
    } else {
      r.m_lastElement = m_filing.File(e, how, entryOf);
    }
    return true;
  }

  // Files e as its records would have, with what the worker left to this
  // run: layer numbers, path ends, names.
  void FileOrdinarily(OASChunkItem& item, CGDSElement* e, const Sides& x) {
    CGDSLib* lib = r.m_lib;
    lib->GetCurStructure()->AdoptElement(e);
    TakeLayer(item);
    if (item.entryUse & (kKnownStartExt | kKnownEndExt)) SetPathEnds(item, e, x.extra);
    const bool pending = SetName(item, x.extra);
    LayerEntry* entry = (item.flags & OASChunkItem::kLayered) ? r.GetLayerEntry(item.layer, item.datatype) : nullptr;
    FoldDecision worker;
    if (x.fold) worker = FoldDecision{x.fold->base, x.fold->dx, x.fold->dy, (item.flags & OASChunkItem::kAmbiguous) != 0};
    m_filing.FallBack(e->kind == kElemBoundary, (item.flags & OASChunkItem::kDecided) != 0, worker, [&] {
      if (x.copies)
        r.m_lastElement = lib->EndElementWithCopies(r.m_lastElement, entry, std::move(*x.copies), x.extent);
      else
        r.m_lastElement = lib->EndElement(r.m_lastElement, entry);
    });
    if (pending && r.m_lastElement) {
      if (item.name == OASChunkItem::kTextByNumber)
        r.m_names.AddPendingText(r.m_lastElement, x.extra->number);
      else
        r.m_names.AddPendingRef(r.m_lastElement, x.extra->number);
    }
  }

  // The layer numbers the item takes from this run's modal state (checked
  // defined in Run).
  void TakeLayer(OASChunkItem& item) {
    CGDSLib* lib = r.m_lib;
    const StartLayers& m = m_start;
    if (item.entryUse & (kKnownLayer | kKnownDatatype)) {
      if (item.entryUse & kKnownLayer) lib->SetLayer(static_cast<int>(m.layer));
      if (item.entryUse & kKnownDatatype) lib->SetDataType(static_cast<int>(m.datatype));
    } else if (item.entryUse & (kKnownTextlayer | kKnownTexttype)) {
      if (item.entryUse & kKnownTextlayer) lib->SetLayer(static_cast<int>(m.textlayer));
      if (item.entryUse & kKnownTexttype) lib->SetTextType(static_cast<int>(m.texttype));
    } else {
      return;
    }
    item.layer = static_cast<uint16_t>(lib->GetCurLayer());
    item.datatype = static_cast<uint16_t>(lib->GetCurDataType());
  }

  // The ends of path e as a single-threaded read sets them (see ParsePath);
  // the worker built it with the unknown ones at 0, and kept them in x
  // when only one is this run's.
  void SetPathEnds(const OASChunkItem& item, CGDSElement* e, const OASChunkExtra* x) {
    const OASModal& m = r.m_modal;
    const int32_t bgn = (item.entryUse & kKnownStartExt) ? m.pathStartExt : x->startExt;
    const int32_t end = (item.entryUse & kKnownEndExt) ? m.pathEndExt : x->endExt;
    const bool built0 = (item.entryUse & kKnownStartExt) || x->startExt == 0;
    const bool built1 = (item.entryUse & kKnownEndExt) || x->endExt == 0;
    PathInfo* path = e->GetPathInfo();
    if (!path || (bgn == 0 && end == 0 && built0 && built1)) return;
    const int32_t hw = path->width / 2;
    int pathType = 4;
    if (bgn == 0 && end == 0)
      pathType = 0;
    else if (bgn == hw && end == hw)
      pathType = 2;
    e->SetPathType(static_cast<int16_t>(pathType));
    e->SetBgnExtn(pathType == 4 ? bgn : 0);
    e->SetEndExtn(pathType == 4 ? end : 0);
    e->RecalcBBox();
  }

  // The name of a placement or text the worker left to this run. True when
  // it is not known yet (the element waits for it).
  bool SetName(const OASChunkItem& item, const OASChunkExtra* x) {
    CGDSLib* lib = r.m_lib;
    switch (item.name) {
      case OASChunkItem::kRefByString:
        lib->SetRefName(&m_chunk.texts[x->text]);
        return false;
      case OASChunkItem::kRefByNumber:
        if (const std::string* name = r.m_names.CellName(x->number)) {
          lib->SetRefName(name->c_str());
          return false;
        }
        return true;
      case OASChunkItem::kTextByNumber: {
        const std::string* string = r.m_names.TextString(x->number);
        if (!string) return true;
        if (!string->empty()) lib->SetString(string->c_str());
        return false;
      }
      default:
        return false;
    }
  }

  COASReader& r;
  OASChunk& m_chunk;
  CPreparedFiling m_filing;
  StartLayers m_start;  // of the item being filed, when it takes any
  size_t m_nextExtra = 0, m_nextCopies = 0, m_nextRun = 0, m_nextFold = 0;
};

bool COASReader::ReplayChunk(OASChunk& chunk) {
  if (!chunk.ok || !chunk.state) return false;
  const OASChunkState& st = *chunk.state;
  // What the worker assumed must hold here: the XY mode it was given, and a
  // budget that passes every check of the block even if all of it is spent.
  if (st.usedXyGuess && chunk.xyMode != m_modal.xyMode) return false;
  if (st.needBytes > BudgetLeft() || st.needElements > kMaxReadElements - m_elements) return false;
  m_in->SkipBytes(chunk.compressed);
  CChunkReplay(*this, chunk).Run();
  MergeModal(st);
  return true;
}

std::unique_ptr<COASReader> COASReader::MakeWorker() {
  auto w = std::make_unique<COASReader>();
  w->m_budget = UINT64_MAX;  // the main run checks the block's needs against its own
  w->m_lib = new CGDSLib();
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) throw std::bad_alloc();
  s->Init();
  w->m_lib->AddStructure(s);
  w->m_haveCell = true;
  return w;
}
