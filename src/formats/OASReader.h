// The OASIS reader: reads one OASIS file, plain or gzip-compressed, into a new
// layout library through the library's builder operations.
//
// The file is read once, forward, record by record, with progress and cancel
// through the host. CBLOCK records are inflated and their records read
// as if they stood in the file. Name tables may stand anywhere: a reference by
// number to a CELLNAME or TEXTSTRING that has not been read yet is resolved
// when the END record is reached; a number that never gets a name is an error.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/LayoutError.h"
#include "formats/FileType.h"
#include "formats/GDSScanLib.h"
#include "formats/GDSSelection.h"
#include "formats/OASLayerEntries.h"
#include "formats/OASModal.h"
#include "formats/OASNameTables.h"
#include "formats/OASReadPipeline.h"
#include "formats/OASRepetition.h"
#include "formats/OASScanPass.h"
#include "formats/OASStream.h"
#include "formats/ReadProgress.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutTypes.h"
#include "layoutdb/PreparedFiling.h"

class CGDSLib;
class CGDSStructure;
class CGDSElement;
class ILayoutOwner;

class COASReader : public ILayerEntrySource {
 public:
  COASReader();
  ~COASReader() override;
  COASReader(const COASReader&) = delete;
  COASReader& operator=(const COASReader&) = delete;

  void SetDocument(ILayoutOwner* doc) { m_doc = doc; }
  void SetFileKind(FileType kind) { m_fileKind = kind; }
  // Stored; the selection decides what is read.
  void SetTopStrName(const char* name);
  // The names of the cells to read (null: every cell). A cell opened by a
  // reference number whose CELLNAME comes later in the file is read unless
  // the number is among the hints (the names a scan of the same file found).
  void SetSelection(const StrNameSet* selection);
  void SetCellNameHints(std::unordered_map<uint64_t, std::string> hints) { m_cellNameHints = std::move(hints); }

  // Reads the file; nothing for a null path. Throws COASError or CGDSError.
  void ReadFile(const char* path);
  // Threads of a read: 1 reads on the calling thread alone; more has workers
  // read CBLOCKs beside it (the library is the same; a gzip file is inflated
  // by a thread of its own); 0 (the default) takes DefaultReadThreads(). A
  // file under 256 KiB and the scan pass are read on one thread.
  void SetThreads(unsigned threads) { m_threads = threads; }
  // The smallest file read on several threads (0: 256 KiB; for gzip, its
  // compressed size).
  void SetThreadedFromBytes(uint64_t bytes) { m_threadedFrom = bytes; }
  // The slices of the ring a gzip file is inflated into (0: the ring's
  // default; for tests, small slices turn it over many times).
  void SetGzipSliceBytes(size_t bytes) { m_gzipSlice = bytes; }
  // The main run waits for the workers rather than reading a block none has
  // started (for tests).
  void SetWaitForWorkers(bool wait) { m_waitForWorkers = wait; }
  // The uncompressed bytes of blocks read ahead of the main run (0: the
  // pipeline's default).
  void SetReadAheadBytes(uint64_t bytes) { m_readAhead = bytes; }
  // CBLOCKs the workers read and the last read took (for tests and figures).
  uint64_t GetWorkerBlocks() const { return m_workerBlocks; }

  // The first pass: reads the records as ReadFile does (CBLOCKs inflated,
  // repetitions read but never expanded) and builds no layout; each cell,
  // element and placement is counted into a scan library instead, one per
  // START ... END, handed over at END while a document is set.
  void ScanFile(const char* path);
  const std::vector<std::unique_ptr<CGDSScanLib>>& GetScanLibraries() const { return m_scan.Libraries(); }

  // The memory a read may fill with elements, their points, folded copies and
  // the lists being read before it stops with an error. Unless set, each read
  // takes half of the memory the system has available when it starts.
  void SetMemoryBudget(uint64_t bytes) { m_budgetSet = bytes; }
  static uint64_t DefaultMemoryBudget();
  // Elements one read may make, copies folded into an element included (the
  // counts of a structure are 32-bit).
  static constexpr uint64_t kMaxReadElements = 0x7FFFFFFF;

