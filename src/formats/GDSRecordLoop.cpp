/*
 * Drives a GDSII run one record at a time. RunFile or RunSource opens or takes the input, and
 * RunRecords resets the per-run state and calls NextRecord until ENDLIB. NextRecord reads each
 * 4-byte header, reports progress, applies PassRecordRules and hands the record to the subclass's
 * ParseRecord. PassRecordRules and NextRecord's ENDLIB check share the structural state: a pending
 * STRNAME, an open element, an open AREF or NODE. Payloads are read only on demand and in place
 * when the source already buffers them, and any payload left unread is skipped so the next header
 * lines up.
 */
#include "formats/GDSRecordLoop.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Utils.h"
#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/ModelLog.h"

namespace {

constexpr const char* kGdsError = "GDSError";
constexpr const char* kDriverError = "Driver Error";

// Closes a C file on every way out.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

// Zero also covers a failed stat and anything that is not a regular file, such as a directory.
uint64_t CGDSRecordLoop::FileSizeOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Plain input is owned by the unique_ptr so fclose runs even when RunRecords throws; gzip input is
// opened, checked to be really compressed, and run through RunSource so its trailing data is
// verified.
void CGDSRecordLoop::RunFile(const char* path, bool zipped, uint64_t fileSize, const RunTexts& t) {
  m_zipped = zipped;
  if (!zipped) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path, "rb"));
    if (!f) throw CGDSError::Format(t.openPlainTitle, t.openPlainMessage, path);
    CGDSfile src(f.get());
    RunRecords(path, src, fileSize, t);
    return;
  }
  CGZipGDS src;  // closes a file still open when it goes
  if (!src.Open(path, zlib::CZipper::ModeRead))
    throw CGDSError::Format(t.openZippedTitle, "Could not open file %s\n", path);
  if (!src.IsZipped()) throw CGDSError::Format(t.openZippedTitle, t.notZippedMessage, path);
  RunSource(path, src, fileSize, t, true);
  src.Close();
}

void CGDSRecordLoop::RunSource(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& t,
                               bool zipped) {
  m_zipped = zipped;
  if (!zipped) {
    RunRecords(path, src, fileSize, t);
    return;
  }
  // A damaged member may lose the last data before the damage: whatever
  // went wrong then is told as the damage.
  try {
    RunRecords(path, src, fileSize, t);
  } catch (const CGDSError&) {
    // A parse error is swallowed only when the source itself failed; ReadToEnd then reports the
    // damage instead.
    if (!src.Failed()) throw;
  }
  if (!src.ReadToEnd()) throw CGDSError::Format(kDriverError, CGZipGDS::kDamagedMessage, path);
}

void CGDSRecordLoop::RunRecords(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& t) {
  char title[1024];
  std::snprintf(title, sizeof title, t.progressTitle, GetFileBaseName(path));
  m_progress.Open(title, "Wait until the process terminates or press [Cancel]", fileSize);
  if (t.showProgress) Host().ShowProgress(true);
  m_progress.SetCapAtOne(!m_zipped);
  // m_src is set for this run only; the Forget guard below clears it on return or throw, so no
  // later call reads a source that is gone.
  m_src = &src;
  // Every structural flag is reset, so a run never inherits an open element or pending structure
  // from an earlier one.
  m_awaitingName = false;
  m_inNode = false;
  m_inARef = false;
  m_elementOpen = false;
  m_unknownRecords = 0;
  struct Forget {
    CGDSByteSource** p;
    ~Forget() { *p = nullptr; }
  } forget{&m_src};
  while (NextRecord(t)) {
  }
  if (m_unknownRecords)
    ModelLog(ModelLogLevel::Message,
             "Skipped %llu record(s) of unknown type in file %s (the first of type %u at byte %llu).",
             static_cast<unsigned long long>(m_unknownRecords), path, unsigned(m_firstUnknownType),
             static_cast<unsigned long long>(m_firstUnknownAt));
}

