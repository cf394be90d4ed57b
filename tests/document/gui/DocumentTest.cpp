/*
 * Exercises CWBriselDoc without reading a file: its starting state, how it keeps the file name,
 * its unit arithmetic and status text, layer entries made on demand, copying edited layer settings
 * back, what its destruction releases, and how titles reach the first view. Most tests install a
 * LoadingFrame through ScopedDocumentHost so status lines and other host calls are recorded. The
 * tests that install no host check that the same calls do nothing and do not crash.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cfloat>
#include <memory>
#include <thread>

#include "document/BriselDoc.h"
#include "document/Loader.h"
#include "document/gui/DocTestSupport.h"
#include "support/GuiTest.h"

namespace {

// Units that were never set read back as FLT_MAX widened to double.
constexpr double kFltMax = static_cast<double>(FLT_MAX);

TEST(Document, StartsEmpty) {
  CWBriselDoc doc;
  EXPECT_NE(doc.GetLoader(), nullptr);
  EXPECT_EQ(doc.GetFilePath(), nullptr);
  EXPECT_EQ(doc.GetActiveTopIndex(), -1);
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(doc.GetFileType(), FileType::kFileUnknown);
  EXPECT_EQ(doc.GetUserUnits(), kFltMax);
  EXPECT_EQ(doc.GetMeterUnits(), kFltMax);
  // With both units unset the ratio is FLT_MAX / FLT_MAX, which is 1.0.
  EXPECT_EQ(doc.GetUserUnitInMeters(), 1.0);
  EXPECT_EQ(doc.GetFeatureSizeX(), 1.1920928955078125e-07);
  EXPECT_EQ(doc.GetFeatureSizeY(), 1.1920928955078125e-07);
  EXPECT_EQ(doc.GetLayerTable().Count(), 0u);
  EXPECT_TRUE(doc.GetTopList().empty());
  EXPECT_TRUE(doc.GetLayerSet().empty());
  EXPECT_EQ(doc.GetView3DFrame(), nullptr);
  EXPECT_EQ(doc.GetLib(), nullptr);
  EXPECT_EQ(doc.GetDataRange(), nullptr);
  EXPECT_EQ(doc.GetActiveTopStructure(), nullptr);
  EXPECT_EQ(doc.GetActiveTopStructureName(), nullptr);
  EXPECT_EQ(doc.FindTopIndexByName(nullptr), -1);
  // The top list is empty, so any index is out of range and the active index stays -1.
  doc.SetActiveTopIndex(0);  // no entry 0
  EXPECT_EQ(doc.GetActiveTopIndex(), -1);
  doc.ComputeZoomLimits();
  EXPECT_EQ(doc.GetMaxZoom(), 1.0);
  EXPECT_EQ(doc.GetMinZoom(), 1.0);
  doc.RecalcDataRange();  // nothing active: nothing happens
  std::vector<CGDSStructure*> tops;
  doc.GetTopStructures(tops);
  EXPECT_TRUE(tops.empty());
  EXPECT_TRUE(guitest::LoggedMessages().empty());
  EXPECT_TRUE(wxClassInfo::FindClass("CWBriselDoc") != nullptr);
}

// SetFileName copies the string. Changing the caller's buffer afterwards (it would read
// "/tmp/b.gds") leaves the stored name alone, and a null leaves the previous name in place.
TEST(Document, FileNameKeepsACopyAndIgnoresNull) {
  CWBriselDoc doc;
  std::string path = "/tmp/a.gds";
  doc.SetFileName(path.c_str());
  path[5] = 'b';
  doc.SetFileName(nullptr);
  EXPECT_STREQ(doc.GetFilePath(), "/tmp/a.gds");
}

// The expected value is metres / user units, for example 1e-9 / 0.001 = 1e-6. When the user units
// are zero or negative the result is 0 rather than a division by them.
TEST(Document, UnitsInMetresPerUserUnit) {
  struct Case {
    double user, metres, expected;
    const char* status;
  } cases[] = {
      {0.001, 1e-9, 1e-6, "[\xC2\xB5m]"},
      // Metres formed from the user units: a micron even where the quotient
      // is a rounding step off.
      {1.0 / 535, 1.0 / 535 * 1e-6, 1e-6, "[\xC2\xB5m]"},
      {1.0 / 3, 1e-9, 1e-9 / (1.0 / 3), "[3e-09 m]"},
      {1.0, 1e-3, 1e-3, "[0.001 m]"},
      {0.0, 1e-9, 0.0, "[0 m]"},
      {-1.0, 1e-9, 0.0, "[0 m]"},
  };
  LoadingFrame frame;
  ScopedDocumentHost use(&frame);
  for (const auto& c : cases) {
    CWBriselDoc doc;
    doc.SetUserUnits(c.user);
    doc.SetMeterUnits(c.metres);
    EXPECT_EQ(doc.GetUserUnitInMeters(), c.expected);
    // The unit text goes into status field 1, which the frame records.
    doc.ShowUnitsInStatus();
    EXPECT_EQ(frame.Status(1), c.status);
  }
  // A document with unset units shows the 1.0 ratio as "[1 m]".
  CWBriselDoc unset;
  unset.ShowUnitsInStatus();
  EXPECT_EQ(frame.Status(1), "[1 m]");
}

TEST(Document, UnitDisplayWithoutTheDocumentHost) {
  CWBriselDoc doc;
  doc.ShowUnitsInStatus();  // no frame: nothing, no crash
  SUCCEED();
}

// GetLayerStatus only looks an entry up. GetOrCreateLayerStatus makes an entry once and returns
// that same object afterwards. The new entry gets the default look, with its colour taken from the
// palette slot of its layer, and is not put in the layer set.
TEST(Document, LayerEntriesOnDemand) {
  CWBriselDoc doc;
  EXPECT_EQ(doc.GetLayerStatus(7, 3), nullptr);
  LayerStatus* e = doc.GetOrCreateLayerStatus(7, 3);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(doc.GetOrCreateLayerStatus(7, 3), e);
  EXPECT_EQ(doc.GetLayerStatus(7, 3), e);
  EXPECT_EQ(e->layer, 7);
  EXPECT_EQ(e->datatype, 3);
  EXPECT_TRUE(e->visible);
  EXPECT_TRUE(e->fillColor.SameRgb(DefaultLayerPalette[7]));
  EXPECT_EQ(e->zOrder, 0u);
  EXPECT_EQ(e->height, 0.0f);
  EXPECT_EQ(e->zLevel, 0.0f);
  EXPECT_TRUE(doc.GetLayerSet().empty());

  // Pairs without a cell of their own are kept apart, never indexed.
  LayerStatus* far = doc.GetOrCreateLayerStatus(-300, 1000);
  LayerStatus* collide = doc.GetOrCreateLayerStatus(0, 257);  // the key of (1, 0)
  EXPECT_NE(far, nullptr);
  EXPECT_EQ(doc.GetLayerStatus(-300, 1000), far);
  EXPECT_EQ(doc.GetLayerStatus(0, 257), collide);
  EXPECT_EQ(doc.GetLayerStatus(1, 0), nullptr);
  // The count includes both entries kept outside the indexed cells.
  EXPECT_EQ(doc.GetLayerTable().Count(), 3u);
}

// Fills the document's layer set the way the loader does.
LayerStatus* AddToLayerSet(CWBriselDoc& doc, int16_t layer, int16_t datatype) {
  // The same object goes into both the table and the set, so the document must free it only once.
  LayerStatus* e = CreateDefaultLayerStatus(layer, datatype);
  doc.SetLayerStatus(e);
  doc.GetLayerSet().emplace(LayerMapKey(layer, datatype), e);
  return e;
}

// ApplyLayers writes edited values onto the document's own entries wherever they differ, even when
// only the description differs. A pair the document lacks is ignored, and a null map changes
// nothing.
TEST(Document, ApplyLayersCopiesWhatDiffers) {
  CWBriselDoc doc;
  LayerStatus* a = AddToLayerSet(doc, 1, 0);
  LayerStatus* b = AddToLayerSet(doc, 2, 0);
  LayerStatus* c = AddToLayerSet(doc, 3, 0);
  c->description = "metal 3";

  LayerStatusMap edited;
  std::vector<std::unique_ptr<LayerStatus>> copies;
  // The copies are owned by a vector, so the raw pointers in the edited map stay valid through
  // ApplyLayers.
  auto copy = [&](const LayerStatus* from) {
    copies.push_back(std::make_unique<LayerStatus>());
    copies.back()->Assign(*from);
    edited.emplace(LayerMapKey(from->layer, from->datatype), copies.back().get());
    return copies.back().get();
  };
  copy(a);                                   // equal: left alone
  copy(b)->visible = false;                  // differs
  copy(c)->description = "metal 3 (edited)";  // only the description differs
  std::unique_ptr<LayerStatus> strangerSource(CreateDefaultLayerStatus(9, 9));
  copy(strangerSource.get());  // a pair the document lacks
  doc.ApplyLayers(&edited);
  doc.ApplyLayers(nullptr);

  EXPECT_TRUE(a->visible);
  EXPECT_FALSE(b->visible);
  EXPECT_STREQ(c->GetDescription(), "metal 3 (edited)");
  // The document keeps its own objects; the pair it lacks is not added.
  EXPECT_EQ(doc.GetLayerStatus(2, 0), b);
  EXPECT_EQ(doc.GetLayerStatus(9, 9), nullptr);
  EXPECT_EQ(doc.GetLayerSet().size(), 3u);
}

// A 3D window that, as the real one does, clears the document's pointer when
// it goes.
class Fake3DFrame : public wxFrame {
 public:
  Fake3DFrame(CWBriselDoc* doc, bool* gone) : wxFrame(nullptr, wxID_ANY, "3D"), m_doc(doc), m_gone(gone) {}
  ~Fake3DFrame() override {
    // This runs while the document is being deleted, so the document must still accept
    // SetView3DFrame at that point.
    m_doc->SetView3DFrame(nullptr);
    *m_gone = true;
  }

 private:
  CWBriselDoc* m_doc;
  bool* m_gone;
};

TEST(Document, DestructionReleasesEverythingAndClearsStatus) {
  LoadingFrame frame;
  ScopedDocumentHost use(&frame);
  bool gone = false;
  auto* doc = new CWBriselDoc;
  doc->SetView3DFrame(new Fake3DFrame(doc, &gone));
  // The (300, 300) entry is made outside the table, so destruction has to free entries in both
  // places.
  AddToLayerSet(*doc, 1, 0);              // in the table and the set: freed once
  doc->GetOrCreateLayerStatus(300, 300);  // outside the table
  doc->SetFileName("/tmp/x.gds");
  delete doc;
  EXPECT_TRUE(gone);
  // Destroying the document blanks status fields 0 and 2.
  EXPECT_EQ(frame.Status(0), " ");
  EXPECT_EQ(frame.Status(2), " ");
}

TEST(Document, TitlesReachTheFirstView) {
  TempDir dir;
  std::string path = WriteLayout(dir, "chip.gds", ThreeCellLibrary());
  LoadingFrame frame;
  ScopedDocumentHost use(&frame);
  auto* doc = new CWBriselDoc;
  auto* view = new TitleView;
  view->SetDocument(doc);
  ASSERT_TRUE(doc->GetLoader()->LoadFile(doc, path.c_str(), FileType::kFileGDSII));
  doc->BuildTopList(doc->GetLoader(), doc->GetFilePath());
  CGDSStructure* top = doc->GetTopList()[1].structure;

  // SetTitleFromFile uses the open-title form, without the extension. UpdateTitle uses the
  // structure-title form, which keeps the extension.
  doc->SetTitleFromFile(wxString::FromUTF8(path.c_str()), top);
  doc->UpdateTitle(top);
  doc->UpdateTitle(nullptr);  // nothing
  ASSERT_EQ(view->titles.size(), 2u);
  EXPECT_EQ(view->titles[0], "chip:TOP");
  EXPECT_EQ(view->titles[1], "chip.gds:TOP");

  // From the drawing thread the title is set later, on the GUI thread.
  std::thread drawing([&] { doc->UpdateTitle(doc->GetTopList()[2].structure); });
  drawing.join();
  EXPECT_EQ(view->titles.size(), 2u);
  wxTheApp->ProcessPendingEvents();
  ASSERT_EQ(view->titles.size(), 3u);
  EXPECT_EQ(view->titles[2], "chip.gds:LONE");
  // Deleting the last view deletes the document, so the test does not delete it itself.
  delete view;  // the last view takes the document with it
}

// Without a view both title calls return quietly.
TEST(Document, TitleWithoutAViewDoesNothing) {
  CWBriselDoc doc;
  doc.SetViewTitle("x");
  doc.SetTitleFromFile("/a/b.gds", nullptr);
  SUCCEED();
}

}  // namespace
