/*
 * Defines the shared main-frame pointer, null until set, and the compression setting.
 */
#include "app/core/MainFrameServices.h"

IMainFrameServices* TheMainFrame = nullptr;
unsigned char IntCompress = 1;
