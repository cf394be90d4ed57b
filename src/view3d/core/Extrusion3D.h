// The extrusion walk of the 3D view: turns the structure shown into prisms.
// Every boundary of the top structure and every boundary and box of what its
// references place becomes one prism per placed copy: the polygon at its
// layer's z-level below and at z-level + height above. Paths and texts give
// nothing; boxes of the top structure itself give nothing either. References
// are followed through one transform per level; elements deeper than the
// drawing depth are left out, and the array display mode decides which
// copies of an array show.
//
// In outline mode the repeated copies of a boundary inside a reference
// become box prisms over the extent of all its placed copies, one per
// repeated copy (the base itself stays in full).
//
// The walk only reads the layout and hands prisms to a sink, so it runs
// without GL (tests record the prisms; the canvas builds its vertex arrays
// from them). A reference that closes a cycle is skipped (logged once per
// walk) and nesting is bounded, as in the 2D renderer. What the user must be
// told (an element of a kind the walk does not know, a layer missing from
// the table, memory refused) is collected in the result, each text once, for
// the caller to show once the picture is done: never from inside a paint.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "document/core/LayerTable.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PaintRec.h"
#include "layoutdb/RTM.h"
#include "view/core/ArrayDisplayMode.h"

// Receives the prisms of a walk.
class IPrismSink {
 public:
  virtual ~IPrismSink() = default;
  // One prism: n points in user units (a stored polygon: its last point
  // repeats the first), bottom z0, top z1, in the colours of layer.
  virtual void Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) = 0;
};

struct ExtrusionSettings {
  int32_t drawDepth = INT32_MAX;  // deepest reference level drawn (top = 1); 0 or less: all
  ArrayDisplayMode arrayMode = ArrayDisplayMode::kArrayFill;  // as the 2D canvas
};

struct ExtrusionResult {
  int64_t prisms = 0;
  int32_t deepestLevel = 0;  // deepest level an element was drawn at
  bool cycleSkipped = false;
  bool nestingCut = false;
  bool tooManyCopies = false;  // an element placed too often was left out
  bool outOfMemory = false;    // memory was refused: the walk stopped there
  // Texts for the user, each once, in the order met.
  std::vector<std::string> notices;
};

// The notices' texts.
extern const char* const kUnknownTopElemText;  // "Unknown elem type!"
extern const char* const kUnknownRefElemText;  // "Unknown Elem type!"
extern const char* const kNoMemoryText;        // "Not enough memory case #300!"
// "unidentified layer %d??" (repeated copies: "unidentified layer %d %d??").
std::string UnidentifiedLayerText(int64_t layer, int64_t datatype, bool repeated);

class CExtruder {
 public:
  CExtruder(CLayerTable& layers, const ExtrusionSettings& settings) : m_layers(layers), m_settings(settings) {}
  CExtruder(const CExtruder&) = delete;
  CExtruder& operator=(const CExtruder&) = delete;

  // Walks top (its in-use mark must be set for referenced elements to show)
  // and hands every prism to sink. A top structure without elements of its
  // own still shows what its references place.
  ExtrusionResult Extrude(CGDSStructure* top, IPrismSink& sink);

 private:
  void TopElements(CGDSStructure* s);
  void TopBoundary(CGDSElement* e, const LayerStatus& layer, const RepOffset* offset);
  void Structure(CGDSStructure* s, int depth);
  void FollowRef(CGDSElement* r, int depth);
  void RefElement(CGDSElement* e, int depth, const RepOffsetList* offsets);
  LayerStatus* RefLayer(const CGDSElement* e, bool repeated);
  bool Drawn(const LayerStatus* layer, int depth) const;
  // The expanded copies in the chain, those the array mode shows.
  void EmitCopies(const CPointBuf& pts, const LayerStatus& layer);
  // Outline mode: one box prism per repeated copy of e.
  void OutlineCopies(CGDSElement* e, const RepOffsetList& offsets, const LayerStatus& layer);
  void Notice(std::string text);
  void Emit(const DPoint* pts, int32_t n, const LayerStatus& layer);

  CLayerTable& m_layers;
  const ExtrusionSettings& m_settings;
  IPrismSink* m_sink = nullptr;
  CGDSStructure* m_top = nullptr;
  ExtrusionResult m_result;
  FlattenState m_flat;
  std::vector<CRTM> m_stack;
  std::vector<const CGDSStructure*> m_path;
  std::vector<DPoint> m_points;
  // Edges filter of the element being drawn: copies of the innermost array.
  int64_t m_edgeInner = 1;
  int32_t m_edgeCols = 1, m_edgeRows = 1;
};

// Deepest reference nesting the walk enters.
constexpr int kMaxExtrusionNesting = 1000;
// Most placed copies of one element the walk expands; an element placed more
// often is left out with one notice.
constexpr int64_t kMaxExtrudedCopies = int64_t(1) << 21;