// Reads and handles one record; false after ENDLIB. A file that ends before
// ENDLIB, in a record header or in a payload, is an error: what was built from
// it would be incomplete.
bool CGDSRecordLoop::NextRecord(const RunTexts& t) {
  unsigned char header[4];
  if (m_src->Read(header, 4) != 4) ThrowCutShort(false);
  const uint64_t offset = m_src->Position() - 4;
  m_recordOffset = offset;
  // The length is big-endian and counts the 4 header bytes: 00 1C 05 02 is record type 5 (BGNSTR
  // in the table) with length 28 and a 24-byte payload.
  unsigned length = (unsigned(header[0]) << 8) | header[1];
  m_recordType = header[2];
  m_dataType = header[3];
  if (length < 4)
    throw CGDSError::Format(kGdsError, "Invalid record length %u (record type %u) at byte %llu!", length,
                            m_recordType, static_cast<unsigned long long>(offset));
  m_payloadLen = static_cast<uint16_t>(length - 4);

  // Plain input counts whole records, skipped payloads included; gzip input asks the source for
  // its position, which counts compressed bytes.
  uint64_t position = m_zipped ? m_src->ProgressPosition() : (m_bytesConsumed += length);
  if (m_progress.Due(position)) {
    OnProgressStep();
    if (!m_progress.Report(position, m_zipped ? t.statusZipped : t.status))
      throw CGDSError(t.cancelMessage, t.cancelTitle, 0);
  }

  m_payloadRead = false;
  m_info = FindGdsRecord(m_recordType);
  if (m_info) m_kind = GdsDecodeKind(m_dataType, m_info->kind);
  // ENDLIB is checked against the pending name and the open element before OnEndLib, and returning
  // false ends the loop.
  if (m_recordType == kGdsEndLib) {
    if (m_awaitingName) ThrowUnnamed();
    if (m_elementOpen) ThrowNoEndEl(offset);
    OnEndLib();
    SkipPayload();
    Host().SetStatusLine(" ", 0);
    return false;
  }
  if (PassRecordRules(offset)) ParseRecord(m_recordType);
  // Skipping whatever the handler left keeps the next header aligned; a payload cut short throws
  // through ThrowCutShort.
  if (!m_payloadRead) SkipPayload();
  return true;
}

// Meant for after a handler used whole elements through PeekPastRecord; a target at or behind the
// current position moves nothing.
void CGDSRecordLoop::SkipTo(uint64_t fileOffset) {
  if (!m_payloadRead) SkipPayload();
  const uint64_t pos = m_src->Position();
  if (fileOffset <= pos) return;
  const uint64_t n = fileOffset - pos;
  if (m_src->Skip(n) != n) ThrowCutShort(true);
  // The skipped bytes count toward plain-input progress as though read.
  m_bytesConsumed += n;
  m_inARef = false;  // its ENDEL was passed over
  m_elementOpen = false;
}

// Unlike NextRecord it throws nothing for a short or invalid header, checks no record rules, and
// leaves m_bytesConsumed and the progress dialog untouched.
bool CGDSRecordLoop::NextQuietRecord(uint64_t* offset) {
  if (!m_payloadRead) SkipPayload();
  unsigned char header[4];
  if (m_src->Read(header, 4) != 4) return false;
  *offset = m_src->Position() - 4;
  const unsigned length = (unsigned(header[0]) << 8) | header[1];
  if (length < 4) return false;
  m_recordOffset = *offset;
  m_recordType = header[2];
  m_dataType = header[3];
  m_payloadLen = static_cast<uint16_t>(length - 4);
  m_payloadRead = false;
  m_info = FindGdsRecord(m_recordType);
  if (m_info) m_kind = GdsDecodeKind(m_dataType, m_info->kind);
  return true;
}

