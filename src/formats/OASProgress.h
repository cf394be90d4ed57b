// The progress step the OASIS reader advances its threshold by: the
// process-wide step of the GDSII side (0.01 until a GDSII file sets a finer
// one). The OASIS side reads it and never sets it.
#pragma once

double OASProgressStep();
