// START, the name records and their tables, CELL, the modal state, and the
// records that are read only to stay in step (properties, layer names,
// extension records); CBLOCK, whose records are inflated and read.
#include <cinttypes>
#include <cmath>

#include "formats/OASReader.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

namespace {

const char* const kReadTitle = "OAS Read Error";

// The name a cell carries while its number has no name yet. It holds a
// control character, which no n-string (every real cell name) can.
std::string Placeholder(uint64_t number) { return "\x01" "cell#" + std::to_string(number); }

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

}  // namespace

void COASReader::ResetModal() {
  OASModal fresh;
  // Keep the storage of the point lists and the repetition for reuse.
  fresh.pathPoints.points.swap(m_modal.pathPoints.points);
  fresh.polygonPoints.points.swap(m_modal.polygonPoints.points);
  fresh.pathPoints.Reset();
  fresh.polygonPoints.Reset();
  m_modal = std::move(fresh);
}

void COASReader::ReadTableOffsets() {
  for (auto& v : m_tableOffsets) v = m_in->ReadUnsigned();
}

void COASReader::ParseStart() {
  if (m_chunk) throw UnknownState();  // not inside a block: the main run meets the fault
  m_in->ParseAString();  // version
  double unit = m_in->ReadReal();
  uint64_t flag = m_in->ReadUnsigned();
  if (flag == 0) {
    ReadTableOffsets();
    m_tableOffsetFlag = 0;
  } else if (flag == 1) {
    m_tableOffsetFlag = 1;
  } else {
    throw COASError::Format(m_scanning ? "COASScanner::ParseStart File Error" : "COASReader::ParseStart File Error",
                            "unknown table offset value %" PRIu64, flag);
  }
  const bool unitValid = unit > 0.0 && std::isfinite(unit);
  if (!unitValid && !m_scanning)
    throw COASError::Format("COASReader::ParseStart File Error", "invalid unit %g in START", unit);

  if (m_scanning) {
    // A new scan library; one that no END finished is dropped.
    m_scanLib = std::make_unique<CGDSScanLib>();
    m_scanUnnamedCells.clear();
    m_scanPendingRefs.clear();
    if (m_doc && unitValid) {  // an invalid unit is left to the read, which refuses it
      m_doc->SetUserUnits(1.0 / unit);
      m_doc->SetMeterUnits(1e-6 / unit);
    }
    return;
  }
  if (m_lib && !m_libHandedOver) {
    m_lib->Clear();
    delete m_lib;
  }
  m_unnamedCells.clear();
  m_pendingRefs.clear();
  m_pendingTexts.clear();
  m_lastElement = nullptr;
  m_haveCell = false;
  m_skipCell = false;
  m_lib = new CGDSLib();
  // Each structure takes its box from what filing added up (see Run).
  m_lib->SetTrackBuild(true);
  m_libHandedOver = false;
  // The unit is database steps per micron.
  m_lib->userUnits = 1.0 / unit;
  m_lib->meterUnits = 1e-6 / unit;
  if (m_doc) {
    m_doc->SetUserUnits(m_lib->userUnits);
    m_doc->SetMeterUnits(m_lib->meterUnits);
  }
}

// CELLNAME (3, 4) and TEXTSTRING (5, 6).
void COASReader::ParseNameRecord(NameTable& table, unsigned type, bool isCellName) {
  if (m_chunk) throw UnknownState();  // the tables are the main run's
  if (isCellName) {
    ResetModal();
    m_modal.xyMode = 1;
  }
  std::string name = isCellName ? m_in->ParseNString() : m_in->ParseAString();
  bool explicitNumber = (type == 4 || type == 6);
  uint64_t number = explicitNumber ? m_in->ReadUnsigned() : 0;
  if (table.form != 0 && table.form != static_cast<int>(type))
    throw COASError::Format(kReadTitle, "while parsing rec.type %u, already encountered rec.type %d", type, table.form);
  table.form = static_cast<int>(type);
  if (!explicitNumber) number = table.nextImplicit++;
  if (!table.names.emplace(number, std::move(name)).second) {
    if (explicitNumber) throw COASError::Format(kReadTitle, "reference_number %" PRIu64 " already occured", number);
    throw COASError::Format(kReadTitle, "implicit reference_number %" PRIu64 " already occured", number);
  }
}

