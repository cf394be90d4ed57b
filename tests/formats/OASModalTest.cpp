// The typed "not set" of the OASIS modal variables, and the carrying over of
// a worker's modal state onto the main run's.
#include "formats/OASModal.h"

#include <gtest/gtest.h>

#include "base/LayoutError.h"

namespace {

TEST(COASModalValue, ReadingAnUnsetValueIsTheError) {
  COASModalValue<int64_t> v;
  EXPECT_FALSE(v.IsSet());
  EXPECT_EQ(v.IfSet(), nullptr);
  EXPECT_EQ(v.ValueOr(-1), -1);
  try {
    v.Get("RECTANGLE", "geometry-w");
    ADD_FAILURE();
  } catch (const COASError& e) {
    EXPECT_EQ(e.GetTitle(), "OAS Read Error");
    EXPECT_EQ(e.GetMessage(), "RECTANGLE: the modal variable geometry-w is undefined");
  }
  // A record's own error.
  EXPECT_THROW(v.Get([] { throw COASError("own", "OAS Read Error", 0); }), COASError);

  EXPECT_EQ(v.Set(0), 0);  // 0 is a value like any other
  EXPECT_TRUE(v.IsSet());
  EXPECT_EQ(v.Get("RECTANGLE", "geometry-w"), 0);
  EXPECT_EQ(v.Get([] { throw COASError("own", "OAS Read Error", 0); }), 0);
  EXPECT_EQ(v.ValueOr(-1), 0);
  ASSERT_NE(v.IfSet(), nullptr);
  EXPECT_EQ(*v.IfSet(), 0);

  v.Reset();
  EXPECT_FALSE(v.IsSet());
  EXPECT_THROW(v.Get("CIRCLE", "circle-radius"), COASError);
}

TEST(COASModalValue, ValuesReadInPlaceKeepTheirStorage) {
  COASModalValue<OASPointList> list;
  list.Storage().points.assign(100, OASOffset{1, 2});
  list.MarkSet();
  const OASOffset* room = list.Storage().points.data();
  list.Reset();
  EXPECT_FALSE(list.IsSet());
  EXPECT_EQ(list.Storage().points.data(), room);

  // A fresh modal state: everything that may be undefined is, the point
  // lists keep their room (empty), the rest has its value.
  OASModal m;
  m.layer.Set(3);
  m.placementX = 7;
  m.xyMode = 2;
  m.polygonPoints.Storage().points.assign(50, OASOffset{0, 0});
  m.polygonPoints.MarkSet();
  const size_t capacity = m.polygonPoints.Storage().points.capacity();
  m.Reset();
  EXPECT_FALSE(m.layer.IsSet());
  EXPECT_FALSE(m.polygonPoints.IsSet());
  EXPECT_TRUE(m.polygonPoints.Storage().points.empty());
  EXPECT_EQ(m.polygonPoints.Storage().points.capacity(), capacity);
  EXPECT_EQ(m.placementX, 0);
  EXPECT_EQ(m.xyMode, 0);
}

TEST(OASChunkState, MergeTakesWhatTheBlockSet) {
  OASModal main;
  main.layer.Set(1);
  main.datatype.Set(2);
  main.geometryW.Set(10);
  main.geometryX = 100;
  main.xyMode = 1;
  COASModalValue<int> ctrapezoid(5);

  // The block knew the XY mode and set the layer, the height and a
  // coordinate; the datatype it never saw (unset and unknown there).
  OASChunkState st;
  st.known = kKnownLayer | kKnownGeometryY | kKnownXyMode;
  st.modal.layer.Set(7);
  st.modal.geometryH.Set(4);
  st.modal.geometryY = 30;
  st.modal.geometryX = 999;  // not known: not taken
  st.modal.xyMode = 2;
  st.MergeInto(main, ctrapezoid);
  EXPECT_EQ(main.layer.ValueOr(-1), 7);
  EXPECT_EQ(main.datatype.ValueOr(-1), 2);
  EXPECT_EQ(main.geometryW.ValueOr(-1), 10);
  EXPECT_EQ(main.geometryH.ValueOr(-1), 4);
  EXPECT_EQ(main.geometryX, 100);
  EXPECT_EQ(main.geometryY, 30);
  EXPECT_EQ(main.xyMode, 2);
  EXPECT_EQ(ctrapezoid.ValueOr(-1), 5);  // kept: the block set none

  // A CELL in the block: its state is the whole state; the compact
  // trapezoid type goes on across cells.
  OASChunkState reset;
  reset.reset = true;
  reset.modal.datatype.Set(9);
  reset.ctrapezoidType.Set(12);
  reset.MergeInto(main, ctrapezoid);
  EXPECT_FALSE(main.layer.IsSet());
  EXPECT_FALSE(main.geometryW.IsSet());
  EXPECT_EQ(main.datatype.ValueOr(-1), 9);
  EXPECT_EQ(main.geometryY, 0);
  EXPECT_EQ(ctrapezoid.ValueOr(-1), 12);
}

}  // namespace
