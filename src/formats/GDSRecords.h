// GDSII records: their numbers, the kind of value their payload holds and the
// rule its size must follow. The reader and the scanner share this table
// through their record loop; it knows record types 0 to 69, and a record of
// another type is one the loop passes over.
#pragma once
#include <cstdint>

enum GdsRecordType : uint8_t {
  kGdsHeader = 0, kGdsBgnLib = 1, kGdsLibName = 2, kGdsUnits = 3, kGdsEndLib = 4, kGdsBgnStr = 5,
  kGdsStrName = 6, kGdsEndStr = 7, kGdsBoundary = 8, kGdsPath = 9, kGdsSRef = 10, kGdsARef = 11,
  kGdsText = 12, kGdsLayer = 13, kGdsDataType = 14, kGdsWidth = 15, kGdsXY = 16, kGdsEndEl = 17,
  kGdsSName = 18, kGdsColRow = 19, kGdsTextNode = 20, kGdsNode = 21, kGdsTextType = 22,
  kGdsPresentation = 23, kGdsSpacing = 24, kGdsString = 25, kGdsStrans = 26, kGdsMag = 27, kGdsAngle = 28,
  kGdsUInteger = 29, kGdsUString = 30, kGdsRefLibs = 31, kGdsFonts = 32, kGdsPathType = 33,
  kGdsGenerations = 34, kGdsAttrTable = 35, kGdsStypTable = 36, kGdsStrType = 37, kGdsElFlags = 38,
  kGdsElKey = 39, kGdsLinkType = 40, kGdsLinkKeys = 41, kGdsNodeType = 42, kGdsPropAttr = 43,
  kGdsPropValue = 44, kGdsBox = 45, kGdsBoxType = 46, kGdsPlex = 47, kGdsBgnExtn = 48, kGdsEndExtn = 49,
  kGdsTapeNum = 50, kGdsTapeCode = 51, kGdsStrClass = 52, kGdsReserved = 53, kGdsFormat = 54, kGdsMask = 55,
  kGdsEndMasks = 56, kGdsLibDirSize = 57, kGdsSrfName = 58, kGdsLibSecur = 59,
  kGdsLastRecordType = 69,
};

// The data type byte of a record header.
enum GdsDataType : uint8_t {
  kGdsNoData = 0, kGdsBitArray = 1, kGdsInt16 = 2, kGdsInt32 = 3, kGdsReal4 = 4, kGdsReal8 = 5, kGdsAscii = 6,
};

// What the size of a payload must be.
enum class GdsSizeRule : uint8_t {
  kFree,    // anything
  kValues,  // exactly `count` values (a partial value at the end is ignored)
  kBytes,   // exactly `count` bytes
  kPairs,   // an even number of values (coordinate pairs)
};

struct GdsRecordInfo {
  const char* name;    // "LAYER"
  GdsDataType kind;    // what the payload holds
  GdsSizeRule rule;
  uint8_t count;       // values or bytes, by the rule
  const char* message; // the error (title "GDSError") of a payload breaking the rule
};

// The table by record number, types 0 to kGdsLastRecordType.
extern const GdsRecordInfo kGdsRecordTable[kGdsLastRecordType + 1];

// The entry of a record type; null for a type the table does not know.
inline const GdsRecordInfo* FindGdsRecord(uint8_t type) {
  return type <= kGdsLastRecordType ? &kGdsRecordTable[type] : nullptr;
}

// Bytes of one value of a data type; 0 for no data and unknown data types.
inline unsigned GdsValueSize(uint8_t dataType) {
  static constexpr uint8_t kSizes[8] = {0, 2, 2, 4, 4, 8, 1, 0};
  return dataType < 8 ? kSizes[dataType] : 0;
}

// The data type to decode a payload with: the header's own byte when it holds
// the same family of value as the record (integers or reals), else the kind
// the record has by the table.
inline GdsDataType GdsDecodeKind(uint8_t headerDataType, GdsDataType recordKind) {
  // Families by data type: 1 integers (bit array, int16, int32), 2 reals.
  constexpr unsigned kIntegers = (1u << kGdsBitArray) | (1u << kGdsInt16) | (1u << kGdsInt32);
  constexpr unsigned kReals = (1u << kGdsReal4) | (1u << kGdsReal8);
  if (headerDataType < 8) {
    const unsigned h = 1u << headerDataType, r = 1u << recordKind;
    if (((h & kIntegers) && (r & kIntegers)) || ((h & kReals) && (r & kReals)))
      return static_cast<GdsDataType>(headerDataType);
  }
  return recordKind;
}
