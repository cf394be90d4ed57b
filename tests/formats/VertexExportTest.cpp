// The vertex text export of a small layout, hierarchical and flattened,
// against hand-written expected texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/FileKind.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/PolygVrtxWriter.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutFixtures.h"
#include "support/GdsBuilder.h"
#include "support/TempDir.h"
#include "support/VisibleLayersDocument.h"

namespace {

// Reads the whole file into one string. A stream that could not be opened yields an empty string,
// so a missing output file shows up as a mismatch rather than a crash.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reader, document and temp directory are members so the library they produce stays alive as
// long as any export uses it. The library comes from `reader`.
struct Fixture {
  TempDir dir;
  CGDSReader reader;
  VisibleLayersDocument doc;
  CGDSLib* lib = nullptr;

  Fixture() {
    GdsBuilder g;
    g.Begin("LIB", 1.0, 1e-9);
    g.BgnStr().StrName("TOP");
    // A counter-clockwise ring with a repeated point.
    g.Boundary().Layer(2).DataType(0).XY({{0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 0}}).EndEl();
    g.Rect(3, 0, 20, 20, 30, 30);  // hidden layer
    g.Path().Layer(2).DataType(0).Width(2).XY({{0, 1}, {5, 1}}).EndEl();  // paths are never exported
    g.SRef().SName("LEAF").XY({{100, 0}}).EndEl();
    g.EndStr();
    g.BgnStr().StrName("LEAF").Rect(1, 0, 0, 0, 10, 10).EndStr().EndLib();
    std::string path = dir.Write("in.gds", g.Take());
    reader.SetDocument(&doc);
    // `SetDocument` and `SetFileKind` must come before `ReadFile`. `CalcHierBBoxes` on TOP fills
    // the structure boxes that become STRBBOX_XY.
    reader.SetFileKind(GetFileType(path.c_str(), nullptr));
    reader.ReadFile(path.c_str());
    lib = reader.GetLib();
    doc.SetLib(lib);
    lib->CalcHierBBoxes(lib->FindStructure("TOP"));
    // Layer 3 is hidden only after the read and box calculation. Its rectangle (20..30) is
    // therefore missing from the shapes but still inside TOP's box: 0 0 110 30 covers it, as does
    // LEAF at 100..110.
    doc.SetVisible(3, 0, false);
  }

  // Each call writes out.txt again in the same directory and returns its text. A null `top` leaves
  // the writer to choose its structures: in the hierarchical test, every structure.
  std::string Export(int orientation, int precision, bool flatten, CGDSStructure* top = nullptr) {
    CWPolygVrtxWriter w(lib, &doc);
    w.SetOrientation(orientation);
    w.SetPrecision(precision);
    w.SetFlatten(flatten);
    w.SetTopStructure(top);
    std::string out = dir.Path("out.txt");
    w.Write(out.c_str());
    return ReadText(out);
  }
};

TEST(VertexExport, HierarchicalClockwise) {
  Fixture f;
  // Clockwise order reverses the counter-clockwise ring. The five stored points lose the repeat
  // and the closing point, leaving (0,0),(5,0),(5,5), which is written as 0 0, 5 5, 5 0. Precision
  // 2 writes "0.00".
  EXPECT_EQ(f.Export(kOrientCW, 2, false),
            "UNITS  1  1e-09\n"
            "VERTICES_ORIENT  CW\n"
            "BGNSTR\n"
            "  STRNAME  'TOP'\n"
            "  BOUNDARY\n"
            "    LAYER  2\n"
            "    DATATYPE  0\n"
            "    NUM_VERTICES  3\n"
            "    XY  0.00  0.00  5.00  5.00  5.00  0.00\n"
            "  ENDEL\n"
            "  STRBBOX_XY  0.00  0.00  110.00  30.00\n"
            "ENDSTR\n"
            "BGNSTR\n"
            "  STRNAME  'LEAF'\n"
            "  BOUNDARY\n"
            "    LAYER  1\n"
            "    DATATYPE  0\n"
            "    NUM_VERTICES  4\n"
            "    XY  0.00  0.00  0.00  10.00  10.00  10.00  10.00  0.00\n"
            "  ENDEL\n"
            "  STRBBOX_XY  0.00  0.00  10.00  10.00\n"
            "ENDSTR\n");
}

TEST(VertexExport, FlattenedCurrentStructureAsStored) {
  Fixture f;
  // The flattened output has one structure. LEAF's rectangle is moved by its placement at (100,0)
  // to 100..110, and each element gets a BBOX_XY line that the hierarchical text does not have.
  // As-is order keeps 0 0 5 0 5 5.
  EXPECT_EQ(f.Export(kOrientAsIs, 0, true, f.lib->FindStructure("TOP")),
            "UNITS  1  1e-09\n"
            "VERTICES_ORIENT  AS_IS\n"
            "BGNSTR\n"
            "  STRNAME  'TOP'\n"
            "  BOUNDARY\n"
            "    LAYER  2\n"
            "    DATATYPE  0\n"
            "    NUM_VERTICES  3\n"
            "    XY  0  0  5  0  5  5\n"
            "    BBOX_XY  0  0  5  5\n"
            "  ENDEL\n"
            "  BOUNDARY\n"
            "    LAYER  1\n"
            "    DATATYPE  0\n"
            "    NUM_VERTICES  4\n"
            "    XY  100  0  110  0  110  10  100  10\n"
            "    BBOX_XY  100  0  110  10\n"
            "  ENDEL\n"
            "  STRBBOX_XY  0  0  110  30\n"
            "ENDSTR\n");
}

// Element boxes are a cache: an export of a layout whose element boxes were
// never computed writes the same shapes.
TEST(VertexExport, ElementsWithoutCachedBoxesAreExported) {
  Fixture f;
  // Both texts are taken while element boxes are cached, then compared with exports made after
  // `ForgetElementBoxes` clears them.
  const std::string cachedFlat = f.Export(kOrientAsIs, 0, true, f.lib->FindStructure("TOP"));
  const std::string cachedHier = f.Export(kOrientAsIs, 0, false);
  ForgetElementBoxes(f.lib);
  EXPECT_EQ(f.Export(kOrientAsIs, 0, true, f.lib->FindStructure("TOP")), cachedFlat);
  EXPECT_EQ(f.Export(kOrientAsIs, 0, false), cachedHier);
}

TEST(VertexExport, AFailedWriteKeepsTheOldFile) {
  Fixture f;
  // A directory at the output path makes the write fail. The test needs a CGDSError naming the
  // failed write, and the directory must still be there afterwards.
  std::filesystem::create_directory(f.dir.Path("adir"));
  CWPolygVrtxWriter w(f.lib, &f.doc);
  try {
    w.Write(f.dir.Path("adir").c_str());
    ADD_FAILURE() << "no error";
  } catch (const CGDSError& e) {
    EXPECT_NE(e.GetMessage().find("Could not write file:"), std::string::npos) << e.GetMessage();
  }
  EXPECT_TRUE(std::filesystem::is_directory(f.dir.Path("adir")));
}

}  // namespace
