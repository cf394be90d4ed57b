// The record loop that the GDSII reader and the GDSII scanner share: opening a
// plain or gzip file, reading record headers in order, progress with cancel and
// resume, the record rules both follow, and the values of the current record
// decoded by its data type byte.
//
// Every record is kept in step: a payload its handler leaves unread is skipped,
// whatever its data type. A record shorter than its own header, a payload that
// runs past the end of the input, a file that ends before ENDLIB and an I/O or
// decompression error are CGDSErrors, never a quiet end. A payload breaking its
// record's size rule is an error when it is used. Records of a type the table
// does not know are handed to OnUnknownRecord (the reader passes over them,
// with one notice per file); everything of a NODE element up to its ENDEL is
// passed over. An AREF without COLROW, or with fewer than three points, is an
// error at its ENDEL naming the byte of the AREF record. An element start,
// BGNSTR, ENDSTR or ENDLIB before the open element's ENDEL is an error naming
// the byte of the element's start record (else the element would be lost). A structure whose BGNSTR is followed by an
// element or ENDSTR before its STRNAME is an error naming the byte of BGNSTR.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/GDSReal.h"
#include "formats/GDSRecords.h"
#include "formats/GDSStream.h"
#include "formats/ReadProgress.h"
#include "layoutdb/LayoutTypes.h"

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
  // Runs the records of input that the caller opened, up to ENDLIB. Gzip
  // input (zipped: progress counts compressed bytes) is then read to its end
  // and checked; a damaged member is told as the damage.
  void RunSource(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& texts,
                 bool zipped = false);
  // File byte of the current record's header.
  uint64_t RecordOffset() const { return m_recordOffset; }
  // Passes over the rest of the input up to fileOffset (the current record's
  // payload first), the end of whole elements; the records passed over count
  // for progress as read.
  void SkipTo(uint64_t fileOffset);
  // The input's bytes after the current record (its payload passed over), as
  // far as the input holds them already (possibly none): for a handler that
  // reads whole elements where they lie. SkipTo then passes over what it used.
  const unsigned char* PeekPastRecord(size_t* available) {
    if (!m_payloadRead) SkipPayload();
    return m_src->Peek(available);
  }

  // A walk over records without the loop's rules, progress or messages, for
  // parts of a file read beside the main run (workers): each call reads the
  // next header and leaves the payload to the decoders; false at the end of
  // the input or at a header it cannot read.
  void BeginQuietWalk(CGDSByteSource* src) {
    m_src = src;
    m_payloadRead = true;
  }
  bool NextQuietRecord(uint64_t* offset);
  void EndQuietWalk() { m_src = nullptr; }
  // The current record's type is in the record table.
  bool KnownRecord() const { return m_info != nullptr; }
  unsigned RecordLength() const { return unsigned(m_payloadLen) + 4; }

  // Every record but ENDLIB, STRNAME, NODE and those the loop passes over; a
  // payload the handler leaves is skipped.
  virtual void ParseRecord(uint8_t type) = 0;
  // ENDLIB: the run ends after it.
  virtual void OnEndLib() = 0;
  // STRNAME, an empty name given as "EMPTYSTRNAME".
  virtual void OnStrName(const char* name, size_t length) = 0;
  // NODE: connectivity only, nothing a viewer draws. The loop passes over the
  // element up to its ENDEL.
  virtual void OnNode() {}
  // Each time the position passes the next progress threshold, before the
  // dialog is asked.
  virtual void OnProgressStep() {}
  // A record of a type the table does not know (above 69): the reader passes
  // over it (one notice per file names how many); the scanner refuses it.
  virtual void OnUnknownRecord(uint8_t type, uint64_t offset);

  // The current record's values, decoded by its data type byte (by the
  // record's own kind when the byte names another family of value).
  // Values() checks the record's size rule and gives the number of values
  // without reading; the others read the payload on first use.
  unsigned Values();
  int32_t Int(unsigned i) {
    const unsigned char* b = Payload();
    return m_kind == kGdsInt32 ? Load32(b + 4 * i) : static_cast<int16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  }
  double Real(unsigned i) {
    const unsigned char* b = Payload();
    if (m_kind == kGdsReal8) return GDSRealValue(b + 8 * i);
    const unsigned char* r = b + 4 * i;
    const unsigned char wide[8] = {r[0], r[1], r[2], r[3], 0, 0, 0, 0};
    return GDSRealValue(wide);
  }
  // Value i as a layer, datatype or text type: two bytes are unsigned (0 to
  // 65535); four bytes outside that range are an error naming the record.
  int32_t LayerNumber(unsigned i, const char* record) {
    const unsigned char* b = Payload();
    if (m_kind != kGdsInt32) return (b[2 * i] << 8) | b[2 * i + 1];
    const int32_t v = Load32(b + 4 * i);
    if (v < 0 || v > kMaxLayerNumber) ThrowLayerRange(record, v);
    return v;
  }
  // COLROW's column and row counts, each 0 to 32767 (else an error).
  void ColRow(int& cols, int& rows);
  // The payload as a zero-terminated string.
  const char* Text() {
    const unsigned char* b = Payload();
    if (b != m_buf.data()) TerminatePayload();
    return reinterpret_cast<const char*>(m_buf.data());
  }
  // The payload's bytes, read on first use: PayloadSize() of them, valid
  // until the next record is read (in place where the input holds them).
  const unsigned char* Payload() {
    if (!m_payloadRead) {
      Values();
      ReadPayload();
    }
    return m_payload;
  }
  uint16_t PayloadSize() const { return m_payloadLen; }
  bool Zipped() const { return m_zipped; }

  // The records that the reader and the scanner hand to their builder (a
  // library or a scan library) alike: the element starts and the element's
  // LAYER, DATATYPE, TEXTTYPE, BOXTYPE, NODETYPE and PATHTYPE; nothing is built
  // without a builder. False for other records.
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
      case kGdsLayer: {
        int layer = LayerNumber(0, "LAYER");
        if (b) b->SetLayer(layer);
        return true;
      }
      case kGdsDataType:
      case kGdsBoxType:
      case kGdsNodeType: {
        int datatype = LayerNumber(0, "DATATYPE");
        if (b) b->SetDataType(datatype);
        return true;
      }
      case kGdsTextType: {
        int textType = LayerNumber(0, "TEXTTYPE");
        if (b) b->SetTextType(textType);
        return true;
      }
      case kGdsPathType: {
        int pathType = Int(0);
        if (b) b->SetPathType(pathType);
        return true;
      }
      default:
        return false;
    }
  }

  uint8_t m_recordType = 0;

 protected:
  // The error of a payload that breaks its record's size rule; the scanner
  // words a few of them its own way.
  virtual const char* SizeRuleMessage(const GdsRecordInfo& info) const { return info.message; }

 private:
  static int32_t Load32(const unsigned char* b) {
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
  }
  void RunRecords(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& texts);
  bool NextRecord(const RunTexts& texts);
  // The rules every record follows before its handler sees it; false when
  // the loop has dealt with the record itself.
  bool PassRecordRules(uint64_t offset);
  void ReadPayload();
  // Copies a payload read in place into m_buf, zero-terminated.
  void TerminatePayload();
  void SkipPayload();
  [[noreturn]] void ThrowUnnamed() const;
  // An element start, BGNSTR, ENDSTR or ENDLIB (at offset) while the element
  // begun at m_elementAt has had no ENDEL.
  [[noreturn]] void ThrowNoEndEl(uint64_t offset) const;
  [[noreturn]] static void ThrowLayerRange(const char* record, int32_t value);
  [[noreturn]] void ThrowCutShort(bool inPayload) const;
  // The values the current payload holds by its decoded kind, unchecked.
  unsigned RawValueCount() const;
  // An AREF takes its COLROW and three points; checked at its ENDEL.
  void CheckArrayReference() const;

  std::vector<unsigned char> m_buf;  // a payload copied out of the input, zero-terminated
  const unsigned char* m_payload = nullptr;  // the current payload: in the input or in m_buf
  uint64_t m_bytesConsumed = 0;      // plain input: whole records so far, for progress
  uint64_t m_recordOffset = 0;
  CGDSByteSource* m_src = nullptr;
  CReadProgress m_progress;
  const GdsRecordInfo* m_info = nullptr;  // the current record's table entry
  uint64_t m_unnamedAt = 0;               // byte of a BGNSTR still waiting for its STRNAME
  uint64_t m_unknownRecords = 0;          // records of unknown type passed over in this run
  uint64_t m_firstUnknownAt = 0;
  uint64_t m_arefAt = 0;                  // byte of the AREF record of the open array reference
  unsigned m_arefPoints = 0;              // points of its XY record
  uint16_t m_payloadLen = 0;
  uint8_t m_dataType = 0;                 // the header's data type byte
  GdsDataType m_kind = kGdsNoData;        // what the payload is decoded as
  uint8_t m_firstUnknownType = 0;
  bool m_awaitingName = false;            // BGNSTR seen, STRNAME not yet
  bool m_inNode = false;                  // inside a NODE element
  bool m_inARef = false;                  // inside an AREF element
  bool m_elementOpen = false;             // an element begun, its ENDEL not yet met
  uint64_t m_elementAt = 0;               // byte of that element's start record
  bool m_arefColRow = false;              // its COLROW seen
  bool m_payloadRead = false;
  bool m_zipped = false;
};
