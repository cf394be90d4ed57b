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
#include "layoutdb/KnownShapeFiler.h"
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
  const uint32_t key = (uint32_t(e->layer) << 16) | e->datatype;
  const bool boxed = (e->flags & kElemBoxValid) != 0;
  const int64_t w = boxed ? int64_t(e->xmax) - e->xmin : -1, h = boxed ? int64_t(e->ymax) - e->ymin : -1;
  if (!withCopies) {
    // As filing looks for the first it folds into; two make the choice
    // depend on the order the library keeps them in.
    for (unsigned k = 0; k < r.count; ++k) {
      if (r.layerKey[k] != key || (boxed && r.width[k] >= 0 && (r.width[k] != w || r.height[k] != h))) continue;
      int off[2] = {0, 0};
      if (!CGDSStructure::FoldsInto(e, r.slot[k], off)) continue;
      if (item.flags & OASChunkItem::kFolded) {
        item.flags |= OASChunkItem::kAmbiguous;
        break;
      }
      item.flags |= OASChunkItem::kFolded;
      m_chunk->folds.push_back(OASChunkFold{r.slot[k], off[0], off[1]});
    }
    if (item.flags & OASChunkItem::kFolded) return;
  }
  r.slot[r.pos] = e;
  r.layerKey[r.pos] = key;
  r.width[r.pos] = w;
  r.height[r.pos] = h;
  r.pos = (r.pos + 1) % FoldRing::kSize;
  if (r.count < FoldRing::kSize) ++r.count;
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

