/*
 * Checks how 3D layers are stacked: StackLayers by list order and height, LayersZExtent by Z-order
 * times a shared height plus each layer's own height.
 */
#include "view3d/core/LayerStack3D.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerStack3D, LayersStackInRowOrder) {
  LayerStatus a, b, c;
  a.height = 1, b.height = 2, c.height = 0.5f;
  // Z-order values and visibility do not enter the stacking.
  a.zOrder = 2, b.zOrder = 0, c.zOrder = 1;
  b.visible = false;
  a.zLevel = b.zLevel = c.zLevel = 9;
  // Levels run 0, then 1, then 1 + 2 = 3; the null entry adds nothing, so the stack is 3.5 high.
  EXPECT_FLOAT_EQ(StackLayers({&a, &b, nullptr, &c}), 3.5f);
  EXPECT_FLOAT_EQ(a.zLevel, 0);
  EXPECT_FLOAT_EQ(b.zLevel, 1);
  EXPECT_FLOAT_EQ(c.zLevel, 3);
}

TEST(LayerStack3D, ZExtentIsTheHighestTopAtTheCommonHeight) {
  LayerStatus a, b;
  a.zOrder = 0, a.height = 1;
  b.zOrder = 3, b.height = 0.5f;
  // b's top is 3 x 2 + 0.5 = 6.5, above a's 0 x 2 + 1 = 1.
  EXPECT_FLOAT_EQ(LayersZExtent({&a, &b}, 2.0f), 6.5f);
  EXPECT_FLOAT_EQ(LayersZExtent({}, 2.0f), 0);
  b.zOrder = static_cast<uint32_t>(-1);  // wrapped negative value: below the others
  EXPECT_FLOAT_EQ(LayersZExtent({&a, &b}, 2.0f), 1);
}

}  // namespace
