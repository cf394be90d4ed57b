// Reads a GDSII stream file, plain or gzip-compressed, into a CGDSLib through
// the library's builder operations (a new structure per BGNSTR, a new element
// per element record, properties record by record, the element's end at
// ENDEL). With a selection, only the structures named in it are kept. The
// reader owns the libraries it built and one LayerEntry per layer/datatype
// pair met in the file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/GDSRecordLoop.h"
#include "formats/FileType.h"
#include "formats/GDSSelection.h"
#include "layoutdb/LayoutTypes.h"
#include "layoutdb/PreparedFiling.h"

class CGDSLib;
class CGDSStructure;
class CGDSElement;
class ILayoutOwner;
class CGDSReadPipeline;
struct GdsReadPart;

// The reader's layer map, in layer-key order with colliding pairs apart.
using ReaderLayerMap = std::map<LayerMapKey, LayerEntry*>;

class CGDSReader : public CGDSRecordLoop, public ILayerEntrySource {
 public:
  CGDSReader();
  ~CGDSReader() override;

  // Setup, in the loader's order.
  void SetDocument(ILayoutOwner* doc) {
    if (doc) m_doc = doc;
  }
  void SetFileKind(FileType kind) { m_fileKind = kind; }
  void SetLoaderOption(unsigned char option) { m_loaderOption = option; }
  void SetTopStrName(const char* name) {
    if (name) m_topStrName = name;
  }
  const std::string& GetTopStrName() const { return m_topStrName; }
  void SetSelection(const StrNameSet* selection) {
    if (selection) m_selection = selection;
  }
  void SetIgnoreSelection(bool ignore) { m_ignoreSelection = ignore; }
  void SetAddInMode(bool on) { m_addIn = on; }
  // Bytes this reader's reads may take for what they build; 0 (the default):
  // DefaultReadMemoryBudget() at the start of each read. A read that needs
  // more stops with CGDSError "not enough memory to read FILE ...".
  void SetMemoryBudget(uint64_t bytes) { m_budgetSet = bytes; }
  // Threads of a read: 1 reads on the calling thread alone;
  // more has workers build elements beside it (the library is the same); 0
  // (the default) takes DefaultGdsReadThreads(). PartBytes: the size of the parts
  // the workers take (0: 128 KiB); a file under two parts is read on one thread.
  void SetThreads(unsigned threads) { m_threads = threads; }
  void SetPartBytes(size_t bytes) { m_partBytes = bytes; }

  // Stage 4: reads the file (file kind 1 plain, 3 gzip). Throws CGDSError.
  void ReadFile(const char* path);

  // The first completed library, else the one being built; throws
  // "No library found" without either.
  CGDSLib* GetLib();
  const std::vector<CGDSLib*>& GetLibraries() const { return m_libs; }
  bool CanChangeUnits() const { return false; }

  // Post-read passes over every library, for the loader and the document:
  // every structure followed by its hierarchy nodes; the structures no node
  // stands under; reference resolution; data ranges, depths and levels;
  // hierarchy boxes.
  void GetStructures(std::vector<CGDSStructure*>& out) const;
  void GetTopStructures(std::vector<CGDSStructure*>& out) const;
  void ResolveReferences(CGDSStructure* structure);
  // Uses nothing of the reader, so it serves OASIS libraries as well.
  static void ComputeDataRanges(ILayoutOwner* doc, const std::vector<CGDSStructure*>& structures);
  void ComputeHierarchyBBoxes(CGDSStructure* top);

  // Every layer/datatype pair of the elements read, in layer-key order.
  const ReaderLayerMap& GetLayerMap() const { return m_layerMap; }
  // The entry of a pair, created on first use; null without a library being
  // built or for layer -1.
  LayerEntry* GetLayerEntry(int layer, int datatype) override;

  // ENDEL and ENDSTR handlers, also used by the document after it built an
  // element or a structure through the builder operations.
  void ParseEndEl();
  void ParseEndStr();

  // Number of NODE elements skipped by the last read.
  uint64_t GetSkippedNodes() const { return m_skippedNodes; }
  // Number of elements of the last read that workers built.
  uint64_t GetWorkerElements() const { return m_workerElements; }

 private:
  void ParseFile(const char* path);
  void ReadWithWorkers(const char* path, CGDSRawInput& input, uint64_t fileSize, unsigned workers,
                       size_t partBytes, const RunTexts& texts);
  // Workers: a reader that builds the elements of one part of the file into a
  // structure of its own.
  static std::unique_ptr<CGDSReader> MakeWorker();
  void PreparePart(GdsReadPart& part);
  // Main run: the element starting at the current record, when a worker
  // finished it.
  bool AdoptPrepared();
  // Main run: builds the plain shape whose element start record (type) is
  // the current record, and the plain shapes right after it, from the bytes
  // the input holds, as the handlers would build them; false, nothing read,
  // when the first is not one whose records it knows.
  bool ReadPlainShapes(uint8_t type);
  void ParseRecord(uint8_t type) override;
  void OnEndLib() override;
  void OnStrName(const char* name, size_t length) override;
  void OnNode() override;
  void OnProgressStep() override;

  void OnBgnLib();
  void OnUnits(double user, double metres);
  void OnBgnStr();
  void OnXY();
  void Spend(uint64_t bytes);
  [[noreturn]] void ThrowOutOfBudget() const;

  ILayoutOwner* m_doc = nullptr;
  ReaderLayerMap m_layerMap;
  LayerMapKey m_lastKey{0, 0};
  LayerEntry* m_lastEntry = nullptr;
  LayerEntry* m_entryCache[64] = {};  // entries met lately, by a hash of the pair
  CGDSLib* m_lib = nullptr;  // library being built
  std::vector<CGDSLib*> m_libs;
  std::string m_topStrName;
  const StrNameSet* m_selection = nullptr;
  CGDSElement* m_curElem = nullptr;
  uint64_t m_skippedNodes = 0;
  uint64_t m_workerElements = 0;
  FileType m_fileKind = FileType::kFileUnknown;
  unsigned char m_loaderOption = 0;
  bool m_skipStructure = false;
  bool m_ended = false;        // ENDLIB seen
  bool m_ignoreSelection = false;
  bool m_addIn = false;
  std::string m_path;  // of the read under way
  unsigned m_threads = 0;
  size_t m_partBytes = 0;
  CGDSReadPipeline* m_pipeline = nullptr;  // of the read under way
  bool m_worker = false;
  // Main run: the filing of the workers' elements (its agreement with their
  // decisions stays from call to call), and the end of the last one taken.
  CPreparedFiling m_handOver;
  uint64_t m_agreedEnd = UINT64_MAX;
  std::unique_ptr<CGDSMemorySource> m_partSource;  // workers
  uint64_t m_budgetSet = 0;
  uint64_t m_budget = 0;
  uint64_t m_spent = 0;
};
