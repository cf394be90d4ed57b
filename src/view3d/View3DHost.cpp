#include "view3d/View3DHost.h"

I3DViewHost* The3DViewHost = nullptr;
