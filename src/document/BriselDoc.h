// The document of one opened layout file. It owns the loader (and through it
// the readers and the library), the attributes of every layer/datatype pair,
// the top list with one data range per structure, the units, feature sizes and
// zoom limits of its views, and the window of its 3D view. Opened once,
// never loaded a second time; everything goes when it is destroyed.
//
// Threads: the GUI thread creates, opens, changes and destroys it. The drawing
// thread of a view reads the layer table, the top list, the data ranges and
// the active index without a lock, creates missing layer entries on demand
// and asks for the view title; nothing that changes what a view draws may run
// while that view draws.
#pragma once
#include <wx/docview.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/FileKind.h"
#include "document/LoadingDocument.h"
#include "document/core/DocumentTypes.h"
#include "document/core/LayerTable.h"
#include "document/core/SelectCond.h"
#include "layers/core/LayerStatus.h"
#include "layoutdb/BBox.h"

class CLoader;
class IDocumentCanvas;
class wxFrame;

// The names an open preselects: the structure chosen in the load selection
// dialog, from the dialog's end to the end of that open.
std::vector<std::string>& PreselectedNames();

// The text the text mode places (the answer last given to "Please enter the
// text:"), application-wide; empty at start.
std::string& ElementTextBuffer();

class CWBriselDoc : public wxDocument, public ILoadingDocument {
 public:
  CWBriselDoc();
  ~CWBriselDoc() override;
  CWBriselDoc(const CWBriselDoc&) = delete;
  CWBriselDoc& operator=(const CWBriselDoc&) = delete;

  // Opens the file at the path: reads it, lets the user pick the structure
  // to view in the load selection dialog (the non-interactive road of the
  // remote control takes the first structure that no other one places, or
  // the first of all when each is placed, and selects every root),
  // marks what is shown, builds the top list, data ranges and layer entries,
  // titles and shows the view. False when the file cannot be opened or the
  // user cancels; the framework then discards the document.
  bool OnOpenDocument(const wxString& path) override;
  // Appends the structures to show (by the names an interactive open chose,
  // or every root) and marks the tree of each.
  void ClassifyStructures(std::vector<CGDSStructure*>& selected, bool interactive);
  // Appends every top structure whose name is one of the names; the last of
  // them becomes active.
  void SelectByName(std::vector<CGDSStructure*>& selected, const std::vector<std::string>& names);
  // Marks the structure and every hierarchy node below it; nothing for null.
  static void MarkStructureTree(CGDSStructure* structure, bool mark);

  // The loader of this document's file; null only while being destroyed.
  CLoader* GetLoader() const { return m_loader.get(); }
  // Keeps a copy of the path (the key of the loader's readers); null is ignored.
  void SetFileName(const char* path) override;
  // The path as the loader received it, or null.
  const char* GetFilePath() const { return m_filePath ? m_filePath->c_str() : nullptr; }
  FileType GetFileType() const override { return m_fileType; }
  void SetFileType(FileType kind) override { m_fileType = kind; }
  bool IsLoaded() const { return m_loaded; }
  void SetLoaded(bool loaded) { m_loaded = loaded; }

  // Layer attributes. Any pair is safe: pairs outside layers 0-255 and
  // datatypes -1 to 255 are kept apart from the table's cells.
  LayerStatus* GetLayerStatus(uint16_t layer, uint16_t datatype) override { return m_layerTable.Get(layer, datatype); }
  // The existing entry, or a new one with the layer's default attributes and 0
  // for its 3D placement; never null. The new entry is not in the layer set.
  LayerStatus* GetOrCreateLayerStatus(uint16_t layer, uint16_t datatype) override;
  LayerFields GetLayerFields(const LayerStatus& entry) const override {
    return {entry.visible, entry.layer, entry.datatype};
  }
  // Stores the entry under its own pair; null is ignored.
  void SetLayerStatus(LayerStatus* entry) override { m_layerTable.Set(entry); }
  // The entries of the pairs met while loading (the table's objects).
  LayerStatusMap& GetLayerSet() { return m_layerSet; }
  const CLayerTable& GetLayerTable() const { return m_layerTable; }
  CLayerTable& GetLayerTable() { return m_layerTable; }
  // Copies every given entry that differs in anything (its description
  // included) into the layer set's entry of the same pair; pairs the set
  // lacks are skipped. Only while no view of the document draws.
  void ApplyLayers(const LayerStatusMap* layers);

  // Units of the file: FLT_MAX until a reader sets them.
  double GetUserUnits() const override { return m_userUnits; }
  double GetMeterUnits() const override { return m_meterUnits; }
  void SetUserUnits(double units) override { m_userUnits = units; }
  void SetMeterUnits(double units) override { m_meterUnits = units; }
  // Size of one user unit in metres (exactly 1e-6 for a micron); 0 when the
  // user unit is not positive.
  double GetUserUnitInMeters() const;

