// The reader frame: opening and checking the file, the magic, the record loop
// with progress and cancel, the record dispatch and END.
#include "formats/OASReader.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/Host.h"
#include "base/Utils.h"
#include "formats/ReadProgress.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/OsVirtualMemory.h"

namespace {

const char kMagic[] = "%SEMI-OASIS\r\n";

// Progress is looked at after this many bytes of records, not after every
// record: the compressed position of a gzip file costs a system call.
constexpr uint64_t kProgressCheckBytes = 64 * 1024;

// A smaller plain file is read on one thread.
constexpr uint64_t kMinThreadedBytes = 256 * 1024;

// Runs start, which starts a threaded read's threads: false when it fails or
// the system starts no more threads (their stacks do not fit, or too many
// run), and the file is then left to the main run alone.
template <class Start>
bool StartedThreads(Start start) {
  try {
    return start();
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

COASReader::COASReader() = default;

COASReader::~COASReader() {
  // The libraries first: their layer groups point to the layer entries.
  for (CGDSLib* lib : m_libs) {
    if (!lib) continue;
    lib->Clear();
    delete lib;
  }
  if (m_lib && !m_libHandedOver) {
    m_lib->Clear();
    delete m_lib;
  }
  // The layer entries go after them, with m_layers.
}

void COASReader::SetTopStrName(const char* name) {
  if (name) m_topStrName = name;
}

void COASReader::SetSelection(const StrNameSet* selection) {
  if (selection) m_selection = selection;
}

void COASReader::ReadFile(const char* path) { Run(path, false); }

void COASReader::ScanFile(const char* path) { Run(path, true); }

void COASReader::Run(const char* path, bool scanning) {
  if (!path) return;
  m_scanning = scanning;
  m_budget = m_budgetSet ? m_budgetSet : DefaultMemoryBudget();
  m_spent = 0;
  m_elements = 0;
  // The libraries keep adding up their structures' boxes only while they
  // are read.
  struct StopTracking {
    COASReader* r;
    ~StopTracking() {
      for (CGDSLib* lib : r->m_libs)
        if (lib) lib->SetTrackBuild(false);
      if (r->m_lib) r->m_lib->SetTrackBuild(false);
    }
  } stopTracking{this};
  ParseFile(path);
}

uint64_t COASReader::DefaultMemoryBudget() { return DefaultReadMemoryBudget(); }

void COASReader::ThrowOverBudget() const {
  throw COASError::Format("OAS Read Error",
                          "reading stopped: the file expands to more elements than memory allows (%" PRIu64
                          " elements made, %" PRIu64 " MiB allowed for this read)",
                          m_elements, m_budget >> 20);
}

void COASReader::ParseFile(const char* path) {
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(path, ec);
  m_fileSize = ec ? 0 : size;
  if (m_scanning) return ScanOpenedFile(path);
  if (!ec) {
    // A gzip file may need several times its size in memory.
    uint64_t need = m_fileKind == FileType::kFileOASISGzip ? m_fileSize * 4 : m_fileSize;
    if (!AskLoadBigFile(static_cast<int64_t>(need))) throw CGDSError("User canceled reading file.", "GDSError", 0);
  }
  if (m_fileSize < 15)
    throw COASError::Format("OASParser: File Error", "file %s size (%ld bytes) is too small!", path,
                            static_cast<long>(m_fileSize));
  // Workers read the CBLOCKs of a larger file beside the main run. The
  // pipeline goes (its threads joined) before the workers' readers and the
  // ring of a gzip file's inflated data.
  struct Forget {
    COASReadPipeline** p;
    ~Forget() { *p = nullptr; }
  } forget{&m_pipeline};
  if (m_fileKind == FileType::kFileOASIS) {
    COASfstream in;
    if (!in.Open(path)) throw COASError::Format("OASParser: File Error", "Cannot open file %s!", path);
    std::vector<std::unique_ptr<COASReader>> workers;
    std::unique_ptr<COASReadPipeline> pipeline = MakePipeline(workers);
    if (pipeline && !StartedThreads([&] { return pipeline->Open(path); })) pipeline.reset();
    m_pipeline = pipeline.get();
    ParseRecords(in, path);
  } else if (m_fileKind == FileType::kFileOASISGzip) {
    // A gzip file is inflated once, by a thread of its own, into a ring of
    // slices that the main run and the pipeline's scout read.
    std::unique_ptr<CGzipRing> ring;
    std::vector<std::unique_ptr<COASReader>> workers;
    std::unique_ptr<COASReadPipeline> pipeline = MakePipeline(workers);
    if (pipeline) {
      ring = std::make_unique<CGzipRing>(m_gzipSlice ? m_gzipSlice : CGzipRing::kDefaultSliceBytes);
      if (!StartedThreads([&] { return ring->Open(path) && (pipeline->OpenRing(*ring), true); })) {
        pipeline.reset();
        ring.reset();
      }
    }
    if (ring) {
      COASRingStream in(*ring);
      m_pipeline = pipeline.get();
      ParseGzipRecords(in, path);
      return;
    }
    CGZipOAS in;
    if (!in.Open(path)) throw CGDSError::Format("COASReader: File Error", "Could not open file %s\n", path);
    if (!in.IsZipped())
      throw CGDSError::Format("ZAVIzezor: File Error", "COASReader::ParseFile file %s is not zipped!", path);
    ParseGzipRecords(in, path);
  } else {
    throw COASError::Format("COASReader: File Error", "COASReader::ParseFile file %s unknown type!", path);
  }
}

std::unique_ptr<COASReadPipeline> COASReader::MakePipeline(std::vector<std::unique_ptr<COASReader>>& workers) {
  unsigned threads = m_threads ? m_threads : DefaultReadThreads();
  m_workerBlocks = 0;
  if (m_scanning || m_fileSize < (m_threadedFrom ? m_threadedFrom : kMinThreadedBytes)) threads = 1;
  // Under an address-space limit the threads' stacks and heap segments (and
  // a gzip file's inflating thread and ring) must leave the layout its
  // budget: fewer threads, or none, where space is short.
  const uint64_t extra =
      m_fileKind == FileType::kFileOASISGzip
          ? osvm::ThreadStackBytes() +
                uint64_t(m_gzipSlice ? m_gzipSlice : CGzipRing::kDefaultSliceBytes) * CGzipRing::kDefaultSlices
          : 0;
  threads = ReadThreadsWithinAddressSpace(threads, extra);
  if (threads < 2) return nullptr;
  for (unsigned w = 1; w < threads; ++w) workers.push_back(MakeWorker());
  auto pipeline = std::make_unique<COASReadPipeline>(
      threads - 1, [&workers](unsigned w, OASChunk& chunk) { workers[w]->PrepareChunk(chunk); });
  pipeline->SetWaitForWorkers(m_waitForWorkers);
  if (m_readAhead) pipeline->SetReadAheadBytes(m_readAhead);
  return pipeline;
}

// A damaged gzip member may lose the last data before the damage: whatever
// went wrong then is told as the damage.
void COASReader::ParseGzipRecords(COASStream& in, const char* path) {
  try {
    ParseRecords(in, path);
  } catch (const COASError&) {
    if (!in.Failed()) throw;
    in.Source()->ReadToEnd();
  }
  if (!in.Source()->ReadToEnd()) throw COASError::Format("Driver Error", CGZipGDS::kDamagedMessage, path);
}

// The scan opens the file with texts of its own, asks nothing about its size
// and leaves a short file to the read of the magic.
void COASReader::ScanOpenedFile(const char* path) {
  constexpr const char* kScanFileTitle = "COASScanner: File Error";
  if (m_fileKind == FileType::kFileOASIS) {
    COASfstream in;
    if (!in.Open(path)) throw COASError::Format(kScanFileTitle, "Cannot open file %s!", path);
    ParseRecords(in, path);
  } else if (m_fileKind == FileType::kFileOASISGzip) {
    CGZipOAS in;
    if (!in.Open(path)) throw COASError::Format(kScanFileTitle, "Could not open file %s\n", path);
    if (!in.IsZipped()) throw COASError::Format(kScanFileTitle, "COASScanner::ScanFile file %s is not zipped!", path);
    ParseGzipRecords(in, path);
  } else {
    throw COASError::Format("ZAVIzezor: File Error", "OASParser::ScanFile file %s unknown type %d!", path,
                            FileTypeNumber(m_fileKind));
  }
}

void COASReader::ParseRecords(COASStream& in, const char* path) {
  struct StreamGuard {
    COASReader& r;
    ~StreamGuard() { r.m_file = r.m_in = nullptr; }
  } guard{*this};
  m_file = m_in = &in;
  m_cblockDepth = 0;

  std::string title = std::string(m_scanning ? "Scan File " : "Read File ") + GetFileBaseName(path) +
                      (m_scanning ? " (Stage 1)" : " (Stage 4)");
  m_progress = CReadProgress();
  m_progress.Open(title, "Wait until the process terminates or press [Cancel]", m_fileSize);
  m_progress.SetCapAtOne(m_fileKind != FileType::kFileOASISGzip);
  m_running = true;
  m_nextProgressCheck = 0;

  if (in.AtEnd()) throw COASError("Unexpected end of OASIS-file!", "Driver Error", 0);
  unsigned char head[13];
  for (auto& b : head) b = in.ReadByte();
  if (std::memcmp(head, kMagic, 12) != 0) throw COASError("Invalid start of OASIS-file!", "File Read Error", 0);

  while (m_running && !in.AtEnd()) ParseNextRecord();
  if (m_running) {
    // The input ended (or failed) before END: nothing is handed over.
    if (in.Failed()) in.ReadByte();  // throws the read error
    throw COASError("Unexpected end of OASIS-file! The END record is missing.", "Driver Error", 0);
  }
}

void COASReader::UpdateProgress() {
  m_nextProgressCheck = m_file->Position() + kProgressCheckBytes;
  // A read stops here, before an allocation fails somewhere; what it built
  // goes with the reader.
  if (!m_scanning && AddressSpaceRunningLow()) ThrowOverBudget();
  uint64_t position = m_file->ProgressPosition();
  // The scan of a gzip file says so; the read's text is the same for both.
  const char* text = !m_scanning                                  ? "reading %.2f%%"
                     : m_fileKind == FileType::kFileOASISGzip ? "scanning %.2f%% unzipped"
                                                                  : "scanning %.2f%%";
  if (m_progress.Due(position) && !m_progress.Report(position, text))
    throw COASError("Canceled scanning!", m_scanning ? "File Scan Error" : "File Read Error", 0);
}

void COASReader::ParseNextRecord() {
  if (m_in->AtEnd()) throw COASError("Unexpected end of OASIS-file!", "Driver Error", 0);
  m_recType = m_in->ReadByte();
  if (m_file->Position() >= m_nextProgressCheck) UpdateProgress();
  if (m_recType == 2) {
    if (m_cblockDepth > 0) throw COASError("END record inside a CBLOCK", "OAS Read Error", 0);
    ParseEnd();
    Host().SetStatusLine(" ", 0);
    m_running = false;
    return;
  }
  if (!m_chunk) return Dispatch(m_recType);
  // A worker: a record that takes a layer number from the block's start must
  // leave an element that carries the main run's check.
  m_entryUse = 0;
  const size_t items = m_chunk->items.size();
  Dispatch(m_recType);
  if (m_entryUse && m_chunk->items.size() == items) throw UnknownState();
}

void COASReader::Dispatch(unsigned type) {
  switch (type) {
    case 0:  // PAD
    case 29:  // PROPERTY repeating the last one
      return;
    case 1:
      return ParseStart();
    case 3:
    case 4:
      return ParseNameRecord(type);
    case 5:
    case 6:
      if (m_scanning) {  // the scan keeps no text strings
        m_in->ParseAString();
        if (type == 6) m_in->ReadUnsigned();
        return;
      }
      return ParseNameRecord(type);
    case 7:  // PROPNAME
    case 8:
      m_in->ParseNString();
      if (type == 8) m_in->ReadUnsigned();
      return;
    case 9:  // PROPSTRING
    case 10:
      m_in->ParseBString();
      if (type == 10) m_in->ReadUnsigned();
      return;
    case 11:  // LAYERNAME
    case 12:
      m_in->ParseNString();
      ReadInterval();
      ReadInterval();
      return;
    case 13:
      return ParseCell(true);
    case 14:
      return ParseCell(false);
    case 15:
      m_modal.xyMode = 1;
      m_known |= kKnownXyMode;
      return;
    case 16:
      m_modal.xyMode = 2;
      m_known |= kKnownXyMode;
      return;
    case 17:
      return ParsePlacement(false);
    case 18:
      return ParsePlacement(true);
    case 19:
      return ParseText();
    case 20:
      return ParseRectangle();
    case 21:
      return ParsePolygon();
    case 22:
      return ParsePath();
    case 23:
    case 24:
    case 25:
      return ParseTrapezoid(type);
    case 26:
      return ParseCTrapezoid();
    case 27:
      return ParseCircle();
    case 28:
      return ParseProperty();
    case 30:  // XNAME
    case 31:
      m_in->ReadUnsigned();
      m_in->ParseBString();
      if (type == 31) m_in->ReadUnsigned();
      return;
    case 32:  // XELEMENT
      m_in->ReadUnsigned();
      m_in->ParseBString();
      return;
    case 33:
      return ParseXGeometry();
    case 34:
      return ParseCBlock();
    default:
      throw COASError::Format(
          m_scanning ? "COASScanner::isValidRecordType File Error" : "COASReader::isValidRecordType File Error",
          "record type %u is unknown", type);
  }
}

void COASReader::ParseEnd() {
  if (!m_scanning && !m_lib) throw COASError("END record without a START record", "OAS Read Error", 0);
  if (m_tableOffsetFlag == 1) ReadTableOffsets();
  // The padding string and the validation scheme; the signature and anything
  // after it are not examined.
  m_in->ParseBString();
  m_in->ReadUnsigned();
  if (m_scanning) return m_scan.End(m_names, m_doc);
  // References by number left open while reading.
  if (m_lib) m_names.ResolvePending(*m_lib);
  if (m_lib && !m_libHandedOver) {
    m_lib->EndStructure(m_doc);
    m_libs.push_back(m_lib);
    m_libHandedOver = true;
  }
}

void COASReader::GetTopStructures(std::vector<CGDSStructure*>& out) {
  for (CGDSLib* lib : m_libs)
    if (lib) lib->GetRootStructures(out);
}