bool CGDSRecordLoop::PassRecordRules(uint64_t offset) {
  const uint8_t type = m_recordType;
  // Unknown types are counted for the end-of-run notice and never reach ParseRecord.
  if (!m_info) {
    OnUnknownRecord(type, offset);
    return false;
  }
  if (m_inNode) {  // everything of a NODE element up to its ENDEL
    if (type == kGdsEndEl) m_inNode = m_elementOpen = false;
    return false;
  }
  switch (type) {
    case kGdsBgnStr:
      if (m_awaitingName) ThrowUnnamed();
      // BGNSTR's 24-byte size rule is checked here, before the open-element check, so a malformed
      // BGNSTR reports its size first.
      Values();
      if (m_elementOpen) ThrowNoEndEl(offset);
      m_awaitingName = true;
      m_unnamedAt = offset;
      return true;
    case kGdsStrName: {
      // The pending name is cleared even for an empty STRNAME, which becomes the 12-character
      // EMPTYSTRNAME; STRNAME never reaches ParseRecord.
      m_awaitingName = false;
      const char* name = Text();
      size_t length = std::strlen(name);
      if (length == 0) {
        name = "EMPTYSTRNAME";
        length = 12;
      }
      OnStrName(name, length);
      return false;
    }
    case kGdsBoundary:
    case kGdsPath:
    case kGdsSRef:
    case kGdsARef:
    case kGdsText:
    case kGdsBox:
    case kGdsNode:
    case kGdsTextNode:
    case kGdsEndStr:
      if (m_awaitingName) ThrowUnnamed();
      // An element left open would be lost without a word.
      if (m_elementOpen) ThrowNoEndEl(offset);
      m_elementOpen = type != kGdsEndStr;
      m_elementAt = offset;
      m_inARef = type == kGdsARef;
      if (m_inARef) {
        m_arefAt = offset;
        m_arefColRow = false;
        m_arefPoints = 0;
      }
      // NODE goes to OnNode, and everything through its ENDEL is then swallowed by the m_inNode
      // check above.
      if (type != kGdsNode) return true;
      m_inNode = true;
      OnNode();
      return false;
    case kGdsColRow:
      m_arefColRow = true;
      return true;
    case kGdsXY:
      // Each XY overwrites the count, so the last XY before ENDEL is what the AREF check sees; a
      // 24-byte Int32 payload gives 6 values, that is 3 points.
      m_arefPoints = RawValueCount() / 2;
      return true;
    case kGdsEndEl:
      if (m_inARef) CheckArrayReference();
      m_inARef = false;
      m_elementOpen = false;
      return true;
    default:
      return true;
  }
}

void CGDSRecordLoop::OnUnknownRecord(uint8_t type, uint64_t offset) {
  // Only the first unknown record's type and offset are kept; later ones just raise the count.
  if (m_unknownRecords++ == 0) {
    m_firstUnknownType = type;
    m_firstUnknownAt = offset;
  }
}

void CGDSRecordLoop::ColRow(int& cols, int& rows) {
  // Int(0) goes through Payload, which first enforces COLROW's two-value rule, so both indexes
  // exist.
  cols = Int(0);
  rows = Int(1);
  if (cols < 0 || rows < 0 || cols > INT16_MAX || rows > INT16_MAX)
    throw CGDSError::Format(kGdsError, "Array reference with %d column(s) and %d row(s): counts run from 0 to %d!",
                            cols, rows, INT16_MAX);
}

// Same arithmetic as Values but without the size rule, so it never throws: a 4-byte payload
// decoded as Int16 gives 2.
unsigned CGDSRecordLoop::RawValueCount() const {
  const unsigned size = GdsValueSize(m_kind);
  return size ? m_payloadLen / size : 0;
}

void CGDSRecordLoop::CheckArrayReference() const {
  if (!m_arefColRow)
    throw CGDSError::Format(kGdsError, "AREF without a COLROW record at byte %llu!",
                            static_cast<unsigned long long>(m_arefAt));
  if (m_arefPoints < 3)
    throw CGDSError::Format(kGdsError, "AREF with %u point(s) in its XY record at byte %llu: it needs 3!",
                            m_arefPoints, static_cast<unsigned long long>(m_arefAt));
}