  // Appends the root structures of every library read, in file order.
  void GetTopStructures(std::vector<CGDSStructure*>& out);
  const std::vector<CGDSLib*>& GetLibs() const { return m_libs; }
  // The cell names of the CELLNAME records read, by reference number. A name
  // may have no cell: references to it stay unresolved.
  const std::unordered_map<uint64_t, std::string>& GetCellNames() const { return m_names.CellNames(); }
  // Every layer/datatype pair used by an element, in layer-key order (pairs
  // whose keys coincide stay apart).
  const std::map<LayerMapKey, LayerEntry*>& GetLayerMap() const { return m_layers.Map(); }
  // The entry of a pair, made on first use; null without a library or for
  // layer -1.
  LayerEntry* GetLayerEntry(int layer, int datatype) override;

 private:
  // ---- frame ----
  // A read, or the scan pass, of the file with a fresh budget.
  void Run(const char* path, bool scanning);
  void ParseFile(const char* path);
  void ScanOpenedFile(const char* path);
  void ParseRecords(COASStream& in, const char* path);
  void ParseGzipRecords(COASStream& in, const char* path);
  // The pipeline of a threaded read (not yet opened) with its workers; null
  // when the read runs on one thread.
  std::unique_ptr<COASReadPipeline> MakePipeline(std::vector<std::unique_ptr<COASReader>>& workers);
  void ParseNextRecord();
  void UpdateProgress();
  void Dispatch(unsigned type);
  void ParseEnd();

  // ---- names, tables, modal state ----
  void ParseStart();
  void ReadTableOffsets();
  void ParseNameRecord(unsigned type);
  void ParseCell(bool byNumber);
  void ParseProperty();
  void ParsePropertyValue();
  void ReadInterval();
  void ParseXGeometry();
  void ParseCBlock();
  // Reads a coordinate of the record into its modal variable (relative in
  // xy-mode 2): an integer wholly in the input's buffer whose value fits is
  // taken here, anything else by ReadCoordinateCarefully.
  void ReadCoordinate(int32_t& modal, const char* what, uint32_t knownBit) {
    if (!(m_known & kKnownXyMode)) m_usedXyGuess = true;
    CGDSByteSource* src = m_in->Source();
    size_t available;
    const unsigned char* p = src->Peek(&available);
    uint64_t u;
    const unsigned char* end = available >= 9 ? OASTakeUnsigned(p, u) : nullptr;
    if (!end || u > (uint64_t(1) << 33)) return ReadCoordinateCarefully(modal, what, knownBit);
    const int64_t m = static_cast<int64_t>(u >> 1);
    int64_t v = (u & 1) ? -m : m;
    if (m_modal.xyMode == 2) {
      NeedKnown(knownBit);
      v += modal;
    }
    if (v < INT32_MIN || v > INT32_MAX) return ReadCoordinateCarefully(modal, what, knownBit);
    src->Consume(static_cast<size_t>(end - p));
    modal = static_cast<int32_t>(v);
    m_known |= knownBit;
  }
  void ReadCoordinateCarefully(int32_t& modal, const char* what, uint32_t knownBit);
  // A layer, datatype, text layer or text type: 0 to 65535, else an error.
  int64_t ReadLayerNumber(const char* what);
  // The layer and datatype of a geometry record, read by its L and D bits or
  // modal. The lines name the record in the undefined-layer and -datatype
  // errors: the read's own, and the scan's for each. A worker that does not
  // know one takes 0 and leaves it to the main run (m_entryUse).
  struct LayerPair {
    int64_t layer, datatype;
  };
  LayerPair ReadLayerDatatype(unsigned info, int line, int scanLayerLine, int scanDatatypeLine);
  // Files the current element with the layer entry of its pair (null for a
  // reference).
  void FinishElement(LayerEntry* entry);