bool COASReader::ReplayChunk(OASChunk& chunk) {
  if (!chunk.ok || !chunk.state) return false;
  const OASChunkState& st = *chunk.state;
  // What the worker assumed must hold here: the XY mode it was given, and a
  // budget that passes every check of the block even if all of it is spent.
  if (st.usedXyGuess && chunk.xyMode != m_modal.xyMode) return false;
  if (st.needBytes > BudgetLeft() || st.needElements > kMaxReadElements - m_elements) return false;

  m_in->SkipBytes(chunk.compressed);
  size_t nextExtra = 0, nextCopies = 0, nextRun = 0, nextFold = 0;
  // The worker's folds hold once the recent boundaries the library keeps
  // are the block's own, as the worker kept them: from a start with none
  // kept (the block's, or a CELL's in it), or once as many boundaries as are
  // kept were filed alike since the two last differed.
  constexpr unsigned kRing = FoldRing::kSize;
  static_assert(kRing == unsigned(RecentBoundaries::kSize), "the worker keeps the boundaries filing keeps");
  unsigned agreed = 0;
  // Where the shapes of a layer key go in the open structure, by a hash of
  // the key.
  struct Target {
    int32_t layer = -1, datatype = -1;
    LayerEntry* entry = nullptr;
    CGDSStructure::KnownTarget target{};
  } targets[32];
  std::unique_ptr<CKnownShapeFiler> filer;
  auto openStructure = [&]() {
    filer.reset();
    for (Target& t : targets) t.layer = -1;
    CGDSStructure* s = Building() ? m_lib->GetCurStructure() : nullptr;
    if (!s) return;
    filer = std::make_unique<CKnownShapeFiler>(s);
    agreed = m_lib->Recent().slot[0] ? 0 : kRing;
  };
  openStructure();
  // A stretch between CELL records is built or skipped as a whole: its
  // budget and steps count when it is built.
  auto endRun = [&]() {
    const OASChunkRun& run = chunk.runs.at(nextRun++);
    if (!Building()) return;
    m_spent += run.spendBytes;
    m_elements += run.spendElements;
    m_lib->minStepX = std::min(m_lib->minStepX, run.minStepX);
    m_lib->minStepY = std::min(m_lib->minStepY, run.minStepY);
  };
  // The records of the stretch's elements with copies, made room for at once.
  auto reserve = [&]() {
    CGDSStructure* s = Building() ? m_lib->GetCurStructure() : nullptr;
    if (s && nextRun < chunk.runs.size()) s->ReserveRepetitions(chunk.runs[nextRun].copyItems);
  };
  reserve();
  for (OASChunkItem& item : chunk.items) {
    const OASChunkExtra* x = (item.flags & OASChunkItem::kExtra) ? &chunk.extras.at(nextExtra++) : nullptr;
    const RepExtent* extent = (item.flags & OASChunkItem::kCopies) ? &chunk.copyExtents.at(nextCopies) : nullptr;
    RepOffsetList* copies = (item.flags & OASChunkItem::kCopies) ? &chunk.copyLists.at(nextCopies++) : nullptr;
    const OASChunkFold* fold = (item.flags & OASChunkItem::kFolded) ? &chunk.folds.at(nextFold++) : nullptr;
    if (item.flags & OASChunkItem::kCell) {
      endRun();
      OpenCell(x->cellByNumber, x->number, x->cellByNumber ? std::string() : std::string(&chunk.texts[x->text]));
      reserve();
      openStructure();
      continue;
    }
    const StartLayers start = item.entryUse ? TakeStartLayers(m_modal, item.entryUse, item.record) : StartLayers();
    CGDSElement* e = item.elem;
    item.elem = nullptr;
    if (!Building()) {
      e->Clear();
      PrivateHeapFree(e);
      continue;
    }
    const bool boundary = e->kind == kElemBoundary;
    const bool decided = (item.flags & (OASChunkItem::kDecided | OASChunkItem::kAmbiguous)) == OASChunkItem::kDecided;
    if ((item.flags & OASChunkItem::kLayered) && !item.entryUse && item.name == OASChunkItem::kNoName &&
        (!boundary || copies || (decided && agreed >= kRing))) {
      // Filed as the worker found it would be, without looking again.
      Target& t = targets[(item.layer * 7u + item.datatype) % 32];
      if (t.layer != item.layer || t.datatype != item.datatype) {
        t.entry = GetLayerEntry(item.layer, item.datatype);
        t.target = m_lib->GetCurStructure()->TargetOf(t.entry, item.layer, item.datatype);
        t.layer = item.layer;
        t.datatype = item.datatype;
      }
      KnownFiling how{nullptr, 0, 0, e->xmin, e->ymin, e->xmax, e->ymax, e->GetNumPoints(), item.layer, item.datatype,
                      e->kind};
      if (copies) {
        // Never folded; the library keeps it among its recent boundaries
        // as the worker did, when it did.
        if (boundary) agreed = (item.flags & OASChunkItem::kDecided) ? agreed + 1 : 0;
        m_lastElement = filer->FileWithCopies(e, t.target, how, std::move(*copies), *extent);
      } else if (fold) {
        how.foldBase = fold->base;
        how.dx = fold->dx;
        how.dy = fold->dy;
        CGDSStructure* s = m_lib->GetCurStructure();
        s->AdoptElement(e);
        m_lastElement = s->FileKnown(m_lastElement, t.entry, how);
      } else {
        m_lastElement = filer->File(e, t.target, how);
      }
      continue;
    }
    m_lib->GetCurStructure()->AdoptElement(e);
    if (item.entryUse & (kKnownLayer | kKnownDatatype)) {
      if (item.entryUse & kKnownLayer) m_lib->SetLayer(static_cast<int>(start.layer));
      if (item.entryUse & kKnownDatatype) m_lib->SetDataType(static_cast<int>(start.datatype));
      item.layer = static_cast<uint16_t>(m_lib->GetCurLayer());
      item.datatype = static_cast<uint16_t>(m_lib->GetCurDataType());
    } else if (item.entryUse & (kKnownTextlayer | kKnownTexttype)) {
      if (item.entryUse & kKnownTextlayer) m_lib->SetLayer(static_cast<int>(start.textlayer));
      if (item.entryUse & kKnownTexttype) m_lib->SetTextType(static_cast<int>(start.texttype));
      item.layer = static_cast<uint16_t>(m_lib->GetCurLayer());
      item.datatype = static_cast<uint16_t>(m_lib->GetCurDataType());
    }
    if (item.entryUse & (kKnownStartExt | kKnownEndExt)) {
      // The ends as a single-threaded read sets them (see ParsePath); the
      // worker built the path with the unknown ones at 0.
      const int32_t bgn = (item.entryUse & kKnownStartExt) ? m_modal.pathStartExt : x->startExt;
      const int32_t end = (item.entryUse & kKnownEndExt) ? m_modal.pathEndExt : x->endExt;
      const bool built0 = (item.entryUse & kKnownStartExt) || x->startExt == 0;
      const bool built1 = (item.entryUse & kKnownEndExt) || x->endExt == 0;
      PathInfo* path = e->GetPathInfo();
      if (path && !(bgn == 0 && end == 0 && built0 && built1)) {
        const int32_t hw = path->width / 2;
        int pathType = 4;
        if (bgn == 0 && end == 0) pathType = 0;
        else if (bgn == hw && end == hw) pathType = 2;
        e->SetPathType(static_cast<int16_t>(pathType));
        e->SetBgnExtn(pathType == 4 ? bgn : 0);
        e->SetEndExtn(pathType == 4 ? end : 0);
        e->RecalcBBox();
      }
    }
    bool pending = false;
    switch (item.name) {
      case OASChunkItem::kRefByString:
        m_lib->SetRefName(&chunk.texts[x->text]);
        break;
      case OASChunkItem::kRefByNumber:
        if (const std::string* name = m_names.CellName(x->number))
          m_lib->SetRefName(name->c_str());
        else
          pending = true;
        break;
      case OASChunkItem::kTextByNumber: {
        const std::string* string = m_names.TextString(x->number);
        if (!string)
          pending = true;
        else if (!string->empty())
          m_lib->SetString(string->c_str());
        break;
      }
      default:
        break;
    }
    LayerEntry* entry = (item.flags & OASChunkItem::kLayered) ? GetLayerEntry(item.layer, item.datatype) : nullptr;
    if (copies) {
      m_lastElement = m_lib->EndElementWithCopies(m_lastElement, entry, std::move(*copies), extent);
    } else {
      m_lib->LastFold() = FoldRecord{};
      m_lastElement = m_lib->EndElement(m_lastElement, entry);
    }
    if (boundary) {
      // Whether the library's recent boundaries went on as the worker's did.
      const bool folded = !copies && m_lib->GetCurStructure()->curElem == nullptr;
      bool agree = (item.flags & OASChunkItem::kDecided) && folded == (fold != nullptr);
      if (agree && folded && !(item.flags & OASChunkItem::kAmbiguous)) {
        const FoldRecord& f = m_lib->LastFold();
        agree = f.base == fold->base && f.dx == fold->dx && f.dy == fold->dy;
      }
      if (!agree)
        agreed = 0;
      else if (!folded)
        ++agreed;
    }
    if (pending && m_lastElement) {
      if (item.name == OASChunkItem::kTextByNumber)
        m_names.AddPendingText(m_lastElement, x->number);
      else
        m_names.AddPendingRef(m_lastElement, x->number);
    }
  }
  endRun();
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
