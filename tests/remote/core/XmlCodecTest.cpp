// The remote control's XML documents without the toolkit: each document
// written from plain data made here and checked element by element, the
// received documents read back, the layer settings applied to a layer table
// and the hierarchy collected from a small library.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layers/core/LayersCsv.h"
#include "layoutdb/LayoutFixtures.h"
#include "remote/core/XmlCodec.h"
#include "remote/core/XmlLayout.h"
#include "support/LayerMapFixture.h"
#include "support/TempDir.h"

namespace {

// What Lookup gives for an element or attribute the document lacks.
const char* const kAbsent = "<absent>";

// One expectation on a written document: the element at the path below the
// root ("Layers/Layer[1]/fill_solid/color", [n] counting elements of that
// name from 0) and one of its attributes, its text (""), the names of its
// child elements ("*children") or of its attributes ("*attributes").
struct Expect {
  const char* path;
  const char* attribute;
  // Compared as one whole string, so lists of names must match in both order and count.
  std::string expected;
};

// Walks the path one '/'-separated step at a time, and empty steps are skipped so that "" stays at
// the root. A step such as "Layer[1]" is cut at the bracket, then the first Layer child and one
// further Layer sibling are taken. Any step that finds nothing yields kAbsent.
std::string Lookup(const TiXmlElement* root, const std::string& path, const std::string& attribute) {
  const TiXmlElement* e = root;
  std::stringstream steps(path);
  std::string step;
  while (e && std::getline(steps, step, '/')) {
    if (step.empty()) continue;
    int index = 0;
    const size_t bracket = step.find('[');
    if (bracket != std::string::npos) {
      index = std::stoi(step.substr(bracket + 1));
      step.resize(bracket);
    }
    e = e->FirstChildElement(step.c_str());
    // [n] skips n siblings of the same name, passing over differently named elements between them.
    for (int i = 0; e && i < index; ++i) e = e->NextSiblingElement(step.c_str());
  }
  if (!e) return kAbsent;
  std::string out;
  // Names are joined by single spaces in document order, so an element without children gives ""
  // rather than kAbsent.
  if (attribute == "*children") {
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
      out += (out.empty() ? "" : " ") + std::string(c->Value());
    return out;
  }
  if (attribute == "*attributes") {
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
      out += (out.empty() ? "" : " ") + std::string(a->Name());
    return out;
  }
  // An empty attribute asks for the element's text; an element with no text, such as
  // <GDSFileName></GDSFileName>, also reads as kAbsent.
  if (attribute.empty()) return e->GetText() ? e->GetText() : kAbsent;
  const char* v = e->Attribute(attribute.c_str());
  return v ? v : kAbsent;
}

void CheckDocument(const std::string& what, const std::string& text, const char* rootName,
                   const std::vector<Expect>& table) {
  // SCOPED_TRACE tags every failure below with the document's label; the ASSERTs end only this
  // helper, not the calling test, when the text fails to parse or has no root.
  SCOPED_TRACE(what);
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  ASSERT_FALSE(doc.Error()) << text;
  const TiXmlElement* root = doc.RootElement();
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->Value(), rootName);
  // Each failure names the path and attribute, since one table checks many values.
  for (const Expect& e : table)
    EXPECT_EQ(Lookup(root, e.path, e.attribute), e.expected) << e.path << " @" << e.attribute;
}

// The declaration and the opening root tag, with its namespace attributes and comment, that
// written ViewSetup documents begin with and that ViewSetup() wraps around a body.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
const std::string kViewSetupOpen =
    "<tns:ViewSetup xmlns:tns=\"http://www.orvenco.com/schemas/quarnel/remote\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><!-- Contains details of the loaded file-->";

TEST(XmlCodec, LoadInformationIsWrittenByteForByte) {
  CXmlCodec codec;
  // The four numbers are written truncated toward zero: -0.7 becomes 0, 3.9 becomes 3 and 10.2
  // becomes 10. The blank in the path is written as it is.
  const std::string text = codec.Write(LoadInfoDocument{"/data/a b.gds", "TOP", -0.7, 3.9, 10.2, 20.0}, false);
  EXPECT_EQ(text, kDeclaration + kViewSetupOpen +
                      "<GDSFileName>/data/a b.gds</GDSFileName><ActiveTopStructure StructureName=\"TOP\">"
                      "<DataRange XLowerLeft=\"0\" YLowerLeft=\"3\" XUpperRight=\"10\" YUpperRight=\"20\" />"
                      "</ActiveTopStructure></tns:ViewSetup>");
}