  // ---- geometry, placements, repetitions, point lists ----
  void ParsePlacement(bool withMagAngle);
  void ParseText();
  void ParseRectangle();
  void ParsePolygon();
  void ParsePath();
  void ParseTrapezoid(unsigned type);
  void ParseCTrapezoid();
  void ParseCircle();
  void ParsePointList(COASModalValue<OASPointList>& list);
  // The deltas of a point list read from the input's buffer in one pass;
  // false (pts undefined, nothing consumed) leaves them to the careful read.
  bool ReadPointsInPlace(unsigned type, uint64_t count, std::vector<OASOffset>& pts);
  // Vertices of a point list relative to (x, y); closed for polygons, with
  // the implied vertex of Manhattan lists and the closing one.
  const std::vector<OASOffset>& PointListVertices(const OASPointList& list, bool closed);
  // Makes one element per position of the record's repetition (null: one).
  void MakeBoundaries(const LayerPair& pair, const OASOffset* shape, size_t n, const COASRepetition* rep);
  void MakePlacements(const OASNameRef& cell, bool flip, double angle, bool hasAngle, double mag, bool hasMag,
                      const COASRepetition* rep);
  // Makes the element of a geometry or text record with build(offset) and
  // files it with entry; the other positions of a repeated record are folded
  // into it as copies (a copy too far for a folded offset becomes an element
  // of its own). filed() runs after each element filed.
  template <class Build, class Filed>
  void MakeRepeated(const COASRepetition* rep, LayerEntry* entry, uint64_t elementBytes, Build build, Filed filed);
  // Whether every copy of a regular repetition of the last stored shape folds
  // (offsets and points on 32-bit coordinates).
  bool LatticeFolds(const COASRepetition& rep) const;
  void StoreShape(const OASOffset* shape, size_t n, int64_t x, int64_t y);
  static uint64_t CheckedRepetitionCount(const COASRepetition& rep);
  // Reads a repetition into the modal one, listed positions bounded by what
  // the budget still allows, and returns it (null in the scan, which keeps
  // none).
  const COASRepetition* ReadRepetition();
  // Takes bytes and elements from the read's budget; throws when they exceed it.
  // keep false only checks (scratch memory that is given back).
  void Spend(uint64_t bytes, uint64_t elements, bool keep = true) {
    if (m_chunk) NoteBlockNeed(bytes, elements, keep);
    if (bytes > BudgetLeft() || elements > kMaxReadElements - m_elements) ThrowOverBudget();
    if (!keep) return;
    m_spent += bytes;
    m_elements += elements;
  }
  // A worker: what the main run's budget must allow at the block's start
  // for a Spend here to pass there.
  void NoteBlockNeed(uint64_t bytes, uint64_t elements, bool keep) {
    m_needBytes = std::max(m_needBytes, m_spent + std::min(bytes, UINT64_MAX - m_spent));
    m_needElements = std::max(m_needElements, m_elements + std::min(elements, UINT64_MAX - m_elements));
    if (keep) m_pendingBytes += bytes, m_pendingElements += elements;
  }
  [[noreturn]] void ThrowOverBudget() const;
  // Bytes the budget still allows.
  uint64_t BudgetLeft() const { return m_budget - m_spent; }
  // Elements are made only inside a cell of a library that is to be read.
  bool Building() const { return m_lib && m_haveCell && !m_skipCell; }

  // ---- the several-thread read ----
  // (What a worker knows of the modal state: the kKnown bits of OASModal.h.)
  // A worker reading a block that needs modal state it does not know throws
  // this; the main run reads the block itself.
  struct UnknownState {};
  void NeedKnown(uint32_t bits) const {
    if ((m_known & bits) != bits) throw UnknownState();
  }
  // A worker: reads one block into chunk's items (the caller marks it ready).
  static std::unique_ptr<COASReader> MakeWorker();
  void PrepareChunk(OASChunk& chunk);
  // The main run: files the items of a block a worker read, when what the
  // worker assumed holds; false when the main run must read it itself.
  bool ReplayChunk(OASChunk& chunk);
  class CChunkReplay;  // ReplayChunk's filing of the block's items
  void MergeModal(const OASChunkState& state);
  // A worker files the current element into its block instead of a structure.
  // copies come with their extent.
  void EmitElement(LayerEntry* entry, RepOffsetList* copies, const RepExtent* extent = nullptr);
  // A CELL record's action after it was read.
  void OpenCell(bool byNumber, uint64_t number, std::string name);
  // A worker: the fold of boundary e (finished, no copies folded into it
  // unless withCopies) into the block's recent boundaries, marked on item.
  void DecideFold(CGDSElement* e, OASChunkItem& item, bool withCopies);

