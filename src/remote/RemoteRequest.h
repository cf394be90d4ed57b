// The framing of one remote-control request: from the bytes received so far
// on a connection, whether they hold the whole request (and how many bytes
// it takes), need more, or can never make a valid one (a negative or
// oversized length, a bad block signature). Each connection's request is
// assembled apart from the others with it, so no client waits on another's
// bytes; the command runs only once its request is whole.
//
// Framing per command code (everything little-endian):
//   15        the toolkit's message block: 0xfeeddead, a 32-bit length n,
//             n data bytes (the first kRemoteTest2Kept are kept), 0xdeadfeed
//             and 4 more bytes
//   16, 190   one byte n, then n x 1024 (16) or n (190) bytes
//   21, 23, 25, 37, 42    one flag byte
//   20, 39    a counted path: signed 32-bit length n, then n bytes
//   27, 28, 30 to 35, 40  a counted XML document, as the path
//   any other nothing after the code
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum RemoteCommandId : uint8_t {
  kRemoteTest2 = 15,
  kRemoteTest3 = 16,
  kRemoteLoadFileSelect = 20,
  kRemoteSetToolBar = 21,
  kRemoteGetToolBar = 22,
  kRemoteSetStatusBar = 23,
  kRemoteGetStatusBar = 24,
  kRemoteSetMenuBar = 25,
  kRemoteGetMenuBar = 26,
  kRemoteCloseView = 27,
  kRemoteSetPreferences = 28,
  kRemoteGetPreferences = 29,
  kRemoteGetLayers = 30,
  kRemoteSetLayers = 31,
  kRemoteGetStructures = 32,
  kRemoteSetZoomArea = 33,
  kRemoteGetZoomArea = 34,
  kRemoteSetActiveTopStructure = 35,
  kRemoteGetAppFrame = 36,
  kRemoteSetAppFrame = 37,
  kRemoteExit = 38,
  kRemoteLoadFile = 39,
  kRemoteGetHierarchy = 40,
  kRemoteGetXmlDebug = 41,
  kRemoteSetXmlDebug = 42,
  kRemoteTest1 = 190,
};

// The longest counted texts a request may carry, and the longest block of
// the toolkit's framing (command 15).
constexpr int32_t kRemoteMaxPath = 4096;
constexpr int32_t kRemoteMaxXml = 16 * 1024 * 1024;
constexpr uint32_t kRemoteMaxBlock = kRemoteMaxXml;
// Command 15 keeps this many data bytes of its block.
constexpr size_t kRemoteTest2Kept = 10000;

// The fields of a whole request.
struct RemoteRequest {
  uint8_t code = 0;
  // The flag byte of the setters.
  uint8_t flag = 0;
  // A counted text of length 0.
  bool empty = false;
  // A counted text up to its first zero byte; the echoed bytes of 15, 16
  // and 190.
  std::string text;
};

enum class RequestState { kPartial, kWhole, kRefused };

// Examines the n bytes that start with a request's code. kWhole: *size is
// the number of bytes the request takes (the rest belongs to the next) and
// *request holds its fields.
RequestState ExamineRequest(const char* data, size_t n, size_t* size, RemoteRequest* request);

// The counted texts that carry an XML document.
bool CarriesXml(uint8_t code);