TEST(XmlCodec, ZoomStructuresAndLayersDocuments) {
  CXmlCodec codec;
  // The box (0, 0) to (100, 50) is written as its centre and size: CenterX 50, CenterY 25, Width
  // 100 and Height 50, each with six decimals. Zoom comes before GDSFileName.
  CheckDocument("zoom", codec.Write(ZoomDocument{"z.gds", 0, 0, 100, 50}, false), "tns:ViewSetup",
                {{"", "*children", "Zoom GDSFileName"},
                 {"Zoom", "*attributes", "CenterX CenterY Width Height"},
                 {"Zoom", "CenterX", "50.000000"},
                 {"Zoom", "CenterY", "25.000000"},
                 {"Zoom", "Width", "100.000000"},
                 {"Zoom", "Height", "50.000000"},
                 {"GDSFileName", "", "z.gds"}});

  // The active structure, and it only, is visible.
  CheckDocument("structures", codec.Write(StructuresDocument{"s.gds", "TOP", {"A", "TOP", "TOPX"}}, false),
                "tns:ViewSetup",
                {{"", "*children", "Structures GDSFileName"},
                 {"Structures", "*children", "Structure Structure Structure"},
                 {"Structures/Structure[0]", "*attributes", "Name visible"},
                 {"Structures/Structure[0]", "Name", "A"},
                 {"Structures/Structure[0]", "visible", "false"},
                 {"Structures/Structure[1]", "Name", "TOP"},
                 {"Structures/Structure[1]", "visible", "true"},
                 {"Structures/Structure[2]", "visible", "false"},
                 {"GDSFileName", "", "s.gds"}});

  // Layers (1, 0) and (2, 5) of a layer table, the second changed.
  LayerMapFixture table({{2, 5}, {1, 0}});
  // Table entries are changed in place through At. Layer[0] below is still (1, 0) although the
  // fixture lists (2, 5) first, so the records come out in pair order.
  LayerStatus& second = table.At(2, 5);
  second.visible = false;
  second.fillSolid = true;
  second.fillColor = LayerColour::Rgb(10, 20, 30);
  second.outlineColor = LayerColour::Rgb(40, 50, 60);
  second.outlineWidth = 3;
  // The dot-dash type is written as its number, which is 104 below.
  second.outlineType = kOutlineDotDash;
  second.drawHatch = true;
  second.patternIndex = 7;
  // kNoPattern is written as pattern id -1.
  table.At(1, 0).patternIndex = kNoPattern;
  // The version element follows every Layer element, and onlyoutline_mode mirrors the document's
  // true flag.
  CheckDocument("layers", codec.Write(LayersDocument{"l.gds", true, CollectLayerRecords(table.map)}, false),
                "tns:ViewSetup",
                {{"", "*children", "Layers GDSFileName"},
                 {"Layers", "onlyoutline_mode", "true"},
                 {"Layers", "*children", "Layer Layer version"},
                 {"Layers/version", "id", "1.0"},
                 {"Layers/Layer[0]", "*attributes", "visible number datatype"},
                 {"Layers/Layer[0]", "number", "1"},
                 {"Layers/Layer[0]", "datatype", "0"},
                 {"Layers/Layer[0]", "visible", "true"},
                 {"Layers/Layer[0]", "*children", "fill_solid outline pattern"},
                 {"Layers/Layer[0]/pattern", "id", "-1"},
                 {"Layers/Layer[1]", "number", "2"},
                 {"Layers/Layer[1]", "datatype", "5"},
                 {"Layers/Layer[1]", "visible", "false"},
                 {"Layers/Layer[1]/fill_solid", "visible", "true"},
                 {"Layers/Layer[1]/fill_solid/color", "*attributes", "R G B"},
                 {"Layers/Layer[1]/fill_solid/color", "R", "10"},
                 {"Layers/Layer[1]/fill_solid/color", "G", "20"},
                 {"Layers/Layer[1]/fill_solid/color", "B", "30"},
                 {"Layers/Layer[1]/outline", "*attributes", "width type"},
                 {"Layers/Layer[1]/outline", "width", "3"},
                 {"Layers/Layer[1]/outline", "type", "104"},
                 {"Layers/Layer[1]/outline/color", "B", "60"},
                 {"Layers/Layer[1]/pattern", "*attributes", "visible id"},
                 {"Layers/Layer[1]/pattern", "visible", "true"},
                 {"Layers/Layer[1]/pattern", "id", "7"},
                 {"GDSFileName", "", "l.gds"}});
}