  // Data ranges, feature sizes and zoom limits.
  void ExtendDataRange(const double* box, const CGDSStructure* structure) override;
  void UpdateMinFeatureSize(const CGDSStructure* structure) override;
  // The range of the active top structure, or null.
  DataRange* GetDataRange();
  // Replaces the active range by the active structure's own box.
  void RecalcDataRange();
  // Multiplies every data range by the factor (a change of the user unit).
  void ScaleDataRanges(double factor);
  void ComputeZoomLimits();
  double GetMaxZoom() const { return m_maxZoom; }
  double GetMinZoom() const { return m_minZoom; }
  double GetFeatureSizeX() const { return m_featureSizeX; }
  double GetFeatureSizeY() const { return m_featureSizeY; }

  // Top list: entry i and data range i belong to library index i.
  void GetTopStructures(std::vector<CGDSStructure*>& out) override;
  const std::vector<TopStructureEntry>& GetTopList() const { return m_topList; }
  const std::vector<DataRange>& GetDataRanges() const { return m_dataRanges; }
  int GetActiveTopIndex() const { return m_activeTopIndex; }
  // Changes the index only to a valid one.
  void SetActiveTopIndex(int index);
  CGDSStructure* GetActiveTopStructure() override;
  const char* GetActiveTopStructureName() override;
  // Makes the top entry at index active, all or nothing: an index outside
  // the top list, or an entry without a structure of a library, changes
  // nothing (false). The views' drawings end first; the structure's ranges,
  // depth, boxes and marks are made, the title and zoom limits follow, and
  // the first view draws it, fitted or at its zoom.
  bool SetActiveTopStructure(int index, bool fit);
  // A canvas of this document is about to draw. Unless it already is the
  // canvas the frame's depth controls were last set for, it becomes that
  // canvas: the controls get the range 1 to the active structure's level and,
  // with reset (its first picture), that level, which the canvas keeps as its
  // depth; without reset the depth the canvas kept. Nothing without an
  // active structure or a document host.
  void OnActivateCanvas(IDocumentCanvas* canvas, bool reset);
  // The top entry holding the structure (by identity), or -1.
  int FindTopIndex(const CGDSStructure* structure) const;
  // Gives the structure a new name. Refused with a message in *error (and
  // nothing changed): a name the formats cannot hold, a name the library
  // already has (the structure's own included), a structure without a name
  // or library. The views' drawings end first; the title follows when the
  // structure is the active one.
  bool RenameStructure(CGDSStructure* structure, const std::string& newName, std::string* error,
                       std::string* errorTitle);
  // Adds an empty structure named so to the library and the top list, with
  // the range given as its data range, and makes it the active top
  // structure, fitted. Refused with a message in *error (nothing changed):
  // no library, a name the formats cannot hold or one the library has.
  bool CreateStructure(const std::string& name, const DataRange& range, std::string* error);
  // A new document (made empty, without a file) takes a library of its own
  // for the cells created in it, with the units given (user units and
  // metres per database unit, each a finite number above 0). False, with a
  // message in *error, when the document has a library already or the units
  // cannot be taken.
  bool CreateOwnLibrary(double userUnits, double meterUnits, std::string* error);
  // Adds the structures of another GDSII file to the library (the views'
  // drawings end first): they join the top list, their layers the layer set,
  // and the first view draws again. The loader reports what fails; false
  // then (what was added before the failure stays).
  bool AddLayoutFile(const std::string& path);
  // Ends the drawing of every view of the document and waits for it.
  void StopViewDrawings();
  // Index of the first top structure named exactly so, or -1.
  int FindTopIndexByName(const char* name) const;
  // One entry and one empty range per top structure of the file.
  void BuildTopList(CLoader* loader, const char* path);
  // Registers the data ranges and depths of the structures.
  void RegisterStructures(const char* path, const std::vector<CGDSStructure*>& structures);

  // View title and unit display.
  void UpdateTitle(CGDSStructure* structure);
  void SetTitleFromFile(const wxString& path, CGDSStructure* structure);
  // Titles the child frame of the first view; from another thread the title
  // is handed to the GUI thread.
  void SetViewTitle(const wxString& title);
  void ShowUnitsInStatus();

  // The 3D view window, deleted with the document; the window clears this
  // pointer when it goes.
  wxFrame* GetView3DFrame() const { return m_view3DFrame; }
  void SetView3DFrame(wxFrame* frame) { m_view3DFrame = frame; }

  // The rest of what the layout model and the readers ask of the document.
  CGDSLib* GetLib() override;
  // The top structure drawn over the active one: -1 (none) unless the
  // overlay-structures dialog chose one.
  int GetOverlayIndex() const { return m_overlayIndex; }
  // Stores -1 or a valid index of the top list (any other index is -1). The
  // views' drawings end first.
  void SetOverlayIndex(int index);
  CGDSStructure* GetOverlayStructure() override;
  // Makes the overlay structure ready to draw: the boxes of its hierarchy and
  // the marks of the structures it shows.
  void OpenOverlayStructure();
  const char* GetLibModDate() override;
  const char* GetLibAccessDate() override;
  // Name registry of the first pass: the names of the scanned structures
  // with their scan records, and the names references use. A name defined
  // twice throws CGDSError. With the scan skipped it stays empty.
  void AddStrName(const char* name, CGDSScanStructure* record) override;
  void AddStrRefName(const char* name, const void* record) override;
  // Puts the root mark on the record of every structure no reference names.
  void MarkUnreferenced() override;
  // The scan records are going (end of the scan stages): the registry forgets
  // them and keeps the names.
  void ReleaseScanRecords() override;
  using ScanNameMap = std::map<std::string, CGDSScanStructure*, std::less<>>;
  const ScanNameMap& GetScanNames() const { return m_scanNames; }
  const std::set<std::string, std::less<>>& GetRefNames() const { return m_refNames; }