const std::string* COASReader::CellName(uint64_t number) const {
  auto it = m_cellNames.names.find(number);
  return it == m_cellNames.names.end() ? nullptr : &it->second;
}

void COASReader::ParseCell(bool byNumber) {
  ResetModal();
  m_modal.xyMode = 1;
  std::string name;
  uint64_t number = 0;
  bool named = true;
  if (byNumber) {
    number = m_in->ReadUnsigned();
    if (const std::string* known = CellName(number))
      name = *known;
    else
      named = false;
  } else {
    name = m_in->ParseNString();
  }
  if (m_scanning) return ScanCell(name, named, number);
  if (m_chunk) {
    // The main run opens the cell when it files the block.
    OASChunkItem item;
    item.flags = OASChunkItem::kCell | OASChunkItem::kExtra;
    OASChunkExtra extra;
    extra.cellByNumber = byNumber;
    extra.number = number;
    if (m_chunk->texts.size() + name.size() >= UINT32_MAX) throw UnknownState();
    extra.text = static_cast<uint32_t>(m_chunk->texts.size());
    m_chunk->extras.push_back(extra);
    m_chunk->texts.insert(m_chunk->texts.end(), name.begin(), name.end());
    m_chunk->texts.push_back('\0');
    m_chunk->items.push_back(item);
    m_chunk->runs.emplace_back();
    m_foldRing.Reset();  // a new structure keeps none
    m_known = kKnownAll;
    m_chunkReset = true;
    return;
  }
  OpenCell(byNumber, number, std::move(name));
}

void COASReader::OpenCell(bool byNumber, uint64_t number, std::string name) {
  bool named = true;
  if (byNumber) {
    if (const std::string* known = CellName(number))
      name = *known;
    else
      named = false;
  }
  if (!m_lib) return;

  // A cell outside the selection is read through and builds nothing. A
  // number whose name comes later is judged by the scan's names, when given.
  m_skipCell = false;
  if (m_selection) {
    const std::string* judged = named ? &name : nullptr;
    if (!judged) {
      auto hint = m_cellNameHints.find(number);
      if (hint != m_cellNameHints.end()) judged = &hint->second;
    }
    if (judged && !m_selection->count(*judged)) {
      m_lib->EndStructure(m_doc);
      m_haveCell = true;
      m_skipCell = true;
      return;
    }
  }

  m_lib->EndStructure(m_doc);
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!s) throw CGDSError("Out of free memory for application.\n", "GDSError", 0);
  s->Init();
  m_lib->AddStructure(s);
  m_haveCell = true;
  if (!named) {
    if (m_unnamedCells.count(number))
      throw COASError::Format(kReadTitle, "two CELL records with reference number %" PRIu64, number);
    name = Placeholder(number);
    m_unnamedCells.emplace(number, s);
  }
  m_lib->SetStrName(Bytes(name), static_cast<int>(name.size()));
}