TEST(XmlCodec, PreferencesDocument) {
  CXmlCodec codec;
  ViewPreferences p;
  p.drawOrigin = false;
  p.drawGrid = true;
  // A spacing of 12.75 is written truncated as 12. minFeature goes out as the resolution attribute
  // and skipScan as skipscan, while progressivePaint and the view font family 70 are defaults this
  // test never sets.
  p.gridSpacing = 12.75f;
  p.minFeature = 3;
  p.skipScan = false;
  p.drawAxis = false;
  p.bgColour = PreferenceColour::Rgb(1, 2, 3);
  p.rulerColour = PreferenceColour::Rgb(7, 8, 9);
  p.axisFamily = 74;
  CheckDocument("preferences", codec.Write(p, false), "tns:Preferences",
                {{"", "*attributes",
                  "xmlns:tns xmlns:xsi drawOrigin progressivePaint drawGrid gridSpacing resolution skipscan"},
                 {"", "drawOrigin", "false"},
                 {"", "progressivePaint", "true"},
                 {"", "drawGrid", "true"},
                 {"", "gridSpacing", "12"},
                 {"", "resolution", "3"},
                 {"", "skipscan", "false"},
                 {"", "*children", "view axis ruler"},
                 {"view", "*children", "color font"},
                 {"view/color", "R", "1"},
                 {"view/color", "B", "3"},
                 {"view/font", "family", "70"},
                 {"axis", "draw", "false"},
                 {"axis/color", "R", "0"},  // never set: black
                 {"axis/font", "family", "74"},
                 {"ruler/color", "G", "8"}});
  // The preferences root carries its own comment, checked here as raw text because Lookup sees
  // only elements and attributes.
  EXPECT_NE(codec.Write(p, false).find("<!-- Contains preferences of the viewer-->"), std::string::npos);
}

// ---- hierarchy

std::string Hierarchy(const char* top, LibBuilder& b) {
  // Collects the hierarchy below the named structure and writes it with the file name h.gds, so
  // each case checks only the tree.
  CXmlCodec codec;
  return codec.Write(HierarchyDocument{"h.gds", top, CollectHierarchy(b[top])}, false);
}

TEST(XmlCodec, HierarchyCountsEachNameOncePerDepth) {
  {
    // A references B twice, B references C once.
    LibBuilder b;
    b.Struct("C").Rect(1, 0, 0, 0, 1, 1).End();
    b.Struct("B").SRef("C", 0, 0).End();
    b.Struct("A").SRef("B", 0, 0).SRef("B", 10, 0).End();
    // B, referenced twice, has occurences 2. C, referenced once inside B, is reached through both
    // copies of B, so it also counts 2. The root A carries no occurences attribute, and
    // GDSFileName precedes ActiveTopStructure in this document.
    CheckDocument("A > B > C", Hierarchy("A", b), "tns:ViewSetup",
                  {{"", "*children", "GDSFileName ActiveTopStructure"},
                   {"ActiveTopStructure", "StructureName", "A"},
                   {"ActiveTopStructure/Hierarchy/Structure", "*attributes", "Name visible"},
                   {"ActiveTopStructure/Hierarchy/Structure", "Name", "A"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure", "*attributes", "Name visible occurences"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure", "Name", "B"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure", "occurences", "2"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure/Structure", "Name", "C"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure/Structure", "visible", "true"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure/Structure", "occurences", "2"}});
  }
  {
    // X and Y at the same depth both reference C: C once, under X; a
    // reference to a structure the library lacks is left out.
    LibBuilder b;
    b.Struct("C").Rect(1, 0, 0, 0, 1, 1).End();
    b.Struct("X").SRef("C", 0, 0).SRef("MISSING", 0, 0).End();
    b.Struct("Y").SRef("C", 0, 0).End();
    b.Struct("T").SRef("X", 0, 0).SRef("Y", 0, 0).End();
    // X, reached once, carries no occurences attribute. C's count of 2 sums its references under X
    // and Y, and Y is left with no children.
    CheckDocument("same depth", Hierarchy("T", b), "tns:ViewSetup",
                  {{"ActiveTopStructure/Hierarchy/Structure", "*children", "Structure Structure"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[0]", "occurences", kAbsent},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[0]", "*children", "Structure"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[0]/Structure", "Name", "C"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[0]/Structure", "occurences", "2"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[1]", "Name", "Y"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure[1]", "*children", ""}});
  }
  {
    // A cycle A > B > A: the closing reference is left out.
    LibBuilder b;
    b.Struct("A").SRef("B", 0, 0).End();
    b.Struct("B").SRef("A", 0, 0).Rect(1, 0, 0, 0, 1, 1).End();
    // B is kept under A, but B's reference back to A adds no child, so the walk ends there.
    CheckDocument("cycle", Hierarchy("A", b), "tns:ViewSetup",
                  {{"ActiveTopStructure/Hierarchy/Structure/Structure", "Name", "B"},
                   {"ActiveTopStructure/Hierarchy/Structure/Structure", "*children", ""}});
  }
}

