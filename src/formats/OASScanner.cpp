/*
 * Appends, library by library in stored order, each library's top structures.
 */
#include "formats/OASScanner.h"

void COASScanner::GetTopStructures(std::vector<CGDSScanStructure*>& out) const {
  for (const auto& lib : GetLibraries()) lib->GetTopStructures(out);
}