void CGDSRecordLoop::ThrowLayerRange(const char* record, int32_t value) {
  throw CGDSError::Format(kGdsError, "%s value %d is outside the range 0 to %d!", record, static_cast<int>(value),
                          static_cast<int>(kMaxLayerNumber));
}

void CGDSRecordLoop::ThrowUnnamed() const {
  throw CGDSError::Format(kGdsError, "Structure without a name (no STRNAME record) at byte %llu!",
                          static_cast<unsigned long long>(m_unnamedAt));
}

void CGDSRecordLoop::ThrowNoEndEl(uint64_t offset) const {
  throw CGDSError::Format(kGdsError,
                          "Element at byte %llu without an ENDEL: a record of type %u follows it at byte %llu!",
                          static_cast<unsigned long long>(m_elementAt), unsigned(m_recordType),
                          static_cast<unsigned long long>(offset));
}

void CGDSRecordLoop::ThrowCutShort(bool inPayload) const {
  // A source failure takes precedence, so an I/O or decompression error is reported as damage
  // rather than as a short file.
  if (m_src->Failed()) throw CGDSError("Read error: the GDSII file is damaged or cut short!", kDriverError, 0);
  if (inPayload)
    throw CGDSError::Format(kDriverError, "Unexpected end of GDSII-file in a record of type %u!", m_recordType);
  throw CGDSError("Unexpected end of GDSII-file!", kDriverError, 0);
}

void CGDSRecordLoop::ReadPayload() {
  m_payloadRead = true;
  // A payload that lies whole in the input's buffer is read where it lies.
  size_t available = 0;
  // Payloads read in place carry no terminator; Text copies them through TerminatePayload first.
  const unsigned char* in = m_src->Peek(&available);
  if (available >= m_payloadLen) {
    m_payload = in;
    m_src->Consume(m_payloadLen);
    return;
  }
  // m_buf only grows, with one spare byte for the terminator: a 300-byte payload needs 301.
  if (m_buf.size() < size_t(m_payloadLen) + 1) m_buf.resize(size_t(m_payloadLen) + 1);
  if (m_src->Read(m_buf.data(), m_payloadLen) != m_payloadLen) ThrowCutShort(true);
  m_buf[m_payloadLen] = 0;
  m_payload = m_buf.data();
}

void CGDSRecordLoop::TerminatePayload() {
  if (m_buf.size() < size_t(m_payloadLen) + 1) m_buf.resize(size_t(m_payloadLen) + 1);
  if (m_payloadLen) std::memcpy(m_buf.data(), m_payload, m_payloadLen);
  m_buf[m_payloadLen] = 0;
  m_payload = m_buf.data();
}

void CGDSRecordLoop::SkipPayload() {
  m_payloadRead = true;
  if (m_payloadLen && m_src->Skip(m_payloadLen) != m_payloadLen) ThrowCutShort(true);
}

unsigned CGDSRecordLoop::Values() {
  const unsigned size = GdsValueSize(m_kind);
  // A kind with no value size, such as no data, counts zero values.
  const unsigned n = size ? m_payloadLen / size : 0;
  if (!m_info) return n;
  bool ok = true;
  switch (m_info->rule) {
    case GdsSizeRule::kFree:
      break;
    case GdsSizeRule::kValues:
      // UNITS as 16 bytes of 8-byte reals gives n=2 and passes; a kBytes rule such as BGNLIB's
      // compares the raw 24 bytes instead.
      ok = n == m_info->count;
      break;
    case GdsSizeRule::kBytes:
      ok = m_payloadLen == m_info->count;
      break;
    case GdsSizeRule::kPairs:
      ok = n % 2 == 0;
      break;
  }
  // The text comes from SizeRuleMessage, which a subclass may override.
  if (!ok) throw CGDSError(SizeRuleMessage(*m_info), kGdsError, 0);
  return n;
}
