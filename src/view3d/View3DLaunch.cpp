/*
 * Opens the 3D window of a document, changes its settings and sends it keys. Each dialog path
 * builds a settings dialog on the document's layer set and runs it modally, or through an
 * installed runner. On OK it pushes the chosen depth extent and view options into the canvas.
 * Show3DView raises an existing window rather than opening a second one.
 */
#include "view3d/View3DLaunch.h"

#include <wx/log.h>

#include "base/Utils.h"
#include "resources/Resources.h"
#include "document/BriselDoc.h"
#include "layoutdb/GDSStructure.h"
#include "view/BriselView.h"
#include "view3d/Canvas3D.h"
#include "view3d/Dlg3DLayersSet.h"
#include "view3d/GLFrame.h"

namespace {

// When set, this runs the dialog in place of ShowModal, so tests can answer it.
Dialog3DRunner g_runner = nullptr;

// The modal result; Cancel when the dialog's layout is missing.
int RunDialog(CWDlg3DLayersSet& dlg) {
  if (!dlg.IsLoaded()) {
    wxLogError("The 3D settings dialog cannot be shown: its layout is missing.");
    return wxID_CANCEL;
  }
  return g_runner ? g_runner(dlg) : dlg.ShowModal();
}

// The main frame; without one the windows stand alone.
wxWindow* Parent() { return View3DHost() ? View3DHost()->Get3DParent() : nullptr; }

// A frame of any other type counts as none.
CWGLFrame* FrameOf(CWBriselDoc* doc) { return doc ? dynamic_cast<CWGLFrame*>(doc->GetView3DFrame()) : nullptr; }

// Sets the z extent, then the options and the three light coordinates, before the canvas updates
// its GL state and invalidates.
void ApplyToCanvas(CW3DCanvas& canvas, const CWDlg3DLayersSet& dlg) {
  canvas.SetZExtent(dlg.GetZExtent());
  const View3DOptions o = dlg.GetViewOptions();
  canvas.SetOptions(o);
  for (int i = 0; i < 3; ++i) canvas.SetLightPosition(o.light[i], i);
  canvas.UpdateGL();
  canvas.Invalidate();
}

}  // namespace

void SetDialog3DRunner(Dialog3DRunner runner) { g_runner = runner; }

void Show3DView(CWBriselDoc* doc) {
  if (!doc) return;
  // An existing window is shown and raised without the dialog.
  if (CWGLFrame* frame = FrameOf(doc)) {
    frame->Show();
    frame->Raise();
    return;
  }
  CWDlg3DLayersSet dlg(Parent());
  dlg.SetDocument(doc);
  dlg.SetLayers(&doc->GetLayerSet());
  dlg.FillGrid();
  dlg.SetViewOptions(View3DHost() ? View3DHost()->Get3DOptions() : View3DOptions());
  // On Cancel, no window is made.
  if (RunDialog(dlg) != wxID_OK) return;

  const char* path = doc->GetFilePath();
  const char* name = doc->GetActiveTopStructureName();
  // The title reads "base:structure:3D"; a missing path or name leaves its part empty, as in
  // ":TOP:3D".
  const wxString title = wxString::Format("%s:%s:3D", wxString::FromUTF8(path ? GetFileBaseName(path) : ""),
                                          wxString::FromUTF8(name ? name : ""));
  auto* frame = new CWGLFrame(Parent(), title);
  const wxIcon icon = LoadResourceIcon("Pelmora");
  if (icon.IsOk()) frame->SetIcon(icon);
  frame->PlaceOnParent();
  // The document records the frame; the frame clears that link when it closes.
  doc->SetView3DFrame(frame);
  frame->SetDocument(doc);
  auto* canvas = new CW3DCanvas(doc, frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "CW3DCanvas");
  frame->SetCanvas(canvas);
  if (auto* view = dynamic_cast<CWBriselView*>(doc->GetFirstView())) canvas->Set2DCanvas(view->GetCanvas());
  ApplyToCanvas(*canvas, dlg);
  canvas->InitProjection();
  frame->Show();
  // The camera fits the client size the window has once shown.
  canvas->InitProjection();
}

// Does nothing without an open 3D window. The dialog starts from the canvas's current options, not
// from the host's.
void Set3DViewOptions(CWBriselDoc* doc) {
  CWGLFrame* frame = FrameOf(doc);
  CW3DCanvas* canvas = frame ? frame->GetCanvas() : nullptr;
  if (!canvas) return;
  CWDlg3DLayersSet dlg(Parent());
  dlg.SetDocument(doc);
  dlg.SetLayers(&doc->GetLayerSet());
  dlg.FillGrid();
  dlg.SetViewOptions(canvas->GetOptions());
  if (RunDialog(dlg) != wxID_OK) return;
  // The z extent chosen enters the depth range; the view keeps its turn,
  // zoom and pan.
  ApplyToCanvas(*canvas, dlg);
  // Called after ApplyToCanvas with the same extent.
  canvas->ApplyZExtent(dlg.GetZExtent());
  canvas->Refresh(true);
  frame->Show();
}

void Send3DKey(CWBriselDoc* doc, int key) {
  CWGLFrame* frame = FrameOf(doc);
  // Keys are dropped when the document has no 3D canvas.
  if (CW3DCanvas* canvas = frame ? frame->GetCanvas() : nullptr) canvas->HandleKey(key);
}