void COASReader::ResolvePending() {
  if (!m_lib) return;
  for (const auto& cell : m_unnamedCells) {
    const std::string* name = CellName(cell.first);
    if (!name)
      throw COASError::Format("COASReader::ParseCell_RefNum File Error", "could not find accoc.str name for refnum %" PRIu64,
                              cell.first);
    if (m_lib->FindStructure(Bytes(*name)))
      throw CGDSError::Format("Assign StrName", "CGDSLib::SetStrName Structure %s found again!", name->c_str());
    m_lib->RenameStructure(Bytes(Placeholder(cell.first)), Bytes(*name), static_cast<int>(name->size()));
  }
  for (const auto& ref : m_pendingRefs) {
    const std::string* name = CellName(ref.second);
    if (!name)
      throw COASError::Format(kReadTitle, "COASReader::ParsePlacement_R could not find ref %" PRIu64, ref.second);
    int index = -1;
    m_lib->LocateNdx4Sname(Bytes(*name), &index);
    ref.first->SetRefNameIndex(index);
  }
  for (const auto& text : m_pendingTexts) {
    auto it = m_textStrings.names.find(text.second);
    if (it == m_textStrings.names.end())
      throw COASError::Format(kReadTitle, "COASReader::ParseText_Rec could not find ref %" PRIu64, text.second);
    if (!it->second.empty()) text.first->SetString(it->second.c_str());
  }
  m_unnamedCells.clear();
  m_pendingRefs.clear();
  m_pendingTexts.clear();
}

void COASReader::ReadInterval() {
  uint64_t type = m_in->ReadUnsigned();
  switch (type) {
    case 0:
      return;
    case 1:
    case 2:
    case 3:
      m_in->ReadUnsigned();
      return;
    case 4:
      m_in->ReadUnsigned();
      m_in->ReadUnsigned();
      return;
    default:
      throw COASError::Format(kReadTitle, m_scanning ? "COASScanner::ReadInterval unknown bound type %" PRIu64 "\n"
                                                     : "COASReader::ReadInterval unknown bound type %" PRIu64 "\n",
                              type);
  }
}

void COASReader::ParseProperty() {
  unsigned info = m_in->ReadByte();
  unsigned count = info >> 4;
  if (info & 0x04) {  // C: a name follows, by number (N) or as a string
    if (info & 0x02)
      m_in->ReadUnsigned();
    else
      m_in->ParseNString();
  }
  if (info & 0x08) {  // V: the last value list is reused, and no count may come with it
    if (count != 0) throw COASError("Incorrect number of quadrants", kReadTitle, 0);
    return;
  }
  uint64_t values = count == 15 ? m_in->ReadUnsigned() : count;
  for (uint64_t i = 0; i < values; ++i) ParsePropertyValue();
}

void COASReader::ParsePropertyValue() {
  uint64_t type = m_in->ReadUnsigned();
  if (type <= 7) {
    m_in->ReadRealValue(type);
    return;
  }
  switch (type) {
    case 8:
      m_in->ReadUnsigned();
      return;
    case 9:
      m_in->ReadSigned();
      return;
    case 10:
      m_in->ParseAString();
      return;
    case 11:
      m_in->ParseBString();
      return;
    case 12:
      m_in->ParseNString();
      return;
    case 13:
    case 14:
    case 15:
      m_in->ReadUnsigned();
      return;
    default:
      throw COASError::Format(kReadTitle, "PropertyValue type %" PRIu64 " is not implemented", type);
  }
}

void COASReader::ReadCoordinateCarefully(int32_t& modal, const char* what, uint32_t knownBit) {
  int64_t v = m_in->ReadSigned();
  const int64_t kLimit = int64_t(1) << 40;
  if (v > -kLimit && v < kLimit && m_modal.xyMode == 2) {
    NeedKnown(knownBit);
    v += modal;
  }
  modal = v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : OASNarrowS32(v, what);
  m_known |= knownBit;
}

int64_t COASReader::ReadLayerNumber(const char* what) {
  const uint64_t v = m_in->ReadUnsigned();
  if (m_scanning) return static_cast<int64_t>(v & 0xFFFF);  // the scan counts under the low 16 bits
  if (v > uint64_t(kMaxLayerNumber))
    throw COASError::Format(kReadTitle, "%s %" PRIu64 " out of range (0 to %d)", what, v, int(kMaxLayerNumber));
  return static_cast<int64_t>(v);
}

