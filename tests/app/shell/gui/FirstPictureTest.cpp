// The first picture of a new view, as a user gets it: a layout file opened
// through the document manager and the loader, drawn by the window's own
// paints (on the drawing thread, or on the GUI thread with progressive
// painting off). The tab then carries the file's name with its extension and
// the structure, and the canvas shows the cursor of the interaction mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/shell/MenuIds.h"
#include "app/shell/PreferencesSheet.h"
#include "support/CorpusExpected.h"
#include "support/ShellWindowFixture.h"

namespace {

class FirstPicture : public ShellWindow {
 protected:
  // Opens the layout file at file, picking top in the load selection.
  wxDocument* OpenPath(const std::string& file, const std::string& top) {
    DialogAnswers answers;
    answers.Add(PickInLoadSelection(top));
    wxDocument* doc = manager->CreateDocument(wxString::FromUTF8(file.c_str()), wxDOC_SILENT);
    Settle();
    return doc;
  }
  // Waits (at most a minute) until the canvas has drawn its first picture
  // to the end.
  bool WaitForPicture(CWBriselScrWindow* canvas) {
    for (int waited = 0; waited < 60000 && (!canvas->HasKeptPicture() || canvas->IsDrawing()); waited += 50) {
      canvas->Refresh();
      Settle(50);
    }
    Settle(50);
    return canvas->HasKeptPicture() && !canvas->IsDrawing();
  }
  std::string Title(wxDocument* doc) {
    auto* view = doc ? dynamic_cast<CWBriselView*>(doc->GetFirstView()) : nullptr;
    return view && view->GetChildFrame() ? view->GetChildFrame()->GetTitle().utf8_string() : "";
  }
  void SetProgressivePaint(bool on) {
    ViewPreferences p = frame->GetViewPreferences();
    p.progressivePaint = on;
    frame->SetViewPreferences(p);
  }
};

TEST_F(FirstPicture, TheTabReadsFileNameWithExtensionAndStructureOnceDrawn) {
  struct Row {
    std::string file;  // in the corpus, or written here
    std::string top;
    std::string title;
  };
  std::vector<Row> rows = {{dir.Write("chip.gds", SmallChip()), "TOP", "chip.gds:TOP"}};
  if (CorpusPresent()) {
    rows.push_back({CorpusRoot() + "/oasis/blend_crash1.oas", "caravel", "blend_crash1.oas:caravel"});
    rows.push_back({CorpusRoot() + "/oasis/blend_crash_au.gds.gz", "caravel", "blend_crash_au.gds.gz:caravel"});
  }
  for (bool progressive : {true, false}) {
    SetProgressivePaint(progressive);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.file + (progressive ? " on the drawing thread" : " on the GUI thread"));
      wxDocument* doc = OpenPath(r.file, r.top);
      CWBriselScrWindow* canvas = Canvas(doc);
      ASSERT_NE(canvas, nullptr);
      ASSERT_TRUE(WaitForPicture(canvas));
      EXPECT_EQ(Title(doc), r.title);
      ASSERT_TRUE(manager->CloseDocument(doc, true));
      Settle(50);
    }
  }
}

TEST_F(FirstPicture, TheCanvasShowsTheModeCursorOnceTheThreadHasDrawn) {
  for (int mode : {ID_MODE_BROWSE, ID_MODE_ZOOMIN}) {
    SCOPED_TRACE(mode);
    Command(mode);
    const wxCursor& modeCursor = frame->GetModeCursor();
    // The cursors compare by the object they share: the new canvas's own
    // (the pencil) is none of them.
    ASSERT_FALSE(modeCursor.IsSameAs(*wxHOURGLASS_CURSOR));
    wxDocument* doc = OpenChip();
    CWBriselScrWindow* canvas = Canvas(doc);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(canvas->GetProgressive());
    ASSERT_TRUE(WaitForPicture(canvas));
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(modeCursor));
    EXPECT_FALSE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));

    // A drawing stopped on the way leaves the mode's cursor as well.
    CWBriselScrWindow* heavy = Canvas(Open("heavy.gds", HeavyLayout(150)));
    ASSERT_NE(heavy, nullptr);
    for (int waited = 0; waited < 10000 && !heavy->HasDrawingThread(); waited += 50) {
      heavy->Refresh();
      Settle(50);
    }
    ASSERT_TRUE(heavy->HasDrawingThread());
    EXPECT_TRUE(heavy->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
    Command(ID_DRAW_STOP);
    EXPECT_FALSE(heavy->IsDrawing());
    EXPECT_TRUE(heavy->GetCursor().IsSameAs(modeCursor));
    EXPECT_FALSE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
    manager->CloseDocuments(true);
    Settle(50);
  }
}

}  // namespace
