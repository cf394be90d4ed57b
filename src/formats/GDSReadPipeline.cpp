#include "formats/GDSReadPipeline.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "formats/GDSRecords.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/PrivateHeap.h"

void ReleasePreparedElement(CGDSElement* e) {
  if (!e) return;
  e->Clear();
  PrivateHeapFree(e);
}

namespace {

// The pipeline's threads and bounds for `workers` workers.
OrderedPartsOptions Bounds(unsigned workers) {
  OrderedPartsOptions o;
  o.producerName = "gds-read";
  o.workerName = "gds-work";
  o.workers = workers;
  // Parts read ahead of the main run: enough to keep every worker busy and
  // to leave the main run parts of its own when the workers fall behind, few
  // enough that the file's bytes add little to what the read builds. The
  // reading thread, waiting for room, is woken once half the parts have
  // gone, and then reads ahead in a burst rather than one part per wake.
  o.maxParts = size_t(workers) + 4;
  o.resumeAt = o.maxParts / 2;
  // The newest part first: the main run reads the oldest ones no worker has
  // started itself, rather than wait for a worker on the part it needs next
  // (fewer processors than threads).
  o.newestFirst = true;
  return o;
}

}  // namespace

CGDSReadPipeline::CGDSReadPipeline(CGDSRawInput& input, unsigned workers, size_t partBytes, Prepare prepare)
    : m_input(input),
      m_partBytes(std::max<size_t>(partBytes, 1)),
      m_parts(Bounds(std::max(workers, 1u)), [this](Cut& at, GdsReadPart& part) { return ReadPart(at, part); },
              std::move(prepare)) {
  m_parts.Start();
}

CGDSReadPipeline::~CGDSReadPipeline() {
  m_parts.Stop();
  m_takePart.reset();
  for (auto& part : m_parts.Parts()) ReleaseUntaken(*part);
}

void CGDSReadPipeline::ReleaseUntaken(GdsReadPart& part) {
  for (size_t i = part.taken; i < part.prepared.size(); ++i) {
    ReleasePreparedElement(part.prepared[i].elem);
    part.prepared[i].elem = nullptr;
  }
  part.taken = part.prepared.size();
}

namespace {

// Parts that find no cut grow up to this many times the part size before
// they are cut anywhere.
constexpr size_t kMaxPartGrowth = 64;

bool StartsElementOrEndsStructure(const unsigned char* h) {
  if (h[0] != 0 || h[1] != 4 || h[3] != 0) return false;
  switch (h[2]) {
    case kGdsBoundary:
    case kGdsPath:
    case kGdsSRef:
    case kGdsARef:
    case kGdsText:
    case kGdsNode:
    case kGdsBox:
    case kGdsEndStr:
      return true;
    default:
      return false;
  }
}

}  // namespace

size_t GdsPartCut(const unsigned char* d, size_t n) {
  // An ENDEL (00 04 11 00) whose next header starts an element or ends the
  // structure. Coordinates can hold these eight bytes too; a part cut there
  // only costs its worker the elements it cannot take (see the class note).
  for (size_t c = n >= 4 ? n - 4 : 0; c >= 4; --c) {
    if (d[c - 2] != kGdsEndEl) continue;
    if (d[c - 4] == 0 && d[c - 3] == 4 && d[c - 1] == 0 && StartsElementOrEndsStructure(d + c)) return c;
  }
  return 0;
}

// The reading thread: parts of the file cut after the last ENDEL of their
// bytes that an element or an ENDSTR follows (found from the part's end, not
// by walking its records). A part without one grows; one that grows too long
// is cut at its end, and the part after it, whose records may not start at
// its first byte, goes to the main run unprepared.
MadePart CGDSReadPipeline::ReadPart(Cut& at, GdsReadPart& part) {
  part.start = at.pos;
  part.walk = at.walk;
  part.taken = 0;
  part.prepared.clear();
  part.names.clear();
  part.data.assign(m_carry.begin(), m_carry.end());
  bool eof = false, failed = false;
  size_t cut = 0;
  for (size_t grown = 0;; ++grown) {
    const size_t have = part.data.size();
    part.data.resize(have + m_partBytes);
    const size_t got = m_input.Read(part.data.data() + have, m_partBytes, &failed);
    part.data.resize(have + got);
    part.consumed = m_input.Consumed();
    if (got < m_partBytes) eof = true;
    const size_t n = part.data.size();
    if (eof) {
      cut = n;
      break;
    }
    cut = GdsPartCut(part.data.data(), n);
    at.walk = cut > 0;
    if (cut > 0) break;
    if (grown + 1 >= kMaxPartGrowth) {
      cut = n;
      break;
    }
  }
  m_carry.assign(part.data.begin() + static_cast<std::ptrdiff_t>(cut), part.data.end());
  part.data.resize(cut);
  at.pos += cut;
  MadePart made;
  made.keep = !part.data.empty();
  made.work = part.walk;
  if (eof) made.then = failed ? AfterPart::kFail : AfterPart::kEnd;
  return made;
}

