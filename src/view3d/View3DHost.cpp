/*
 * Keeps the one process-wide host pointer, null until SetView3DHost installs one.
 */
#include "view3d/View3DHost.h"

namespace {
I3DViewHost* g_view3DHost = nullptr;
}  // namespace

I3DViewHost* View3DHost() { return g_view3DHost; }
void SetView3DHost(I3DViewHost* host) { g_view3DHost = host; }