// ---- reading

std::string ViewSetup(const std::string& body) { return kDeclaration + kViewSetupOpen + body + "</tns:ViewSetup>"; }

TEST(XmlCodec, FileNameZoomAreaAndActiveStructureAreRead) {
  CXmlCodec codec;
  struct Case {
    const char* what;
    std::string text;
    bool found;
    std::string name;
  };
  // Each case starts from "kept", and a false result must leave the name untouched. This holds
  // whether the element is empty or absent, the root lacks the tns prefix, or the text is not well
  // formed.
  const Case names[] = {
      {"a file name", ViewSetup("<GDSFileName>/x/y.gds</GDSFileName>"), true, "/x/y.gds"},
      {"an empty element", ViewSetup("<GDSFileName></GDSFileName>"), false, "kept"},
      {"no element", ViewSetup("<Zoom/>"), false, "kept"},
      {"root without prefix", "<ViewSetup><GDSFileName>a</GDSFileName></ViewSetup>", false, "kept"},
      {"not XML", "<tns:ViewSetup><GDSFileName>a</GDS", false, "kept"},
  };
  for (const Case& c : names) {
    std::string name = "kept";
    EXPECT_EQ(codec.ReadFileName(c.text, &name), c.found) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
  }

  ZoomArea area;
  // Numbers are read leniently: " 1.5" despite the leading blank, "3e2" as 300, and "4x" as its
  // leading 4.
  ASSERT_TRUE(codec.ReadZoomArea(
      ViewSetup("<Zoom CenterX=\" 1.5\" CenterY=\"-2\" Width=\"3e2\" Height=\"4x\"/>"), &area, false));
  EXPECT_DOUBLE_EQ(area.centreX, 1.5);
  EXPECT_DOUBLE_EQ(area.centreY, -2);
  EXPECT_DOUBLE_EQ(area.width, 300);
  EXPECT_DOUBLE_EQ(area.height, 4);
  // A missing Height, or one with no leading number, makes the whole read fail.
  EXPECT_FALSE(codec.ReadZoomArea(ViewSetup("<Zoom CenterX=\"1\" CenterY=\"2\" Width=\"3\"/>"), &area, false));
  EXPECT_FALSE(codec.ReadZoomArea(ViewSetup("<Zoom CenterX=\"1\" CenterY=\"2\" Width=\"3\" Height=\"x\"/>"), &area,
                                  false));

  std::string top;
  EXPECT_TRUE(codec.ReadActiveTop(ViewSetup("<ActiveTopStructure StructureName=\"CELL\"/>"), &top, false));
  EXPECT_EQ(top, "CELL");
  // An ActiveTopStructure without StructureName gives false.
  EXPECT_FALSE(codec.ReadActiveTop(ViewSetup("<ActiveTopStructure/>"), &top, false));
}

