/*
 * Gives the OASIS reader a fixed progress step of 0.01.
 */
#include "formats/OASProgress.h"

double OASProgressStep() { return 0.01; }
