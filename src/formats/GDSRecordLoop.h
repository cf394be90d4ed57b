// The record loop that the GDSII reader and the GDSII scanner share: opening a
// plain or gzip file, reading record headers in order, progress with cancel and
// resume, and access to the payload of the current record.
//
// Every record is kept in step: a payload its handler leaves unread is skipped,
// whatever its data type. A record shorter than its own header, a payload that
// runs past the end of the input, a file that ends before ENDLIB and an I/O or
// decompression error are CGDSErrors, never a quiet end.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/GDSStream.h"
#include "formats/ReadProgress.h"

// GDSII record types.
enum GdsRecordType : uint8_t {
  kGdsHeader = 0, kGdsBgnLib = 1, kGdsLibName = 2, kGdsUnits = 3, kGdsEndLib = 4, kGdsBgnStr = 5,
  kGdsStrName = 6, kGdsEndStr = 7, kGdsBoundary = 8, kGdsPath = 9, kGdsSRef = 10, kGdsARef = 11,
  kGdsText = 12, kGdsLayer = 13, kGdsDataType = 14, kGdsWidth = 15, kGdsXY = 16, kGdsEndEl = 17,
  kGdsSName = 18, kGdsColRow = 19, kGdsNode = 21, kGdsTextType = 22, kGdsPresentation = 23,
  kGdsString = 25, kGdsStrans = 26, kGdsMag = 27, kGdsAngle = 28, kGdsRefLibs = 31, kGdsFonts = 32,
  kGdsPathType = 33, kGdsGenerations = 34, kGdsAttrTable = 35, kGdsElFlags = 38, kGdsNodeType = 42,
  kGdsPropAttr = 43, kGdsPropValue = 44, kGdsBox = 45, kGdsBoxType = 46, kGdsBgnExtn = 48,
  kGdsEndExtn = 49, kGdsLibDirSize = 57, kGdsLibSecur = 59,
};

class CGDSRecordLoop {
 public:
  virtual ~CGDSRecordLoop() = default;
  CGDSRecordLoop(const CGDSRecordLoop&) = delete;
  CGDSRecordLoop& operator=(const CGDSRecordLoop&) = delete;

 protected:
  // What tells one kind of run from another: the progress title (a printf
  // format taking the file's name), the status texts (taking the percent),
  // the cancel error, and the opening errors (formats taking the path).
  struct RunTexts {
    const char* progressTitle;
    const char* status;
    const char* statusZipped;
    const char* cancelMessage;
    const char* cancelTitle;
    const char* openPlainTitle;  // a plain file that does not open
    const char* openPlainMessage;
    const char* openZippedTitle;  // a gzip file that does not open, or is not compressed
    const char* notZippedMessage;
    bool showProgress;  // show the dialog once it is open
  };

  CGDSRecordLoop() : m_buf(1024) {}

  // Size of a regular file in bytes, 0 when it has none.
  static uint64_t FileSizeOf(const char* path);

  // Opens path as plain or gzip input, runs the records up to ENDLIB and
  // closes the file on every way out.
  void RunFile(const char* path, bool zipped, uint64_t fileSize, const RunTexts& texts);

  // Every record but ENDLIB; a payload the handler leaves is skipped.
  virtual void ParseRecord(uint8_t type) = 0;
  // ENDLIB: the run ends after it.
  virtual void OnEndLib() = 0;
  // Each time the position passes the next progress threshold, before the
  // dialog is asked.
  virtual void OnProgressStep() {}

  // The payload of the current record: read whole into the buffer (zero-
  // terminated) or skipped. Either marks it consumed.
  void ReadPayload();
  void SkipPayload();
  const char* PayloadString();
  int16_t Payload16(unsigned i) const;
  int32_t Payload32(unsigned i) const;
  double PayloadReal(unsigned i) const;
  // The payload must hold count values of size bytes (rounded down), else the
  // message is thrown ("GDSError").
  void CheckCount(unsigned size, unsigned count, const char* message) const;
  bool Zipped() const { return m_zipped; }

  // The records that the reader and the scanner hand to their builder (a
  // library or a scan library) alike: the element starts, LAYER, DATATYPE and
  // TEXTTYPE; nothing is built without a builder. False for other records.
  template <class Builder>
  bool ParseElementRecord(Builder* b, uint8_t type) {
    switch (type) {
      case kGdsBoundary:
        if (b) b->NewBoundary();
        return true;
      case kGdsPath:
        if (b) b->NewPath();
        return true;
      case kGdsSRef:
        if (b) b->NewSRef();
        return true;
      case kGdsARef:
        if (b) b->NewARef();
        return true;
      case kGdsText:
        if (b) b->NewText();
        return true;
      case kGdsBox:
        if (b) b->NewBox();
        return true;
      case kGdsLayer:
        CheckCount(2, 1, "Incorrect number of layers in GDS file!");
        ReadPayload();
        if (b) b->SetLayer(Payload16(0));
        return true;
      case kGdsDataType:
        CheckCount(2, 1, "Incorrect number of datatypes in GDS file!");
        ReadPayload();
        if (b) b->SetDataType(Payload16(0));
        return true;
      case kGdsTextType:
        CheckCount(2, 1, "Incorrect number of texttypes in GDS file!");
        ReadPayload();
        if (b) b->SetTextType(Payload16(0));
        return true;
      default:
        return false;
    }
  }

  std::vector<unsigned char> m_buf;  // payload of the current record, zero-terminated
  uint64_t m_bytesConsumed = 0;      // plain input: whole records so far, for progress
  uint16_t m_payloadLen = 0;
  uint8_t m_recordType = 0;
  uint8_t m_dataType = 0;

 private:
  void RunRecords(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& texts);
  bool NextRecord(const RunTexts& texts);
  [[noreturn]] void ThrowCutShort(bool inPayload) const;

  CGDSByteSource* m_src = nullptr;
  CReadProgress m_progress;
  bool m_payloadRead = false;
  bool m_zipped = false;
};