TEST(XmlCodec, LayersAreReadAndAppliedToExistingEntries) {
  // There are five Layer elements: (1, 0) with colours, outline and pattern; (2, 5) with a pattern
  // only; one whose number is not numeric; and the pairs (77, 77) and (65537, 0), which the table
  // will lack.
  const std::string text = ViewSetup(
      "<GDSFileName>l.gds</GDSFileName><Layers onlyoutline_mode=\"0\">"
      "<Layer number=\"1\" datatype=\"0\" visible=\"FALSE\"><fill_solid visible=\"true\"><color R=\"300\" G=\"2\" "
      "B=\"-1\"/></fill_solid><outline width=\"4\" type=\"102\"><color R=\"5\" G=\"6\"/></outline>"
      "<pattern visible=\"true\" id=\"22\"/></Layer>"
      "<Layer number=\"2\" datatype=\"5\"><pattern id=\"3\"/></Layer>"
      "<Layer number=\"x\" datatype=\"0\" visible=\"false\"/>"
      "<Layer number=\"77\" datatype=\"77\" visible=\"false\"/>"
      "<Layer number=\"65537\" datatype=\"0\" visible=\"false\"/>"
      "<version id=\"1.0\"/></Layers>");
  CXmlCodec codec;
  std::string name;
  // ReadFileName runs first on the same text, and ReadLayers still finds the layers after it.
  ASSERT_TRUE(codec.ReadFileName(text, &name));
  LayersRequest request;
  ASSERT_TRUE(codec.ReadLayers(text, &request, false));
  ASSERT_TRUE(request.onlyOutline);
  EXPECT_TRUE(*request.onlyOutline);  // any value but "false" is true
  ASSERT_EQ(request.layers.size(), 4u);  // the number "x" reads as none
  const LayerSetting& first = request.layers[0];
  ASSERT_TRUE(first.fillColour);
  EXPECT_EQ(first.fillColour->red, 44);  // 300 modulo 256
  // B="-1" gives 255, the same wrap by 256 that turns 300 into 44.
  EXPECT_EQ(first.fillColour->blue, 255);
  EXPECT_FALSE(first.outlineColour);  // lacks B

  LayerMapFixture table({{1, 0}, {2, 5}});
  LayerStatus& one = table.At(1, 0);
  one.patternIndex = 9;
  // A copy taken before applying, to show below that the outline colour stays as it was, since its
  // setting lacked B.
  const LayerStatus before = one;
  int stops = 0;
  // The callback runs once in this call, although both (1, 0) and (2, 5) change.
  EXPECT_TRUE(ApplyLayerSettings(request.layers, table.map, [&] { ++stops; }));
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(one.visible);
  EXPECT_TRUE(one.fillSolid);
  EXPECT_TRUE(one.fillColor.SameRgb(LayerColour::Rgb(44, 2, 255)));
  // Setting the fill colour also sets the solid brush to the same colour.
  EXPECT_TRUE(one.solidBrush.SameRgb(LayerColour::Rgb(44, 2, 255)));
  EXPECT_EQ(one.outlineWidth, 4u);
  // Outline type 102 is taken as the long dash.
  EXPECT_EQ(one.outlineType, static_cast<uint32_t>(kOutlineLongDash));
  EXPECT_TRUE(one.outlineColor.SameRgb(before.outlineColor));
  // pattern visible="true" turns hatching on even though its id of 22 is refused.
  EXPECT_TRUE(one.drawHatch);
  EXPECT_EQ(one.patternIndex, 9);  // id 22 is beyond the tables
  // A pattern id without a fill colour: a black solid brush, the new pattern.
  EXPECT_TRUE(table.At(2, 5).solidBrush.SameRgb(LayerColour::Rgb(0, 0, 0)));
  EXPECT_EQ(table.At(2, 5).patternIndex, 3);

  // Settings for pairs the table lacks, or that change nothing, report nothing.
  stops = 0;
  // The same settings applied a second time change nothing, so the result is false and the
  // callback is not run.
  EXPECT_FALSE(ApplyLayerSettings(request.layers, table.map, [&] { ++stops; }));
  EXPECT_FALSE(ApplyLayerSettings({request.layers[2], request.layers[3]}, table.map, [&] { ++stops; }));
  EXPECT_EQ(stops, 0);

  // A pattern id of -1 keeps the pattern.
  LayerSetting minus;
  minus.number = 2;
  minus.datatype = 5;
  minus.patternId = -1;
  minus.visible = false;
  // An empty callback is accepted here; visible="false" still counts as a change, so the result is
  // true.
  EXPECT_TRUE(ApplyLayerSettings({minus}, table.map, {}));
  EXPECT_EQ(table.At(2, 5).patternIndex, 3);
  EXPECT_FALSE(table.At(2, 5).visible);
}

