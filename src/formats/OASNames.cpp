// START, the name records (their tables: COASNameTables), CELL, the
// coordinates and layer numbers of the modal state, and the records that are
// read only to stay in step (properties, layer names, extension records);
// CBLOCK, whose records are inflated and read.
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

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.c_str()); }

// The user unit of an OASIS file is the micron: a database unit of u user
// units is u microns. Formed from the user units (not as 1e-6 / unit), so
// that metres over user units gives 1e-6 again.
double MetresOfDatabaseUnit(double userUnits) { return userUnits * 1e-6; }

}  // namespace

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
    m_scan.Start();
    if (m_doc && unitValid) {  // an invalid unit is left to the read, which refuses it
      m_doc->SetUserUnits(1.0 / unit);
      m_doc->SetMeterUnits(MetresOfDatabaseUnit(1.0 / unit));
    }
    return;
  }
  if (m_lib && !m_libHandedOver) {
    m_lib->Clear();
    delete m_lib;
  }
  m_names.ClearPending();
  m_lastElement = nullptr;
  m_haveCell = false;
  m_skipCell = false;
  m_lib = new CGDSLib();
  // Each structure takes its box from what filing added up (see Run).
  m_lib->SetTrackBuild(true);
  m_libHandedOver = false;
  // The unit is database steps per micron.
  m_lib->userUnits = 1.0 / unit;
  m_lib->meterUnits = MetresOfDatabaseUnit(m_lib->userUnits);
  if (m_doc) {
    m_doc->SetUserUnits(m_lib->userUnits);
    m_doc->SetMeterUnits(m_lib->meterUnits);
  }
}

// CELLNAME (3, 4) and TEXTSTRING (5, 6).
void COASReader::ParseNameRecord(unsigned type) {
  if (m_chunk) throw UnknownState();  // the tables are the main run's
  const bool isCellName = type <= 4;
  if (isCellName) {
    m_modal.Reset();
    m_modal.xyMode = 1;
  }
  std::string name = isCellName ? m_in->ParseNString() : m_in->ParseAString();
  const uint64_t number = (type == 4 || type == 6) ? m_in->ReadUnsigned() : 0;
  m_names.Add(type, std::move(name), number);
}

void COASReader::ParseCell(bool byNumber) {
  m_modal.Reset();
  m_modal.xyMode = 1;
  std::string name;
  uint64_t number = 0;
  bool named = true;
  if (byNumber) {
    number = m_in->ReadUnsigned();
    if (const std::string* known = m_names.CellName(number))
      name = *known;
    else
      named = false;
  } else {
    name = m_in->ParseNString();
  }
  if (m_scanning) return m_scan.Cell(name, named, number, m_doc);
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
    if (const std::string* known = m_names.CellName(number))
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
    m_names.AddUnnamedCell(number, s);
    name = OASCellPlaceholder(number);
  }
  m_lib->SetStrName(Bytes(name), static_cast<int>(name.size()));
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

COASReader::LayerPair COASReader::ReadLayerDatatype(unsigned info, int line, int scanLayerLine,
                                                   int scanDatatypeLine) {
  LayerPair pair{0, 0};
  if (info & 0x01) {
    pair.layer = m_modal.layer.Set(ReadLayerNumber("layer"));
    m_known |= kKnownLayer;
  } else if (!(m_known & kKnownLayer)) {
    m_entryUse |= kKnownLayer;
  } else {
    pair.layer = m_modal.layer.Get([&] { ThrowUndefinedLayer("layer", m_scanning ? scanLayerLine : line); });
  }
  if (info & 0x02) {
    pair.datatype = m_modal.datatype.Set(ReadLayerNumber("datatype"));
    m_known |= kKnownDatatype;
  } else if (!(m_known & kKnownDatatype)) {
    m_entryUse |= kKnownDatatype;
  } else {
    pair.datatype =
        m_modal.datatype.Get([&] { ThrowUndefinedLayer("datatype", m_scanning ? scanDatatypeLine : line + 3); });
  }
  return pair;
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
  return m_lib ? m_layers.Get(layer, datatype) : nullptr;
}

void COASReader::FinishElement(LayerEntry* entry) {
  if (m_chunk) return EmitElement(entry, nullptr);
  if (m_lib) m_lastElement = m_lib->EndElement(m_lastElement, entry);
}
