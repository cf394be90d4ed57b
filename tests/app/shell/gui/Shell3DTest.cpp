// The 3D command of the main frame: the menu command opens the 3D window of
// the current document after its settings dialog, once.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/docview.h>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "XRC_resource/DialogResources.h"
#include "document/BriselDoc.h"
#include "support/DialogAnswers.h"
#include "support/GdsBuilder.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "view3d/Canvas3D.h"
#include "view3d/Dlg3DLayersSet.h"
#include "view3d/GLFrame.h"
#include "view3d/View3DLaunch.h"

namespace {

int g_dialogs = 0;
int PressOk(CWDlg3DLayersSet& dlg) {
  ++g_dialogs;
  // The dialog starts from the main frame's 3D settings.
  EXPECT_TRUE(dlg.GetTopBottomWireframe());
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  dlg.GetEventHandler()->ProcessEvent(ok);
  return dlg.GetReturnCode();
}

TEST(Shell3D, MenuCommandOpensTheWindowOfTheCurrentDocumentOnce) {
  RegisterDialogResources();
  auto* manager = new wxDocManager;
  RegisterLayoutTemplates(manager);
  CWMainFrame* frame = CreateMainFrame(manager);
  SetDialog3DRunner(&PressOk);
  GdsBuilder g;
  g.Header().BgnLib().LibName("CHIP").Units(0.001, 1e-9);
  g.BgnStr().StrName("TOP").Rect(1, 0, 0, 0, 100000, 50000).EndStr().EndLib();
  TempDir dir;
  const std::string path = dir.Write("chip.gds", g.Take());
  CWBriselDoc* doc = nullptr;
  {
    DialogAnswers answers;  // the load selection: TOP
    answers.Add([](wxDialog* d) { Press(d, wxID_OK); });
    doc = dynamic_cast<CWBriselDoc*>(manager->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT));
  }
  ASSERT_NE(doc, nullptr);
  for (int i = 0; i < 2; ++i) {
    wxCommandEvent show(wxEVT_MENU, ID_SET_3DVIEW);
    frame->GetEventHandler()->ProcessEvent(show);
  }
  EXPECT_EQ(g_dialogs, 1);
  auto* view3d = dynamic_cast<CWGLFrame*>(doc->GetView3DFrame());
  ASSERT_NE(view3d, nullptr);
  EXPECT_EQ(view3d->GetTitle(), "chip.gds:TOP:3D");
  ASSERT_NE(view3d->GetCanvas(), nullptr);
  // The zoom command of the 3D menu reaches the canvas as its key.
  wxCommandEvent zoom(wxEVT_MENU, ID_3D_ZOOM_IN);
  frame->GetEventHandler()->ProcessEvent(zoom);
  EXPECT_FLOAT_EQ(view3d->GetCanvas()->Camera().zoom, 1.2f);
  SetDialog3DRunner(nullptr);
  manager->CloseDocuments(true);  // takes the 3D window with the document
  delete frame;
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
  delete manager;
}

}  // namespace