// The remote layer settings take the outline types the layer files take
// (the drawable ones), so what "get layers" reports can be sent back.
TEST(XmlCodec, OutlineTypesAreTakenWhereTheLayerFilesTakeThem) {
  // Among these, only 100, 102, 104 and 106 are drawable. 105 and 107, which lie between them, are
  // refused, as are 99 and -1 outside them.
  const struct {
    int type;
    bool drawable;
  } cases[] = {{99, false}, {100, true}, {102, true}, {104, true}, {105, false}, {106, true}, {107, false}, {-1, false}};
  CXmlCodec codec;
  for (const auto& c : cases) {
    EXPECT_EQ(IsDrawableOutlineType(c.type), c.drawable) << c.type;
    // ReadCsvOutlineType gives the type back when it is drawable and -1 otherwise.
    EXPECT_EQ(ReadCsvOutlineType(std::to_string(c.type)), c.drawable ? c.type : -1) << c.type;
    LayersRequest request;
    ASSERT_TRUE(codec.ReadLayers(ViewSetup("<Layers><Layer number=\"1\" datatype=\"0\"><outline type=\"" +
                                           std::to_string(c.type) + "\"/></Layer></Layers>"),
                                 &request, false));
    LayerMapFixture table({{1, 0}});
    table.At(1, 0).outlineType = kOutlineShortDash;
    ApplyLayerSettings(request.layers, table.map, {});
    // A refused type leaves the entry's short dash in place instead of overwriting it.
    EXPECT_EQ(table.At(1, 0).outlineType, c.drawable ? static_cast<uint32_t>(c.type) : kOutlineShortDash) << c.type;
  }

  // A layer without an outline, as "get layers" reports it, sent back.
  LayerMapFixture table({{1, 0}, {2, 0}});
  // (1, 0) has no outline while (2, 0) keeps its own type. Applying the collected record to (2, 0)
  // is therefore a change, and the type must be accepted.
  table.At(1, 0).outlineType = kOutlineNone;
  const std::vector<LayerRecord> records = CollectLayerRecords(table.map);
  ASSERT_EQ(records.size(), 2u);
  LayerSetting back;
  back.number = 2;
  back.datatype = 0;
  // Picks the record for layer 1 whichever order the records come in.
  back.outlineType = records[0].number == 1 ? records[0].outlineType : records[1].outlineType;
  EXPECT_TRUE(ApplyLayerSettings({back}, table.map, {}));
  EXPECT_EQ(table.At(2, 0).outlineType, static_cast<uint32_t>(kOutlineNone));
}

TEST(XmlCodec, ALaterTextIsParsedAfresh) {
  // The file name of one text, then the layers of another: the second text's.
  CXmlCodec codec;
  std::string name;
  // The first text holds onlyoutline_mode "true"; the read below must report the second text's
  // "false".
  ASSERT_TRUE(codec.ReadFileName(ViewSetup("<GDSFileName>a</GDSFileName><Layers onlyoutline_mode=\"true\"/>"),
                                 &name));
  LayersRequest request;
  ASSERT_TRUE(codec.ReadLayers(ViewSetup("<Layers onlyoutline_mode=\"false\"/>"), &request, false));
  ASSERT_TRUE(request.onlyOutline);
  EXPECT_FALSE(*request.onlyOutline);
  // A write in between: the same text is read again.
  codec.Write(ZoomDocument{}, false);
  // This text has no Layers element, so the read fails rather than reusing the onlyoutline_mode
  // read earlier.
  EXPECT_FALSE(codec.ReadLayers(ViewSetup("<Zoom/>"), &request, false));
}