void COASReader::ReadLayerDatatype(unsigned info, int line, int scanLayerLine, int scanDatatypeLine) {
  if (info & 0x01) {
    m_modal.layer = ReadLayerNumber("layer");
    m_known |= kKnownLayer;
  } else if (!(m_known & kKnownLayer)) {
    m_entryUse |= kKnownLayer;
  } else if (m_modal.layer < 0) {
    throw COASError::Format(kReadTitle, "COASReader undefined layer at line:%d\n", m_scanning ? scanLayerLine : line);
  }
  if (info & 0x02) {
    m_modal.datatype = ReadLayerNumber("datatype");
    m_known |= kKnownDatatype;
  } else if (!(m_known & kKnownDatatype)) {
    m_entryUse |= kKnownDatatype;
  } else if (m_modal.datatype < 0) {
    throw COASError::Format(kReadTitle, "COASReader undefined datatype at line:%d\n",
                            m_scanning ? scanDatatypeLine : line + 3);
  }
}

void COASReader::ParseXGeometry() {
  unsigned info = m_in->ReadByte();
  m_in->ReadUnsigned();  // attribute
  ReadLayerDatatype(info, 6399, 2972, 2975);
  m_in->ParseBString();
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  if (info & 0x04) ReadRepetition();
}

void COASReader::ParseCBlock() {
  uint64_t type = m_in->ReadUnsigned();
  uint64_t uncompressed = m_in->ReadUnsigned();
  uint64_t compressed = m_in->ReadUnsigned();
  if (type != 0) throw COASError::Format(kReadTitle, "CBLOCK compression type %" PRIu64 " is not supported", type);
  if (m_cblockDepth > 0) throw COASError("CBLOCK inside a CBLOCK", kReadTitle, 0);
  // DEFLATE gives at most 1032 bytes for one; real blocks stay far below the
  // ratio allowed here, while a block of a few bytes announcing gigabytes of
  // padding would keep the reader busy for minutes.
  constexpr uint64_t kMaxRatio = 256, kSmallBlock = 64 * 1024;
  if (uncompressed > kSmallBlock && (compressed == 0 || uncompressed / compressed >= kMaxRatio))
    throw COASError::Format(kReadTitle,
                            "CBLOCK of %" PRIu64 " compressed bytes announces %" PRIu64
                            " bytes: more than %" PRIu64 " times as many",
                            compressed, uncompressed, kMaxRatio);
  if (m_pipeline && m_cblockDepth == 0) {
    // A block a worker read is filed from its items; any other is read here
    // while the workers go on with the blocks after it.
    const uint64_t dataStart = m_in->Position();
    std::shared_ptr<OASChunk> chunk = m_pipeline->Take(dataStart);
    if (chunk && ReplayChunk(*chunk)) {
      ++m_workerBlocks;
      m_pipeline->Recycle(std::move(chunk));
      return;
    }
    m_pipeline->Explore(dataStart + compressed, m_modal.xyMode);
  }
  COASInflateStream block(*m_in, uncompressed, compressed);
  COASStream* outer = m_in;
  m_in = &block;
  ++m_cblockDepth;
  try {
    while (m_running && !block.AtEnd()) ParseNextRecord();
  } catch (...) {
    m_in = outer;
    --m_cblockDepth;
    throw;
  }
  m_in = outer;
  --m_cblockDepth;
  block.Finish();
}

LayerEntry* COASReader::GetLayerEntry(int layer, int datatype) {
  if (!m_lib || layer < 0 || layer > kMaxLayerNumber || datatype < 0 || datatype > kMaxLayerNumber) return nullptr;
  LayerMapKey key(static_cast<uint16_t>(layer), static_cast<uint16_t>(datatype));
  EntryCacheSlot& slot = m_entryCache[static_cast<uint32_t>(key.key) & 63];
  if (slot.entry && slot.key == key) return slot.entry;
  auto it = m_layerMap.find(key);
  LayerEntry* entry;
  if (it != m_layerMap.end()) {
    entry = it->second;
  } else {
    entry = new LayerEntry{key.layer, key.datatype};
    m_layerMap.emplace(key, entry);
  }
  slot = {key, entry};
  return entry;
}

