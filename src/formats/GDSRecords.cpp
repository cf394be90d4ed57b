/*
 * Describes each GDSII record number in a table indexed by that number. Each entry holds the
 * record's name, the kind of value it normally carries, a size rule with its count, and the error
 * text for a payload that breaks the rule. FindGdsRecord looks an entry up, and GdsValueSize gives
 * the bytes per value of a kind. GdsDecodeKind decides how to read a payload when the header's
 * data type byte disagrees with the table. The record loop uses all three to count, check and
 * decode values.
 */
#include "formats/GDSRecords.h"

namespace {

using R = GdsSizeRule;

// By record number. Only the records the program reads have a size rule.
const GdsRecordInfo kRecords[kGdsLastRecordType + 1] = {
    {"HEADER", kGdsInt16, R::kFree, 0, nullptr},
    {"BGNLIB", kGdsInt16, R::kBytes, 24, "Incorrect size of BGNLIB record!"},
    {"LIBNAME", kGdsAscii, R::kFree, 0, nullptr},
    {"UNITS", kGdsReal8, R::kValues, 2, "Unexpected number of units while reading GDS file!"},
    {"ENDLIB", kGdsNoData, R::kFree, 0, nullptr},
    {"BGNSTR", kGdsInt16, R::kBytes, 24, "Incorrect size of BGNSTR record!"},
    {"STRNAME", kGdsAscii, R::kFree, 0, nullptr},
    {"ENDSTR", kGdsNoData, R::kFree, 0, nullptr},
    {"BOUNDARY", kGdsNoData, R::kFree, 0, nullptr},
    {"PATH", kGdsNoData, R::kFree, 0, nullptr},
    {"SREF", kGdsNoData, R::kFree, 0, nullptr},
    {"AREF", kGdsNoData, R::kFree, 0, nullptr},
    {"TEXT", kGdsNoData, R::kFree, 0, nullptr},
    {"LAYER", kGdsInt16, R::kValues, 1, "Incorrect number of layers in GDS file!"},
    {"DATATYPE", kGdsInt16, R::kValues, 1, "Incorrect number of datatypes in GDS file!"},
    {"WIDTH", kGdsInt32, R::kValues, 1, "Incorrect number of widths in GDS file!"},
    {"XY", kGdsInt32, R::kPairs, 0, "Uneven number of coord pairs!"},
    {"ENDEL", kGdsNoData, R::kFree, 0, nullptr},
    {"SNAME", kGdsAscii, R::kFree, 0, nullptr},
    {"COLROW", kGdsInt16, R::kValues, 2, "Incorrect number of COLROW!"},
    {"TEXTNODE", kGdsNoData, R::kFree, 0, nullptr},
    {"NODE", kGdsNoData, R::kFree, 0, nullptr},
    {"TEXTTYPE", kGdsInt16, R::kValues, 1, "Incorrect number of texttypes in GDS file!"},
    {"PRESENTATION", kGdsBitArray, R::kFree, 0, nullptr},
    {"SPACING", kGdsInt16, R::kFree, 0, nullptr},
    {"STRING", kGdsAscii, R::kFree, 0, nullptr},
    {"STRANS", kGdsBitArray, R::kFree, 0, nullptr},
    {"MAG", kGdsReal8, R::kValues, 1, "Incorrect number of magnification factor!"},
    {"ANGLE", kGdsReal8, R::kValues, 1, "Incorrect number of Angles!"},
    {"UINTEGER", kGdsInt32, R::kFree, 0, nullptr},
    {"USTRING", kGdsAscii, R::kFree, 0, nullptr},
    {"REFLIBS", kGdsAscii, R::kFree, 0, nullptr},
    {"FONTS", kGdsAscii, R::kFree, 0, nullptr},
    {"PATHTYPE", kGdsInt16, R::kValues, 1, "Incorrect number of pathtypes!"},
    {"GENERATIONS", kGdsInt16, R::kFree, 0, nullptr},
    {"ATTRTABLE", kGdsAscii, R::kFree, 0, nullptr},
    {"STYPTABLE", kGdsAscii, R::kFree, 0, nullptr},
    {"STRTYPE", kGdsInt16, R::kFree, 0, nullptr},
    {"ELFLAGS", kGdsBitArray, R::kFree, 0, nullptr},
    {"ELKEY", kGdsInt32, R::kFree, 0, nullptr},
    {"LINKTYPE", kGdsInt16, R::kFree, 0, nullptr},
    {"LINKKEYS", kGdsInt32, R::kFree, 0, nullptr},
    {"NODETYPE", kGdsInt16, R::kValues, 1, "Incorrect number of nodetypes!"},
    {"PROPATTR", kGdsInt16, R::kFree, 0, nullptr},
    {"PROPVALUE", kGdsAscii, R::kFree, 0, nullptr},
    {"BOX", kGdsNoData, R::kFree, 0, nullptr},
    {"BOXTYPE", kGdsInt16, R::kValues, 1, "Incorrect number of boxtypes!"},
    {"PLEX", kGdsInt32, R::kFree, 0, nullptr},
    {"BGNEXTN", kGdsInt32, R::kValues, 1, "Incorrect number of bgnextns in GDS file!"},
    {"ENDEXTN", kGdsInt32, R::kValues, 1, "Incorrect number of endextns in GDS file!"},
    {"TAPENUM", kGdsInt16, R::kFree, 0, nullptr},
    {"TAPECODE", kGdsInt16, R::kFree, 0, nullptr},
    {"STRCLASS", kGdsBitArray, R::kFree, 0, nullptr},
    {"RESERVED", kGdsInt32, R::kFree, 0, nullptr},
    {"FORMAT", kGdsInt16, R::kFree, 0, nullptr},
    {"MASK", kGdsAscii, R::kFree, 0, nullptr},
    {"ENDMASKS", kGdsNoData, R::kFree, 0, nullptr},
    {"LIBDIRSIZE", kGdsInt16, R::kFree, 0, nullptr},
    {"SRFNAME", kGdsAscii, R::kFree, 0, nullptr},
    {"LIBSECUR", kGdsInt16, R::kFree, 0, nullptr},
    {"BORDER", kGdsNoData, R::kFree, 0, nullptr},
    {"SOFTFENCE", kGdsNoData, R::kFree, 0, nullptr},
    {"HARDFENCE", kGdsNoData, R::kFree, 0, nullptr},
    {"SOFTWIRE", kGdsNoData, R::kFree, 0, nullptr},
    {"HARDWIRE", kGdsNoData, R::kFree, 0, nullptr},
    {"PATHPORT", kGdsNoData, R::kFree, 0, nullptr},
    {"NODEPORT", kGdsNoData, R::kFree, 0, nullptr},
    {"USERCONSTRAINT", kGdsNoData, R::kFree, 0, nullptr},
    {"SPACERERROR", kGdsNoData, R::kFree, 0, nullptr},
    {"CONTACT", kGdsNoData, R::kFree, 0, nullptr},
};

// Bit arrays belong to the integer family, so GdsDecodeKind lets an Int16 or Int32 header byte
// override a bit-array record, and the reverse.
bool IsInteger(uint8_t t) { return t == kGdsBitArray || t == kGdsInt16 || t == kGdsInt32; }
// Real4 and Real8 form the real family; the loop's Real widens a 4-byte real with zero bytes
// before decoding it.
bool IsReal(uint8_t t) { return t == kGdsReal4 || t == kGdsReal8; }

}  // namespace

// Entries are found by position, so the table must keep record-number order with no gaps; any type
// above kGdsLastRecordType gives null, which the loop treats as unknown.
const GdsRecordInfo* FindGdsRecord(uint8_t type) { return type <= kGdsLastRecordType ? &kRecords[type] : nullptr; }

// Bytes per value; zero for no data and for any unrecognised byte, which makes value counts zero
// rather than dividing by zero.
unsigned GdsValueSize(uint8_t dataType) {
  switch (dataType) {
    case kGdsBitArray:
    case kGdsInt16:
      return 2;
    case kGdsInt32:
    case kGdsReal4:
      return 4;
    case kGdsReal8:
      return 8;
    case kGdsAscii:
      return 1;
    default:
      return 0;
  }
}

// The header's byte is taken only within the same family. WIDTH (Int32 in the table) sent with an
// Int16 byte decodes as Int16, while LAYER (Int16) sent with an 8-byte real byte keeps the table's
// Int16.
GdsDataType GdsDecodeKind(uint8_t headerDataType, GdsDataType recordKind) {
  if ((IsInteger(headerDataType) && IsInteger(recordKind)) || (IsReal(headerDataType) && IsReal(recordKind)))
    return static_cast<GdsDataType>(headerDataType);
  return recordKind;
}
