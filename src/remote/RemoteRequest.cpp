/*
 * Decides whether the bytes received so far hold one whole request, need more bytes, or can never
 * form a valid one, choosing the framing from the first byte. A counted text is a signed 32-bit
 * little-endian length followed by that text. An echo is a count byte times a unit size. A block
 * is a length-prefixed body with a signature before and after it. Each helper checks that enough
 * bytes are present before it reads any, and on kWhole it sets *size and fills the request.
 */
#include "remote/RemoteRequest.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the value byte by byte, so the result does not depend on host byte order or alignment;
// bytes 01 00 00 00 give 1.
uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

// The signatures of the toolkit's message block, before and after the data.
constexpr uint32_t kBlockHead = 0xfeeddead;
constexpr uint32_t kBlockTail = 0xdeadfeed;

// A counted text after the code: kWhole with its size and text.
RequestState Counted(const char* data, size_t n, int32_t limit, size_t* size, RemoteRequest* request) {
  if (n < 5) return RequestState::kPartial;
  const int32_t length = static_cast<int32_t>(Le32(data + 1));
  // Refused without waiting for (or reading) anything more.
  if (length < 0 || length > limit) return RequestState::kRefused;
  // A length of 3 needs 8 bytes in all: the code, 4 length bytes and 3 text bytes.
  const size_t whole = 5 + static_cast<size_t>(length);
  if (n < whole) return RequestState::kPartial;
  *size = whole;
  // Recorded on its own because the text is also empty when its first byte is zero.
  request->empty = length == 0;
  // The text ends at its first zero byte.
  const char* text = data + 5;
  // strnlen stops at length, so it never reads past the counted bytes.
  request->text.assign(text, strnlen(text, static_cast<size_t>(length)));
  return RequestState::kWhole;
}

// A count byte, then that many units of bytes, echoed.
RequestState Echo(const char* data, size_t n, size_t unit, size_t* size, RemoteRequest* request) {
  if (n < 2) return RequestState::kPartial;
  // Count byte 3 with unit 1024 asks for 3072 bytes, or 3074 including the code and count.
  const size_t bytes = static_cast<unsigned char>(data[1]) * unit;
  if (n < 2 + bytes) return RequestState::kPartial;
  *size = 2 + bytes;
  request->text.assign(data + 2, bytes);
  return RequestState::kWhole;
}

// The toolkit's message block (command 15).
RequestState Block(const char* data, size_t n, size_t* size, RemoteRequest* request) {
  if (n < 1 + 4) return RequestState::kPartial;
  // Checked as soon as its 4 bytes arrive, so a wrong head is refused without waiting for the
  // rest.
  if (Le32(data + 1) != kBlockHead) return RequestState::kRefused;
  if (n < 1 + 8) return RequestState::kPartial;
  const uint32_t length = Le32(data + 5);
  if (length > kRemoteMaxBlock) return RequestState::kRefused;
  // The code, the head, the length, the data, then 8 trailing bytes whose first 4 are the tail.
  const size_t whole = 1 + 8 + size_t(length) + 8;
  if (n < whole) return RequestState::kPartial;
  if (Le32(data + 9 + length) != kBlockTail) return RequestState::kRefused;
  *size = whole;
  // whole still counts every data byte, so the next request starts after the trailing bytes.
  request->text.assign(data + 9, std::min<size_t>(length, kRemoteTest2Kept));
  return RequestState::kWhole;
}

}  // namespace

bool CarriesXml(uint8_t code) {
  switch (code) {
    case kRemoteCloseView:
    case kRemoteSetPreferences:
    case kRemoteGetLayers:
    case kRemoteSetLayers:
    case kRemoteGetStructures:
    case kRemoteSetZoomArea:
    case kRemoteGetZoomArea:
    case kRemoteSetActiveTopStructure:
    case kRemoteGetHierarchy: return true;
    default: return false;
  }
}

RequestState ExamineRequest(const char* data, size_t n, size_t* size, RemoteRequest* request) {
  if (n == 0) return RequestState::kPartial;
  *request = RemoteRequest();
  request->code = static_cast<uint8_t>(data[0]);
  switch (request->code) {
    case kRemoteTest2: return Block(data, n, size, request);
    case kRemoteTest3: return Echo(data, n, 1024, size, request);
    case kRemoteTest1: return Echo(data, n, 1, size, request);
    case kRemoteSetToolBar:
    case kRemoteSetStatusBar:
    case kRemoteSetMenuBar:
    case kRemoteSetAppFrame:
    case kRemoteSetXmlDebug:
      if (n < 2) return RequestState::kPartial;
      request->flag = static_cast<uint8_t>(data[1]);
      *size = 2;
      return RequestState::kWhole;
    case kRemoteLoadFileSelect:
    case kRemoteLoadFile: return Counted(data, n, kRemoteMaxPath, size, request);
    default:
      if (CarriesXml(request->code)) return Counted(data, n, kRemoteMaxXml, size, request);
      // The getters and unknown codes: nothing after the code.
      *size = 1;
      return RequestState::kWhole;
  }
}
