// The modal "3D Settings" dialog that comes before a 3D window and that its
// "Options" command shows again. The "Layers" page lists every layer of the
// document in a grid (Z-order, visibility, height), sets one height for all
// layers and reads or writes the 3D layers CSV file; the "View" page holds
// the display options of the 3D canvas. The dialog works on its own copies
// of the document's layer entries: OK (or reading a file) writes them back,
// with the z-levels stacked in row order.
#pragma once
#include <wx/dialog.h>

#include <functional>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "view3d/View3DHost.h"

class CWBriselDoc;
class wxGrid;
class wxGridEvent;

class CWDlg3DLayersSet : public wxDialog {
 public:
  explicit CWDlg3DLayersSet(wxWindow* parent);
  ~CWDlg3DLayersSet() override;
  CWDlg3DLayersSet(const CWDlg3DLayersSet&) = delete;
  CWDlg3DLayersSet& operator=(const CWDlg3DLayersSet&) = delete;

  // False when the layout resource could not be loaded (the dialog is then
  // unusable and must not be shown).
  bool IsLoaded() const { return m_loaded; }

  void SetDocument(CWBriselDoc* doc) { m_doc = doc; }
  // Copies every entry of layers (null: nothing).
  void SetLayers(const LayerStatusMap* layers);
  bool FillGrid();
  LayerStatus* FindLayerCopy(int layer, int datatype) const;
  // Reads the grid back into the copies and stacks their z-levels.
  void CollectLayers();
  void UpdateGridRow(int row, const LayerStatus* copy);
  const LayerStatusMap& GetLayers() const { return m_layers; }
  wxGrid* GetGrid() const { return m_grid; }
  float GetZExtent() const { return m_zExtent; }

  // View options.
  bool GetTopBottomWireframe() const;
  void SetTopBottomWireframe(bool on);
  bool GetSideWireframe() const;
  void SetSideWireframe(bool on);
  bool GetRotateAboutOrigin() const;
  void SetRotateAboutOrigin(bool on);
  float GetLightX() const { return GetLight("text_ctrl_light_x"); }
  float GetLightY() const { return GetLight("text_ctrl_light_y"); }
  float GetLightZ() const { return GetLight("text_ctrl_light_z"); }
  void SetLightX(float v) { SetLight("text_ctrl_light_x", v); }
  void SetLightY(float v) { SetLight("text_ctrl_light_y", v); }
  void SetLightZ(float v) { SetLight("text_ctrl_light_z", v); }
  wxColour GetBkgColour() const;
  void SetBkgColour(const wxColour& c);
  wxColour GetAxisColour() const;
  void SetAxisColour(const wxColour& c);
  bool GetShowAxis() const;
  void SetShowAxis(bool on);
  // All of the above at once.
  void SetViewOptions(const View3DOptions& o);
  View3DOptions GetViewOptions() const;

  // How the file buttons choose their file: (save) -> path, empty for
  // Cancel. The default shows the toolkit's file dialog; tests answer
  // without a human.
  using FileChooser = std::function<wxString(wxWindow* parent, bool save)>;
  static void SetFileChooser(FileChooser chooser);

  // Handlers (public so that the document commands and tests reach the same
  // code the buttons run).
  void OnHeightAllLayers(wxCommandEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  void OnReadLayers(wxCommandEvent& event);
  void OnWriteLayers(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void ToggleVisible(int row, int column);

 private:
  void InitControls();
  // Ends the modal run with code (outside one, only records it).
  void Finish(int code);
  void FreeLayerCopies();
  void OnBkgColourBtn(wxCommandEvent& event);
  void OnAxisColourBtn(wxCommandEvent& event);
  void OnGridCellLeftClick(wxGridEvent& event);
  void ChooseColour(const char* button);
  float GetLight(const char* name) const;
  void SetLight(const char* name, float v);
  bool GetRadio(const char* name) const;
  void SetRadioPair(const char* on, const char* off, bool flag);
  wxString ChooseFile(bool save);

  CWBriselDoc* m_doc = nullptr;
  wxGrid* m_grid = nullptr;
  int m_columns = 5;
  LayerStatusMap m_layers;
  std::vector<LayerStatus*> m_rows;
  float m_zExtent = 0;
  bool m_loaded = false;

  wxDECLARE_EVENT_TABLE();
};