TEST(XmlCodec, PreferencesAreAppliedWhenPresentUsableAndDifferent) {
  // Namespace values other than the written ones are still read, since every case below succeeds.
  const std::string open =
      "<tns:Preferences xmlns:tns=\"u\" xmlns:xsi=\"v\" ";
  struct Case {
    const char* what;
    std::string attributesAndBody;
    bool changed;
    std::function<bool(const ViewPreferences&)> check;
  };
  // Flags are compared without regard to case, so "FALSE" clears them, but "false " with a
  // trailing blank and "0" leave them true. A spacing of -1 and a resolution of 201 are refused,
  // which keeps 10 and 10.
  const Case cases[] = {
      {"nothing", "/>", false, [](const ViewPreferences&) { return true; }},
      {"FALSE in capitals", "drawGrid=\"FALSE\" drawOrigin=\"FALSE\"/>", true,
       [](const ViewPreferences& p) { return !p.drawGrid && !p.drawOrigin; }},
      {"false and a blank is true", "drawOrigin=\"false \" progressivePaint=\"0\"/>", false,
       [](const ViewPreferences& p) { return p.drawOrigin && p.progressivePaint; }},
      {"spacing and resolution", "gridSpacing=\"12.75\" resolution=\"5\" skipscan=\"false\"/>", true,
       [](const ViewPreferences& p) { return p.gridSpacing == 12.75f && p.minFeature == 5 && !p.skipScan; }},
      {"unusable spacing and resolution", "gridSpacing=\"-1\" resolution=\"201\"/>", false,
       [](const ViewPreferences& p) { return p.gridSpacing == 10.0f && p.minFeature == 10; }},
      {"colour modulo 256 and font", "><view><color R=\"300\" G=\"0\" B=\"0\"/><font family=\"75\"/></view></tns:Preferences>",
       true, [](const ViewPreferences& p) { return p.bgColour == PreferenceColour::Rgb(44, 0, 0) && p.textFamily == 75; }},
      {"a colour lacking B, a family out of range",
       "><axis draw=\"false\"><color R=\"1\" G=\"2\"/><font family=\"77\"/></axis></tns:Preferences>", true,
       [](const ViewPreferences& p) { return !p.bgColour.valid && !p.axisColour.valid && p.axisFamily == 70 && !p.drawAxis; }},
      {"ruler colour", "><ruler><color R=\"1\" G=\"2\" B=\"3\"/></ruler></tns:Preferences>", true,
       [](const ViewPreferences& p) { return p.rulerColour == PreferenceColour::Rgb(1, 2, 3); }},
  };
  CXmlCodec codec;
  for (const Case& c : cases) {
    // Each case starts from the default preferences, so changed reports only what its text alters.
    // A value equal to the default, such as progressivePaint="0" read as true, counts as no
    // change.
    ViewPreferences p;
    bool changed = false;
    // A colour lacking B sets neither the view nor the axis colour, and family 77 leaves the axis
    // family at 70. Even so, draw="false" on its own makes changed true.
    EXPECT_TRUE(codec.ReadPreferences(open + c.attributesAndBody, &p, &changed, false)) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_TRUE(c.check(p)) << c.what;
  }
  // The same colour again changes nothing; the other root reads nothing.
  ViewPreferences p;
  p.rulerColour = PreferenceColour::Rgb(1, 2, 3);
  bool changed = false;
  codec.ReadPreferences(open + "><ruler><color R=\"1\" G=\"2\" B=\"3\"/></ruler></tns:Preferences>", &p, &changed,
                        false);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(codec.ReadPreferences(ViewSetup(""), &p, &changed, false));
}

TEST(XmlCodec, DebugFilesAreWrittenInTheWorkingDirectory) {
  TempDir dir;
  // The working directory is switched to a temporary one and restored before the files are opened,
  // which is why the checks below use full paths.
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof previous));
  ASSERT_EQ(chdir(dir.Root().c_str()), 0);
  CXmlCodec codec;
  // A true last argument saves the text. This write is saved as get_layers.xml, and the layers
  // read below as parse_layers.xml even though its text has no root.
  codec.Write(LayersDocument{}, true);
  LayersRequest request;
  codec.ReadLayers("no root here", &request, true);
  std::string name;
  codec.ReadFileName(ViewSetup(""), &name);  // saves nothing
  // A null area is accepted for a text without Zoom, and the false flag means no
  // parse_zoom_area.xml appears.
  codec.ReadZoomArea(ViewSetup(""), nullptr, false);
  ASSERT_EQ(chdir(previous), 0);
  std::ifstream layers(dir.Path("get_layers.xml"));
  std::stringstream content;
  content << layers.rdbuf();
  // A default LayersDocument writes onlyoutline_mode as false.
  EXPECT_NE(content.str().find("<Layers onlyoutline_mode=\"false\">"), std::string::npos);
  EXPECT_TRUE(std::ifstream(dir.Path("parse_layers.xml")).good());
  EXPECT_FALSE(std::ifstream(dir.Path("parse_zoom_area.xml")).good());
}

}  // namespace