  // True while some document runs its open. Another open, or a close, is
  // refused meanwhile: the open yields to pending events on its way.
  static bool IsOpenRunning() { return s_openRunning; }
  bool Close() override;

  // The selection of the elements chosen on a canvas (at most one); null
  // when there is none. Replaced and dropped only while no view draws.
  CSelectCond* GetSelectCond() const { return m_select.get(); }
  // A new selection for the owner canvas: a rectangle (mode 5) between the
  // two world points and pixels, or a pick (mode 6) at the first ones. The
  // previous selection goes.
  CSelectCond* NewSelectCond(ISelectionCanvas* owner, int mode, double wx1, double wy1, double wx2, double wy2,
                             int px1, int py1, int px2, int py2);
  void DeleteSelectCond() { m_select.reset(); }
  // After an edit of the structure: the boxes of it and of everything that
  // places it, and the hierarchy levels, are found again.
  void UpdateStructure(CGDSStructure* structure);

  // ---- shapes drawn on a canvas (the box, polygon, path and text modes)
  // The layer new elements go to: the entry selected in the frame's layer
  // grid. Without one, "Need to have some layers!\nPlease add one layer!" is
  // logged and the answer is null.
  const LayerStatus* GetCurrentLayer();
  // Each adds to the active top structure, on the current layer, with the
  // points in user units (divided by the user unit into database units): a
  // five-point boundary between two corners; a boundary through the points
  // (closed when the last point is not the first; at least three distinct
  // corners); a path of width 0 (at least two distinct points); one text per
  // point with the text of ElementTextBuffer() (not empty). At most 8191
  // points (a boundary's closing point counts). Points are told apart as the
  // database units hold them. The views' drawings end first; the layer gets a
  // display entry when it has none. False, with nothing added, without a
  // current layer or an active structure, for too few or too many points,
  // an empty text, or a point the database units cannot hold (AddText: true
  // when it placed at least one text).
  bool AddBox(const DPoint& a, const DPoint& b);
  bool AddPolygon(const std::vector<DPoint>& points);
  bool AddPath(const std::vector<DPoint>& points);
  bool AddText(const std::vector<DPoint>& points);
  // The region marked on a canvas (user units), drawn as a frame over the
  // picture; the previous one goes. Null clears it.
  void SetMarkedRegion(std::unique_ptr<CBBox> region);
  const CBBox* GetMarkedRegion() const { return m_markedRegion.get(); }
  // With an overlay structure: the range given, the active data range and
  // the overlay structure's box united, written into both; else nothing.
  void AddOverlayDataRange(DataRange* range);

 private:
  // Appends every root of the file to selected and makes the first active.
  void SelectAll(std::vector<CGDSStructure*>& selected);
  void Init();
  void FreeAll();
  void ApplyViewTitle(const wxString& title);
  // The depth controls show d for the first view's canvas, which keeps it and
  // becomes the canvas they were last set for.
  void ShowDepthOfFirstView(int d);
  // What the four adding operations share: one element of the kind (a
  // boundary, path or text) with the points on the current layer.
  bool AddShape(int kind, const std::vector<DPoint>& points, const std::string& text);

  CLayerTable m_layerTable;
  std::unique_ptr<CLoader> m_loader;
  std::unique_ptr<std::string> m_filePath;
  CGDSLib* m_ownLib = nullptr;  // the library of a document made empty; owned
  std::vector<TopStructureEntry> m_topList;
  std::vector<DataRange> m_dataRanges;
  double m_featureSizeX = 0;
  double m_featureSizeY = 0;
  LayerStatusMap m_layerSet;
  double m_maxZoom = 1.0;
  double m_minZoom = 1.0;
  double m_minZoomBase = 10.0;
  int m_activeTopIndex = -1;
  int m_overlayIndex = -1;
  bool m_loaded = false;
  FileType m_fileType = FileType::kFileUnknown;
  wxFrame* m_view3DFrame = nullptr;
  ScanNameMap m_scanNames;
  std::set<std::string, std::less<>> m_refNames;
  static bool s_openRunning;
  double m_userUnits = kDocUnset;
  double m_meterUnits = kDocUnset;
  std::unique_ptr<CSelectCond> m_select;
  std::unique_ptr<CBBox> m_markedRegion;

  wxDECLARE_DYNAMIC_CLASS(CWBriselDoc);
};