  unsigned m_threads = 0;
  uint64_t m_threadedFrom = 0;
  bool m_waitForWorkers = false;
  uint64_t m_readAhead = 0;
  size_t m_gzipSlice = 0;
  uint64_t m_workerBlocks = 0;
  COASReadPipeline* m_pipeline = nullptr;  // during a several-thread read
  OASChunk* m_chunk = nullptr;             // a worker: the block being read
  std::unique_ptr<COASFileRangeStream> m_blockSource;  // a worker: the block's bytes in the file
  std::unique_ptr<COASInflateStream> m_block;          // a worker: and inflated
  uint32_t m_known = kKnownAll;
  // Modal variables the current record takes from the state the block
  // started with (bits as in m_known: layer numbers, path extensions): its
  // elements carry placeholders that the main run replaces.
  uint32_t m_entryUse = 0;
  bool m_usedXyGuess = false;
  bool m_chunkReset = false;
  uint64_t m_needBytes = 0, m_needElements = 0;      // a worker: its block's needs
  uint64_t m_pendingBytes = 0, m_pendingElements = 0;  // a worker: spent for the next element
  // The name the next element emitted carries (a worker).
  uint8_t m_emitName = 0;
  // A worker: the boundaries of the block filed lately, as filing keeps
  // them from the block's start and from each CELL in it; off (until the
  // next CELL) once a boundary's layer comes from the main run.
  struct FoldRing {
    CPreparedFolds recent;
    bool on = true;
    void Reset() { recent.Clear(), on = true; }
  } m_foldRing;
  uint64_t m_emitNumber = 0;
  const std::string* m_emitString = nullptr;

  // ---- state ----
  ILayoutOwner* m_doc = nullptr;
  FileType m_fileKind = FileType::kFileUnknown;
  CGDSLib* m_lib = nullptr;          // library being built
  bool m_haveCell = false;           // a CELL of m_lib has been opened
  bool m_skipCell = false;           // the open cell is not in the selection
  bool m_libHandedOver = false;      // m_lib is also in m_libs
  std::vector<CGDSLib*> m_libs;      // libraries handed over by END, owned
  COASLayerEntries m_layers;
  std::string m_topStrName;
  const StrNameSet* m_selection = nullptr;
  std::unordered_map<uint64_t, std::string> m_cellNameHints;

  // The scan pass.
  bool m_scanning = false;
  COASScanPass m_scan;

  COASStream* m_file = nullptr;  // the file's own stream
  COASStream* m_in = nullptr;    // where records are read from (the file or a CBLOCK)
  int m_cblockDepth = 0;
  uint64_t m_fileSize = 0;
  uint64_t m_nextProgressCheck = 0;  // file position of the next look at progress
  CReadProgress m_progress;
  bool m_running = false;
  unsigned m_recType = 0;

  int m_tableOffsetFlag = 0;
  uint64_t m_tableOffsets[12] = {};
  COASNameTables m_names;

  OASModal m_modal;
  COASModalValue<int> m_ctrapezoidType;  // kept across cells
  std::vector<OASOffset> m_vertices;  // scratch for closed point lists
  RepOffsetList m_copies;              // the folded copies of the element being made
  std::vector<OASOffset> m_farCopies;  // scratch: copies made as elements of their own
  int64_t m_shapeLo[2] = {0, 0};       // box of the last shape stored
  int64_t m_shapeHi[2] = {0, 0};
  uint64_t m_budgetSet = 0;  // 0: the default
  uint64_t m_budget = 0;
  uint64_t m_spent = 0;
  uint64_t m_elements = 0;
  CGDSElement* m_lastElement = nullptr;
};