// Measure scans the raw text before any parsing and reports which bound it exceeds: nesting depth,
// element count, or attributes in one tag.
TEST(XmlCodec, BoundsAreMeasuredBeforeParsing) {
  const auto nested = [](int depth, const std::string& inner = "") {
    std::string s;
    // Each level carries the attribute value "<b>", so a '<' inside quotes must not open an
    // element.
    for (int i = 0; i < depth; ++i) s += "<a x=\"<b>\">";
    s += inner;
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
  };
  const auto flat = [](size_t elements) {
    std::string s = "<tns:ViewSetup>";
    // The root plus elements - 1 empty children makes exactly elements elements.
    for (size_t i = 1; i < elements; ++i) s += "<e/>";
    return s + "</tns:ViewSetup>";
  };
  const auto attributes = [](int n, const char* value) {
    std::string s = "<tns:ViewSetup";
    // Gives each of the n attributes the same value; the quoted "=>" must neither add an attribute
    // nor close the tag.
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=" + value;
    return s + "/>";
  };
  std::string unclosed;
  // kXmlMaxNesting + 1 opening tags with no closing ones: depth counts opening tags even when
  // nothing closes them.
  for (int i = 0; i <= kXmlMaxNesting; ++i) unclosed += "<a>";
  struct Case {
    const char* what;
    std::string text;
    XmlBounds bounds;
  };
  const Case cases[] = {
      {"at the depth limit", nested(kXmlMaxNesting), XmlBounds::kWithin},
      {"one deeper", nested(kXmlMaxNesting + 1), XmlBounds::kTooDeep},
      {"empty elements do not nest", std::string(100000, ' ') + nested(10, std::string(5000, 'x') + "<e/><e />"),
       XmlBounds::kWithin},
      {"comments, CDATA and declarations are no elements",
       "<?xml version=\"1.0\"?><!DOCTYPE r><!-- <a><a><a> -->" + nested(1, "<![CDATA[<a><a><a>]]>"),
       XmlBounds::kWithin},
      {"unclosed tags count", unclosed, XmlBounds::kTooDeep},
      {"the text ends at a zero byte", nested(2) + std::string(1, '\0') + nested(kXmlMaxNesting + 1),
       XmlBounds::kWithin},
      {"elements at the limit", flat(kXmlMaxElements), XmlBounds::kWithin},
      {"one element more", flat(kXmlMaxElements + 1), XmlBounds::kTooManyElements},
      {"markup that is no element counts as one", [] {
         std::string s = "<r>";
         // "<1/>" has a name no XML element may have, yet each one is counted, so the root plus
         // kXmlMaxElements is one too many.
         for (size_t i = 0; i < kXmlMaxElements; ++i) s += "<1/>";
         return s + "</r>";
       }(), XmlBounds::kTooManyElements},
      {"attributes at the limit", attributes(kXmlMaxAttributes, "\"=>\""), XmlBounds::kWithin},
      {"one attribute more", attributes(kXmlMaxAttributes + 1, "'1'"), XmlBounds::kTooManyAttributes},
      {"unquoted values count", attributes(kXmlMaxAttributes + 1, "1"), XmlBounds::kTooManyAttributes},
      // A quote inside an unquoted value opens nothing: the attributes after
      // it are still counted.
      {"a stray quote hides nothing", "<r a=x\"" + attributes(kXmlMaxAttributes, "\"1\"").substr(1),
       XmlBounds::kTooManyAttributes},
  };
  // Comments, CDATA, declarations and anything after a zero byte are skipped, so the markup they
  // hold counts toward no bound.
  for (const Case& c : cases) EXPECT_EQ(CXmlCodec::Measure(c.text), c.bounds) << c.what;
  // Text beyond the bounds is not read.
  CXmlCodec codec;
  std::string name;
  // The GDSFileName element is well formed, but the nesting after it exceeds the depth limit, so
  // the whole text is refused.
  EXPECT_FALSE(codec.ReadFileName(
      "<tns:ViewSetup><GDSFileName>a</GDSFileName>" + nested(kXmlMaxNesting + 1) + "</tns:ViewSetup>", &name));
}
