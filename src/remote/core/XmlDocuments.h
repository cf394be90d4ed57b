// The remote control's XML documents as plain data: what each document sent
// carries, and what the documents received ask for. CXmlCodec
// (remote/core/XmlCodec.h) writes and reads them; the binding of remote/
// fills them from the open documents and applies them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layers/core/LayerStatus.h"

// A colour of the preferences: RGB with alpha; one never set is not valid.
// Two colours are equal when neither is valid or both are with the same four
// values.
struct PreferenceColour {
  bool valid = false;
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;

  static constexpr PreferenceColour Rgb(uint8_t r, uint8_t g, uint8_t b) { return {true, r, g, b, 255}; }
  bool operator==(const PreferenceColour& o) const {
    return valid == o.valid && (!valid || (red == o.red && green == o.green && blue == o.blue && alpha == o.alpha));
  }
  bool operator!=(const PreferenceColour& o) const { return !(*this == o); }
};

// The minimum feature sizes the preferences take, pixels.
constexpr int kRemoteMinFeatureLowest = 0;
constexpr int kRemoteMinFeatureHighest = 200;

// The viewer's drawing and loading preferences as the remote control reads
// and sets them. Font families are the toolkit's codes (70 to 76).
struct ViewPreferences {
  bool drawOrigin = true;
  bool progressivePaint = true;
  bool drawGrid = false;
  float gridSpacing = 10.0f;
  int minFeature = 10;
  bool skipScan = true;
  bool drawAxis = true;
  PreferenceColour bgColour, axisColour, rulerColour;
  int textFamily = 70, axisFamily = 70, rulerFamily = 70;
};

// The load information: the active top structure and the data range (user
// units; written truncated toward zero).
struct LoadInfoDocument {
  std::string fileName;
  std::string activeTop;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The zoom: the visible world rectangle (user units, smaller coordinate
// first); written as its centre and size.
struct ZoomDocument {
  std::string fileName;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// One layer entry as the layers document lists it.
struct LayerRecord {
  bool visible = false;
  int number = 0, datatype = 0;
  bool fillSolid = false;
  LayerColour fillColour;
  int outlineWidth = 1, outlineType = 0;
  LayerColour outlineColour;
  bool drawHatch = false;
  int patternId = kNoPattern;
};

// The layers of a document in ascending layer-key order, with the outline-only
// flag of its canvas.
struct LayersDocument {
  std::string fileName;
  bool onlyOutline = false;
  std::vector<LayerRecord> layers;
};

// The top structures in the order of the top list; the one named activeTop
// (byte for byte) is listed as visible.
struct StructuresDocument {
  std::string fileName;
  std::string activeTop;
  std::vector<std::string> names;
};

// One structure of the hierarchy below the active top structure: its parent
// is an entry before it, or the top structure itself (kHierarchyUnderTop).
constexpr size_t kHierarchyUnderTop = static_cast<size_t>(-1);
struct HierarchyEntry {
  std::string name;
  size_t parent = kHierarchyUnderTop;
  // How often the full expansion reaches the name at this depth; written
  // ("occurences") when above 1.
  uint64_t occurrences = 1;
};

// The reference tree of the active top structure, entries in the order their
// elements are made (each parent before its children).
struct HierarchyDocument {
  std::string fileName;
  std::string activeTop;
  std::vector<HierarchyEntry> entries;
};

// The area of a zoom request: centre and size in user units.
struct ZoomArea {
  double centreX = 0, centreY = 0, width = 0, height = 0;
};

// One Layer element of a received layers document: the pair it names and
// what it sets (an absent value sets nothing).
struct LayerSetting {
  int number = 0, datatype = 0;
  std::optional<bool> visible, fillSolid, drawHatch;
  std::optional<LayerColour> fillColour, outlineColour;
  std::optional<int> patternId, outlineWidth, outlineType;
};

// A received layers document: the outline-only flag when given, and the
// Layer elements whose number and datatype read as integers, in order.
struct LayersRequest {
  std::optional<bool> onlyOutline;
  std::vector<LayerSetting> layers;
};