void CGDSReadPipeline::ReleaseBefore(uint64_t position, std::unique_lock<std::mutex>& lock) {
  m_parts.ReleaseBefore(position, lock, [this](const std::shared_ptr<GdsReadPart>& part) {
    if (m_takePart == part) m_takePart.reset();
    ReleaseUntaken(*part);
  });
}

long CGDSReadPipeline::Fill(unsigned char* buf, size_t cap) {
  const unsigned char* data = nullptr;
  const long n = FillView(&data);
  if (n <= 0) return n;
  const size_t take = std::min(cap, static_cast<size_t>(n));
  std::memcpy(buf, data, take);
  m_fillPos -= static_cast<uint64_t>(n) - take;
  return static_cast<long>(take);
}

long CGDSReadPipeline::FillView(const unsigned char** data) {
  // The main run reads the rest of the part in place: a part goes only once
  // everything before the next fill's position has been read.
  std::unique_lock<std::mutex> lock = m_parts.Lock();
  ReleaseBefore(Position(), lock);  // everything delivered so far has been read
  for (;;) {
    for (const auto& part : m_parts.Parts()) {
      if (m_fillPos < part->start || m_fillPos >= part->End()) continue;
      const uint64_t n = std::min<uint64_t>(part->End() - m_fillPos, LONG_MAX);
      *data = part->data.data() + (m_fillPos - part->start);
      m_fillPos += n;
      m_fillConsumed = part->consumed;
      return static_cast<long>(n);
    }
    if (m_parts.Ended()) return m_parts.Failed() ? -1 : 0;
    const size_t known = m_parts.Parts().size();
    m_parts.Wait(lock, [this, known] { return m_parts.Ended() || m_parts.Parts().size() != known; });
  }
}

size_t CGDSReadPipeline::Pass(size_t n) {
  // Bytes the reading thread has read already are passed over in place
  // rather than copied; the parts they lie in go when the run moves on.
  std::unique_lock<std::mutex> lock = m_parts.Lock();
  const auto& parts = m_parts.Parts();
  if (parts.empty() || m_fillPos < parts.front()->start) return 0;
  const uint64_t end = parts.back()->End();
  if (m_fillPos >= end) return 0;
  const size_t step = static_cast<size_t>(std::min<uint64_t>(n, end - m_fillPos));
  m_fillPos += step;
  for (const auto& part : parts)
    if (m_fillPos <= part->End()) {
      m_fillConsumed = part->consumed;
      break;
    }
  return step;
}

bool CGDSReadPipeline::Take(uint64_t offset, GdsPreparedElement* out, const char** names) {
  // A part its worker finished changes no more: while the offsets stay in
  // the part taken from last, no lock is needed.
  GdsReadPart* part = m_takePart.get();
  if (!part || offset < part->start || offset >= part->End()) {
    m_takePart.reset();
    std::unique_lock<std::mutex> lock = m_parts.Lock();
    ReleaseBefore(offset, lock);
    std::shared_ptr<GdsReadPart> found;
    for (const auto& p : m_parts.Parts()) {
      if (offset < p->start) return false;
      if (offset < p->End()) {
        found = p;
        break;
      }
    }
    if (!found) return false;
    // A part no worker has started the main run prepares itself, as a worker
    // would, rather than wait or read it record by record.
    m_parts.PrepareOrWait(found, lock);
    m_takePart = found;
    part = found.get();
  }
  std::vector<GdsPreparedElement>& v = part->prepared;
  while (part->taken < v.size() && v[part->taken].start < offset) {
    ReleasePreparedElement(v[part->taken].elem);
    v[part->taken].elem = nullptr;
    ++part->taken;
  }
  if (part->taken >= v.size() || v[part->taken].start != offset) return false;
  *out = v[part->taken];
  v[part->taken].elem = nullptr;
  ++part->taken;
  *names = part->names.data();
  return true;
}