void COASReader::FinishElement(LayerEntry* entry) {
  if (m_chunk) return EmitElement(entry, nullptr);
  if (m_lib) m_lastElement = m_lib->EndElement(m_lastElement, entry);
}

// ---- the scan pass ----

void COASReader::ScanCell(const std::string& name, bool named, uint64_t number) {
  CGDSScanLib* lib = m_scanLib.get();
  if (!lib) return;  // a CELL before START: read and not counted
  if (m_doc) lib->EndStructure(m_doc);
  lib->AddStructure(new CGDSScanStructure());
  if (named) {
    lib->SetStrName(name.c_str(), static_cast<int>(name.size()), m_doc);
    return;
  }
  // Named at END, when its CELLNAME has been read.
  if (!m_scanUnnamedCells.insert(number).second)
    throw COASError::Format(kReadTitle, "two CELL records with reference number %" PRIu64, number);
  const std::string placeholder = Placeholder(number);
  lib->SetStrName(placeholder.c_str(), static_cast<int>(placeholder.size()), nullptr);
}

void COASReader::ScanShape(uint8_t kind) {
  CGDSScanLib* lib = m_scanLib.get();
  if (!lib) return;
  switch (kind) {
    case kElemBox: lib->NewBox(); break;
    case kElemPath: lib->NewPath(); break;
    case kElemText: lib->NewText(); break;
    default: lib->NewBoundary(); break;
  }
  if (kind == kElemText) {
    lib->SetLayer(static_cast<int>(m_modal.textlayer));
    lib->SetTextType(static_cast<int>(m_modal.texttype));
  } else {
    lib->SetLayer(static_cast<int>(m_modal.layer));
    lib->SetDataType(static_cast<int>(m_modal.datatype));
  }
  lib->EndElement();
}

void COASReader::ScanPlacement(const OASNameRef& cell, bool repeated, bool withMagAngle) {
  CGDSScanLib* lib = m_scanLib.get();
  if (!lib) return;
  if (repeated)
    lib->NewARef();  // one array whatever the repetition
  else
    lib->NewSRef();
  const std::string* name = cell.byNumber ? CellName(cell.number) : &cell.name;
  if (!cell.defined) {
    // No explicit cell: counted, and no reference recorded.
  } else if (name) {
    lib->AddReference(name->c_str(), m_doc);
  } else {
    // Recorded under a placeholder now and renamed at END.
    lib->AddReference(Placeholder(cell.number).c_str(), nullptr);
    CGDSScanStructure* s = lib->GetCurStructure();
    if (s && (m_scanPendingRefs.empty() || m_scanPendingRefs.back().structure != s ||
              m_scanPendingRefs.back().number != cell.number))
      m_scanPendingRefs.push_back({s, cell.number, withMagAngle});
  }
  lib->EndElement();
}

void COASReader::ResolveScanNames() {
  CGDSScanLib* lib = m_scanLib.get();
  if (!lib) return;
  for (uint64_t number : m_scanUnnamedCells) {
    const std::string* name = CellName(number);
    if (!name)
      throw COASError::Format("COASScanner::ParseCell_RefNum File Error",
                              "could not find accoc.str name for refnum %" PRIu64, number);
    lib->RenamePlaceholder(Placeholder(number), *name, m_doc);
  }
  std::set<uint64_t> renamed;
  for (const auto& ref : m_scanPendingRefs) {
    const std::string* name = CellName(ref.number);
    if (!name)
      throw COASError::Format(kReadTitle,
                              ref.withMagAngle ? "COASScanner::ParsePlacement_Mar could not find ref %" PRIu64
                                               : "COASScanner::ParsePlacement_R could not find ref %" PRIu64,
                              ref.number);
    if (renamed.insert(ref.number).second && !m_scanUnnamedCells.count(ref.number))
      lib->RenamePlaceholder(Placeholder(ref.number), *name, nullptr);
    if (m_doc) m_doc->AddStrRefName(name->c_str(), ref.structure);
  }
  m_scanUnnamedCells.clear();
  m_scanPendingRefs.clear();
}
