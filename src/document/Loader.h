// Turns a layout file of a known kind into a library held in memory and gives
// the document access to it afterwards. Every document owns one loader and
// loads one file through it, once.
//
// A load reads the file with the reader of its format (Stage 4). When the document
// host's skip-scan preference is off, three stages come first: the scanner
// of the format fills its scan database (Stage 1), the user picks one
// structure in the scan selection dialog (Stage 2) and that structure with
// everything below it becomes the selection the reader keeps (Stage 3). The
// scanner is registered under the path only from the end of Stage 1 to the
// end of Stage 3 and is released on every way out; the reader stays
// registered: it owns the library. All of it runs on the GUI thread.
#pragma once
#include <wx/string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/FileKind.h"
#include "layers/core/LayerStatus.h"
#include "layoutdb/LayoutTypes.h"

#include "formats/GDSSelection.h"

class CGDSLib;
class CGDSReader;
class CGDSScanner;
class COASScanner;
class CGDSScanStructure;
class COASReader;
class CGDSStructure;
class ILoadingDocument;

class CLoader {
 public:
  CLoader();
  virtual ~CLoader();
  CLoader(const CLoader&) = delete;
  CLoader& operator=(const CLoader&) = delete;

  // The kind of the file by its content; messages go to the toolkit's log.
  static FileType GetFileType(const char* path);

  // Deletes every reader with its libraries, forgets the layer pairs and
  // releases this thread's coordinate decode buffers.
  void FreeAll();

  // Reads the file of the given kind (1 to 4) into a library for the
  // document. True when a library with at least one layer/datatype pair was
  // read and registered. Every failure is reported through the toolkit's log
  // ("Error:%s\n" for a failed read); without a document, a path or the file,
  // or for another kind, false without a report.
  bool LoadFile(ILoadingDocument* document, const char* path, FileType kind);

  // The reader registered for the path (compared byte by byte), or null.
  CGDSReader* GetGDSReader(const char* path) const;
  COASReader* GetOASReader(const char* path) const;
  // The scanner registered for the path; only while a load is between the
  // end of its scan and the end of its collection, null otherwise.
  CGDSScanner* GetGDSScanner(const char* path) const;
  COASScanner* GetOASScanner(const char* path) const;
  // The library read from the path, or null.
  CGDSLib* GetLib(const char* path) const;

  // Appends the structures without a parent node of the path's libraries.
  // Another kind than 1 to 4 reports "Unsupported file type:%d".
  void GetTopStructures(const char* path, std::vector<CGDSStructure*>& out, FileType kind) const;
  // Every structure followed by all hierarchy nodes below it.
  void GetStructures(const char* path, std::vector<CGDSStructure*>& out) const;

  // Hierarchy passes after the load. GDSII and OASIS libraries are built the
  // same way and get the same passes.
  void ResolveReferences(ILoadingDocument* document, const char* path);
  void ComputeHierarchyBBoxes(ILoadingDocument* document, const char* path, CGDSStructure* structure);
  // Registers the extents and depth of each structure with the document; the
  // reader is chosen by the document's file kind.
  void ComputeDataRanges(ILoadingDocument* document, const char* path, const std::vector<CGDSStructure*>& structures);

  // Gives the document an entry for every pair met (new ones stacked in the
  // 3D view in layer-key order), shows each and files it in the layer set.
  void CreateLayers(ILoadingDocument* document, LayerStatusMap& layerSet);

  // Name of the structure chosen in the scan selection; empty without one.
  const wxString& GetChosenName() const { return m_chosenName; }

  // Stage 2: shows the scan selection dialog over the scanned structures.
  // Returns wxID_OK with the chosen structure (null when nothing was chosen),
  // another identifier when the user cancelled.
  int ChooseScannedStructure(std::vector<CGDSScanStructure*>& structures, const wxString& title,
                                     CGDSScanStructure** chosen);
  // The pairs met by the registered readers, by pair.
  const std::map<LayerMapKey, LayerEntry*>& GetLayerPairs() const { return m_layerPairs; }

 private:
  template <class Reader>
  using ReaderMap = std::map<std::string, std::unique_ptr<Reader>>;
  template <class Scanner>
  using ScannerMap = std::map<std::string, std::unique_ptr<Scanner>>;
  template <class Reader, class Scanner>
  bool Load(ReaderMap<Reader>& readers, ScannerMap<Scanner>& scanners, ILoadingDocument* document, const char* path,
            FileType kind);
  // Stages 1 to 3; false when the load ends there (reported as needed).
  template <class Scanner>
  bool ScanStages(ScannerMap<Scanner>& scanners, ILoadingDocument* document, const char* path, FileType kind,
                  StrNameSet& selection);
  template <class Reader>
  bool ReadLayoutFile(ReaderMap<Reader>& readers, ILoadingDocument* document, const char* path, FileType kind,
                  const StrNameSet& selection, bool scanned);

  // The libraries read from the path as a file of that kind, or null.
  const std::vector<CGDSLib*>* LibrariesFor(const char* path, FileType kind) const;
  // The libraries read from the path by either reader, or null.
  const std::vector<CGDSLib*>* LibrariesFor(const char* path) const;

  std::map<LayerMapKey, LayerEntry*> m_layerPairs;
  ReaderMap<CGDSReader> m_gdsReaders;
  ReaderMap<COASReader> m_oasReaders;
  ScannerMap<CGDSScanner> m_gdsScanners;
  ScannerMap<COASScanner> m_oasScanners;
  // The cell names an OASIS scan found, by reference number: the read after
  // it judges the cells opened by number with them.
  std::unordered_map<uint64_t, std::string> m_scannedCellNames;
  wxString m_chosenName;
};
