// OASIS repetitions (types 1 to 11), read into one modal record.
//
// Regular repetitions (1, 2, 3, 8, 9) keep their columns, rows and the two
// step vectors; the others keep their list of offsets, the first one (0, 0).
// Sizes come from the file and are untrusted: counts are 64-bit and bounded,
// steps and offsets are checked so that every position fits 64-bit
// arithmetic, and the offset list grows only with data actually read.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/OASModalValue.h"

class COASStream;

struct OASOffset {
  int64_t dx;
  int64_t dy;
};

struct COASRepetition {
  // Most positions along one axis (placement arrays are not expanded, so a
  // regular one may have this many columns and rows).
  static constexpr uint64_t kMaxPositions = uint64_t(1) << 28;
  // Most elements one repetition of geometry may expand to: a record of a few
  // bytes must not keep the reader busy for minutes.
  static constexpr uint64_t kMaxExpanded = uint64_t(1) << 26;

  int type = 0;  // 1..11 once read
  // Regular types: columns along colStep, rows along rowStep.
  uint64_t cols = 0;
  uint64_t rows = 0;
  OASOffset colStep{0, 0};
  OASOffset rowStep{0, 0};
  // Irregular types: every position, (0, 0) first.
  std::vector<OASOffset> offsets;

  bool IsRegular() const { return type == 1 || type == 2 || type == 3 || type == 8 || type == 9; }
  uint64_t Count() const { return IsRegular() ? cols * rows : offsets.size(); }
  // Offset of position k (0 <= k < Count()); regular types column by column.
  OASOffset At(uint64_t k) const {
    if (!IsRegular()) return offsets[k];
    uint64_t i = k / rows, j = k % rows;
    return {static_cast<int64_t>(i) * colStep.dx + static_cast<int64_t>(j) * rowStep.dx,
            static_cast<int64_t>(i) * colStep.dy + static_cast<int64_t>(j) * rowStep.dy};
  }
};

// Reads one repetition into modal and returns it: type 0 reuses it as it
// stands (an error while it is undefined), any other type replaces it. Throws
// COASError for an unknown type, an undefined reuse and sizes out of range,
// and for a listed type of more than maxListed positions (checked before they
// are read); the modal record is then left undefined.
const COASRepetition& ParseOASRepetition(COASStream& in, COASModalValue<COASRepetition>& modal,
                                         uint64_t maxListed = COASRepetition::kMaxExpanded);
// Reads one repetition through and drops it, as a scan does: type 0 reads
// nothing (also with no repetition before it); only a type above 11 is an
// error. Every value takes at least one byte, so a count read from the file
// cannot run past its end.
void SkipOASRepetition(COASStream& in);
