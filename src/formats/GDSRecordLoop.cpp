#include "formats/GDSRecordLoop.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "app/core/AppUtils.h"
#include "app/core/MainFrameServices.h"
#include "formats/GDSError.h"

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

uint64_t CGDSRecordLoop::FileSizeOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<uint64_t>(st.st_size);
}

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
  // A damaged member may lose the last data before the damage: whatever
  // went wrong then is told as the damage.
  try {
    RunRecords(path, src, fileSize, t);
  } catch (const CGDSError&) {
    if (!src.Failed()) throw;
  }
  if (!src.ReadToEnd()) throw CGDSError::Format(kDriverError, CGZipGDS::kDamagedMessage, path);
  src.Close();
}

void CGDSRecordLoop::RunRecords(const char* path, CGDSByteSource& src, uint64_t fileSize, const RunTexts& t) {
  char title[1024];
  std::snprintf(title, sizeof title, t.progressTitle, GetFileBaseName(path));
  m_progress.Open(title, "Wait until the process terminates or press [Cancel]", fileSize);
  if (t.showProgress && TheMainFrame) TheMainFrame->ShowProgress(true);
  m_progress.SetCapAtOne(!m_zipped);
  m_src = &src;
  struct Forget {
    CGDSByteSource** p;
    ~Forget() { *p = nullptr; }
  } forget{&m_src};
  while (NextRecord(t)) {
  }
}

// Reads and handles one record; false after ENDLIB. A file that ends before
// ENDLIB, in a record header or in a payload, is an error: what was built from
// it would be incomplete.
bool CGDSRecordLoop::NextRecord(const RunTexts& t) {
  unsigned char header[4];
  if (m_src->Read(header, 4) != 4) ThrowCutShort(false);
  unsigned length = (unsigned(header[0]) << 8) | header[1];
  m_recordType = header[2];
  m_dataType = header[3];
  if (length < 4)
    throw CGDSError::Format(kGdsError, "Invalid record length %u (record type %u) at byte %llu!", length,
                            m_recordType, static_cast<unsigned long long>(m_src->Position() - 4));
  m_payloadLen = static_cast<uint16_t>(length - 4);

  uint64_t position = m_zipped ? m_src->ProgressPosition() : (m_bytesConsumed += length);
  if (m_progress.Due(position)) {
    OnProgressStep();
    if (!m_progress.Report(position, m_zipped ? t.statusZipped : t.status))
      throw CGDSError(t.cancelMessage, t.cancelTitle, 0);
  }

  m_payloadRead = false;
  if (m_recordType == kGdsEndLib) {
    OnEndLib();
    SkipPayload();
    if (TheMainFrame) TheMainFrame->SetStatusLine(" ", 0);
    return false;
  }
  ParseRecord(m_recordType);
  if (!m_payloadRead) SkipPayload();
  return true;
}

void CGDSRecordLoop::ThrowCutShort(bool inPayload) const {
  if (m_src->Failed()) throw CGDSError("Read error: the GDSII file is damaged or cut short!", kDriverError, 0);
  if (inPayload)
    throw CGDSError::Format(kDriverError, "Unexpected end of GDSII-file in a record of type %u!", m_recordType);
  throw CGDSError("Unexpected end of GDSII-file!", kDriverError, 0);
}

void CGDSRecordLoop::ReadPayload() {
  m_payloadRead = true;
  if (m_buf.size() < size_t(m_payloadLen) + 1) m_buf.resize(size_t(m_payloadLen) + 1);
  if (m_src->Read(m_buf.data(), m_payloadLen) != m_payloadLen) ThrowCutShort(true);
  m_buf[m_payloadLen] = 0;
}

void CGDSRecordLoop::SkipPayload() {
  m_payloadRead = true;
  if (m_payloadLen && m_src->Skip(m_payloadLen) != m_payloadLen) ThrowCutShort(true);
}

const char* CGDSRecordLoop::PayloadString() {
  ReadPayload();
  return reinterpret_cast<const char*>(m_buf.data());
}

int16_t CGDSRecordLoop::Payload16(unsigned i) const {
  const unsigned char* b = m_buf.data() + 2 * i;
  return static_cast<int16_t>((b[0] << 8) | b[1]);
}

int32_t CGDSRecordLoop::Payload32(unsigned i) const {
  const unsigned char* b = m_buf.data() + 4 * i;
  return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

double CGDSRecordLoop::PayloadReal(unsigned i) const { return GDSRealValue(m_buf.data() + 8 * i); }

void CGDSRecordLoop::CheckCount(unsigned size, unsigned count, const char* message) const {
  if (m_payloadLen / size != count) throw CGDSError(message, kGdsError, 0);
}
