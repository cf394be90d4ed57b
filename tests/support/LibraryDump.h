// Everything a read leaves in a library (units, names, structures, their
// counts, groups, elements byte by byte, references and folded copies) as
// text, for tests that compare two reads of one file.
#pragma once
#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"

namespace librarydump {

// Prints nothing when there is no transform. Otherwise the flags print as one big-endian 16-bit
// number from the first two flag bytes, so {0x80, 0x00} gives 32768; -1 means the transform has no
// flag bytes.
inline void DumpStrans(std::ostream& o, const StransInfo* s) {
  if (!s) return;
  o << " strans=" << (s->flagBytes ? int(s->flagBytes[0]) * 256 + s->flagBytes[1] : -1) << "," << s->mag << ","
    << s->angle;
}

// The element's blocks all lie in its record's chunk; a text's string may
// have come after it was filed (an OASIS text naming a string defined later).
inline bool InOneChunk(const CGDSElement* e) {
  // A null block counts as inside, so parts an element lacks never fail the check.
  auto in = [e](const void* p) { return !p || e->InChunk(p); };
  const TextInfo* t = e->GetTextInfo();
  const RefInfo* r = e->GetRefInfo();
  // A text's transform is preferred; a reference's transform is used only when the element has no
  // text info.
  const StransInfo* st = t ? t->strans : r ? r->strans : nullptr;
  return in(e->Coords()) && (!e->Ext() || e->ExtInline()) && in(st) && (!st || in(st->flagBytes)) &&
         (!t || in(t->presentation));
}

inline void DumpElement(std::ostream& o, const CGDSElement* e, const CGDSStructure* s) {
  // owner prints 1 only when the element points back to the structure being dumped.
  o << "  e kind=" << int(e->kind) << " l=" << e->layer << " d=" << e->datatype << " f=" << int(e->flags)
    << " h=" << e->header << " box=" << e->xmin << "," << e->ymin << "," << e->xmax << "," << e->ymax
    << " owner=" << (e->owner == s) << " one=" << InOneChunk(e);
  // The bitmap is printed as its distance from the start of the coordinates, so two reads match
  // even when their blocks lie at different addresses; -1 means no bitmap.
  o << " bm=" << (e->Bitmap() ? e->Bitmap() - e->Coords() : -1) << " xy=";
  if (e->Coords()) {
    size_t n = e->CoordBytes();
    // Each coordinate byte prints in hex followed by a dot, so bytes 0x0A, 0xFF give "a.ff.";
    // std::dec is restored so the numbers after it print in decimal.
    for (size_t i = 0; i < n; ++i) o << std::hex << int(e->Coords()[i]) << std::dec << ".";
  }
  if (const PathInfo* p = e->GetPathInfo())
    o << " path=" << p->width << "," << p->pathType << "," << int(p->relative) << "," << e->GetBgnExtn() << ","
      << e->GetEndExtn();
  if (const TextInfo* t = e->GetTextInfo()) {
    o << " text=" << t->textType << "," << t->font << "," << t->vJustify << "," << t->hJustify << ",'"
      << (t->string ? t->string : "(null)") << "'";
    // Presentation prints as one big-endian 16-bit number from its first two bytes.
    if (t->presentation) o << " pres=" << int(t->presentation[0]) * 256 + t->presentation[1];
    DumpStrans(o, t->strans);
  }
  if (const RefInfo* r = e->GetRefInfo()) {
    o << " ref=" << r->nameIndex << "," << r->cols << "," << r->rows;
    DumpStrans(o, r->strans);
  }
  o << "\n";
}

// Everything a read leaves in a library, as text.
inline std::string DumpLibrary(const CGDSLib& lib) {
  std::ostringstream o;
  // With 17 significant digits, doubles such as the units that differ only in their last bit print
  // as different text.
  o.precision(17);
  o << "lib '" << (lib.GetLibName() ? lib.GetLibName() : "(none)") << "' " << lib.GetModDate() << " "
    << lib.GetAccDate() << " units=" << lib.userUnits << "," << lib.meterUnits << " steps=" << lib.minStepX << ","
    << lib.minStepY << "\n";
  for (int i = 0; i < lib.GetNumSNames(); ++i) o << "name " << i << " '" << lib.GetSName(i) << "'\n";
  for (const CGDSStructure* s : lib.GetStructures()) {
    o << "str '" << (s->GetName() ? s->GetName() : "(null)") << "' ni=" << s->nameIndex << " n=" << s->elemCount
      << " f=" << int(s->flags) << " box=" << s->x1 << "," << s->y1 << "," << s->x2 << "," << s->y2
      << " cur=" << (s->curElem != nullptr) << "," << int(s->curFiled) << "\n";
    if (s->stats) {
      o << " stats " << s->stats->srefs << " " << s->stats->arefs << " " << s->stats->points << "\n";
      // Layers whose count entry is null are skipped.
      for (const auto& kv : s->stats->counts)
        if (kv.second)
          o << " count " << kv.first << " " << kv.second->boundaries << " " << kv.second->boxes << " "
            << kv.second->paths << " " << kv.second->texts << "\n";
      for (const auto& kv : s->stats->boxLayers) o << " boxlayer " << kv.first << "\n";
    }
    // Elements are collected in the order they are printed (groups first, then references), so
    // each repetition record can name its base by position.
    std::vector<const CGDSElement*> order;
    if (s->layerGroups)
      for (const LayerGroup* g : *s->layerGroups) {
        o << " group " << (g->entry ? g->entry->layer : -1) << "," << (g->entry ? g->entry->datatype : -1) << "\n";
        for (const CGDSElement* e : g->elems) {
          DumpElement(o, e, s);
          order.push_back(e);
        }
      }
    if (s->refs)
      for (const CGDSElement* e : *s->refs) {
        o << " ref\n";
        DumpElement(o, e, s);
        order.push_back(e);
      }
    if (s->repRecords)
      for (const RepElemRecord* r : *s->repRecords) {
        // A base that was not printed has no position; find then returns end, and the index
        // printed equals the number of elements dumped.
        auto at = std::find(order.begin(), order.end(), r->base);
        o << " rep base=" << (at - order.begin());
        for (const RepOffset& off : r->offsets) o << " " << off.dx << "," << off.dy;
        o << "\n";
      }
  }
  return o.str();
}

}  // namespace librarydump
