/*
 * Tests GetFileType, which sorts a file into GDSII, OASIS, a gzip form of either, or unknown from
 * its bytes and reports files it cannot read through a message callback. Small helpers build byte
 * vectors and write gzip data through the project's own gzip writer, and Detect records every
 * message the callback receives. The tests show that names and extensions never decide the kind,
 * that broken gzip data gives unknown silently, and that each unreadable path gives exactly one
 * message. They also cover a 4 GiB sparse file and a shared corpus listed in expected.tsv.
 */
#include "document/FileKind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "formats/GZip.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// static_cast keeps the low 8 bits of each int, so the literals here are all given in the range 0
// to 255.
Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<unsigned char>(x));
  return out;
}
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// a is taken by value, so the caller's vector is untouched and the extended copy is returned.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads the whole file in binary; a file that cannot be opened yields an empty vector rather than
// an error.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Gzip-compressed content written through our own gzip writer.
Bytes Gzip(const TempDir& dir, const Bytes& content) {
  std::string tmp = dir.Path("gzip-tmp");
  {
    // The block ends gz's lifetime before ReadAll runs; no explicit close is called, so the read
    // back relies on the writer finishing its output when destroyed.
    zlib::CGZip gz;
    EXPECT_TRUE(gz.Open(tmp.c_str(), zlib::CZipper::ModeWrite));
    // Empty content skips Write, so the zipped-empty case gets a gzip stream that holds no data.
    if (!content.empty()) {
      EXPECT_TRUE(gz.Write(content.data(), content.size()));
    }
  }
  Bytes out = ReadAll(tmp);
  // Removing the file lets the next call reuse the same "gzip-tmp" name in the same directory.
  std::filesystem::remove(tmp);
  return out;
}

const Bytes kGdsHead = B({0x00, 0x06, 0x00, 0x02, 0x00, 0x03});
const Bytes kOasisMagic = Text("%SEMI-OASIS\r\n");

struct Detection {
  FileType kind;
  std::vector<std::string> messages;
};

Detection Detect(const std::string& path) {
  Detection d;
  // The lambda appends every message to d, so tests can check both how many messages arrived and
  // their exact text.
  d.kind = GetFileType(path.c_str(), [&](const std::string& m) { d.messages.push_back(m); });
  return d;
}

struct Case {
  const char* name;  // file name: its extension must not matter
  Bytes content;
  bool gzip;
  FileType want;
};

TEST(FileKind, DetectedByContentAlone) {
  TempDir dir;
  // kGdsHead plus eight more bytes, enough to pass the plain GDSII check, which needs at least 7
  // bytes (see head-only and head-plus-one).
  const Bytes gdsLib = Cat(kGdsHead, B({0x00, 0x1C, 0x01, 0x02, 0, 1, 0, 2}));
  const Bytes oasis = Cat(kOasisMagic, Text("1.0\x01\x02\x03"));
  // Cases whose names say "-named" carry the other format's extension. The thresholds traced:
  // OASIS needs 16 bytes (13 magic + 3 accepted, 13 + 2 rejected), with the 13th byte not compared
  // but the 12th compared. Gzip needs 14 decompressed bytes and compares byte 3, which the plain
  // check ignores.
  const Case cases[] = {
      {"plain.gds", gdsLib, false, FileType::kFileGDSII},
      {"plain-named.oas", gdsLib, false, FileType::kFileGDSII},
      {"head-only.gds", kGdsHead, false, FileType::kFileUnknown},  // 6 bytes are not enough
      {"head-plus-one.gds", Cat(kGdsHead, B({0})), false, FileType::kFileGDSII},
      // Bytes 0, 1 and 3 are not compared; bytes 4-5 must not be 0.
      {"lenient.gds", B({0xFF, 0xEE, 0x00, 0x77, 0x00, 0x01, 0xAB}), false, FileType::kFileGDSII},
      {"no-version.gds", B({0x00, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00}), false, FileType::kFileUnknown},
      {"not-header.gds", B({0x00, 0x06, 0x01, 0x02, 0x00, 0x03, 0x00}), false, FileType::kFileUnknown},
      {"plain.oas", oasis, false, FileType::kFileOASIS},
      {"plain-named.gds", oasis, false, FileType::kFileOASIS},
      {"any-13th.oas", Cat(Text("%SEMI-OASIS\rX"), Text("123")), false, FileType::kFileOASIS},
      {"fifteen.oas", Cat(Text("%SEMI-OASIS\r\n"), Text("12")), false, FileType::kFileUnknown},
      {"oasis-typo.oas", Text("%SEMI-OASIS\n\n1.0\x01\x02\x03"), false, FileType::kFileUnknown},
      {"one-byte.gds", B({0x1F}), false, FileType::kFileUnknown},
      {"text.txt", Text("just some words in a text file\n"), false, FileType::kFileUnknown},
      {"zipped.gds.gz", gdsLib, true, FileType::kFileGDSIIGzip},
      {"zipped-named.oas", gdsLib, true, FileType::kFileGDSIIGzip},
      {"zipped.oas.gz", oasis, true, FileType::kFileOASISGzip},
      {"zipped-named.gds", oasis, true, FileType::kFileOASISGzip},
      // The gzip test wants the exact HEADER record.
      {"zipped-lenient.gds", B({0x00, 0x06, 0x00, 0x03, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}), true, FileType::kFileUnknown},
      // Fewer than 14 decompressed bytes, even with a valid head.
      {"zipped-short-gds.gz", B({0x00, 0x06, 0x00, 0x02, 0, 3, 0, 0, 0, 0, 0, 0, 0}), true, FileType::kFileUnknown},
      {"zipped-short-oas.gz", kOasisMagic, true, FileType::kFileUnknown},
      {"zipped-exact.gz", B({0x00, 0x06, 0x00, 0x02, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}), true, FileType::kFileGDSIIGzip},
      {"zipped-text.gz", Text("a compressed text file, nothing more\n"), true, FileType::kFileUnknown},
      {"zipped-empty.gz", Bytes(), true, FileType::kFileUnknown},
  };
  // Readable files never report a message, whatever kind they turn out to be.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.Write(c.name, c.gzip ? Gzip(dir, c.content) : c.content);
    Detection d = Detect(path);
    EXPECT_EQ(d.kind, c.want);
    EXPECT_TRUE(d.messages.empty());
  }
}

TEST(FileKind, BrokenGzipStreamsGiveZero) {
  TempDir dir;
  // Head plus 4000 filler bytes makes the compressed stream long enough for the 20-byte assertion
  // and the slices below.
  Bytes payload = Cat(kGdsHead, Bytes(4000, 0x5A));
  Bytes zipped = Gzip(dir, payload);
  ASSERT_GT(zipped.size(), 20u);
  struct Broken {
    const char* name;
    Bytes bytes;
  };
  Bytes corrupt = zipped;
  // The first 10 bytes (gzip header) and last 8 (trailer) are kept, and the body is overwritten;
  // for example, byte 10 becomes 0xFF - 10 = 0xF5. The file still starts like gzip, but inflating
  // it fails.
  for (size_t i = 10; i < corrupt.size() - 8; ++i) corrupt[i] = static_cast<unsigned char>(0xFF - i);
  // Truncated or corrupt streams are not read failures: each gives unknown with no message.
  const Broken broken[] = {
      {"header-only.gz", Bytes(zipped.begin(), zipped.begin() + 10)},
      {"magic-only.gz", B({0x1F, 0x8B})},
      {"cut.gz", Bytes(zipped.begin(), zipped.begin() + 14)},
      {"corrupt.gz", corrupt},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    Detection d = Detect(dir.Write(b.name, b.bytes));
    EXPECT_EQ(d.kind, FileType::kFileUnknown);
    EXPECT_TRUE(d.messages.empty());
  }
}

TEST(FileKind, FilesThatCannotBeReadGiveOneMessage) {
  TempDir dir;
  // missing is never created; folder and fifo exist but are not regular files.
  std::string missing = dir.Path("missing.gds");
  std::string empty = dir.Write("empty.gds", {});
  std::string folder = dir.Path("folder.gds");
  std::filesystem::create_directory(folder);
  std::string fifo = dir.Path("fifo.gds");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading would wait for a writer

  struct Expect {
    std::string path;
    std::string message;
  };
  // The message text is the prefix and the path with no space between them. "Empty file:" appears
  // only for the existing zero-length regular file, while /dev/null and a path below a regular
  // file count as failures to open.
  const Expect expects[] = {
      {missing, "Failed to open file:" + missing},
      {empty, "Empty file:" + empty},
      {folder, "Failed to open file:" + folder},
      {fifo, "Failed to open file:" + fifo},
      {"/dev/null", "Failed to open file:/dev/null"},
      {empty + "/below", "Failed to open file:" + empty + "/below"},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.path);
    Detection d = Detect(e.path);
    EXPECT_EQ(d.kind, FileType::kFileUnknown);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], e.message);
  }

  // No path: no message; no sink: no message and no crash.
  Detection none;
  // A null path gives unknown without calling the callback.
  none.kind = GetFileType(nullptr, [&](const std::string& m) { none.messages.push_back(m); });
  EXPECT_EQ(none.kind, FileType::kFileUnknown);
  EXPECT_TRUE(none.messages.empty());
  // A null callback is allowed: the missing file still gives unknown.
  EXPECT_EQ(GetFileType(missing.c_str(), nullptr), FileType::kFileUnknown);
}

TEST(FileKind, UnreadableFileGivesOneMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  // The content would be GDSII if it could be read, so unknown here comes only from the
  // permissions.
  std::string path = dir.Write("locked.gds", Cat(kGdsHead, B({0})));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  Detection d = Detect(path);
  EXPECT_EQ(d.kind, FileType::kFileUnknown);
  ASSERT_EQ(d.messages.size(), 1u);
  EXPECT_EQ(d.messages[0], "Failed to open file:" + path);
}

TEST(FileKind, LengthIsTakenInFull) {
  // A file of exactly 4 GiB (sparse) is not empty: its length does not wrap.
  TempDir dir;
  std::string path = dir.Write("huge.gds", Cat(kGdsHead, B({0x00, 0x1C})));
  std::error_code ec;
  // 1 << 32 is 4294967296, whose low 32 bits are 0. A length cut to 32 bits would read as empty
  // and give "Empty file:" instead of GDSII.
  std::filesystem::resize_file(path, uint64_t(1) << 32, ec);
  // Filesystems without sparse files cannot hold this cheaply, so the test is skipped there.
  if (ec) GTEST_SKIP() << "no sparse files here: " << ec.message();
  Detection d = Detect(path);
  EXPECT_EQ(d.kind, FileType::kFileGDSII);
  EXPECT_TRUE(d.messages.empty());
}

// Every file of the shared corpus is recognised as the kind its first bytes
// say (its names say nothing reliable).
TEST(FileKind, CorpusFilesAreRecognised) {
  std::string root = QUARNEL_CORPUS;
  std::ifstream list(root + "/expected.tsv");
  if (!list) GTEST_SKIP() << "no corpus";
  std::string line;
  // The first row holds column titles and is skipped.
  std::getline(list, line);  // column titles
  int seen = 0;
  while (std::getline(list, line)) {
    // Only the first tab-separated column, the file name, is used; rows with no name are skipped.
    std::string file = line.substr(0, line.find('\t'));
    if (file.empty()) continue;
    std::string path = root + "/" + file;
    SCOPED_TRACE(file);
    Bytes head = ReadAll(path);
    // Keeps at most four bytes; a shorter file matches no pattern and keeps want as unknown.
    head.resize(std::min<size_t>(head.size(), 4));
    FileType want = FileType::kFileUnknown;
    // A gzip file is of either gzip kind, by its compressed content.
    const bool zipped = head.size() == 4 && head[0] == 0x1F && head[1] == 0x8B;
    // For gzip files want stays unused, since the list gives no way to tell which compressed
    // format they hold.
    if (head == B({0x00, 0x06, 0x00, 0x02})) {
      want = FileType::kFileGDSII;
    } else if (head == Text("%SEM")) {
      want = FileType::kFileOASIS;
    }
    Detection d = Detect(path);
    if (zipped) {
      // FileTypeNumber is streamed only to show the kind found when the check fails.
      EXPECT_TRUE(IsGzipKind(d.kind)) << FileTypeNumber(d.kind);
    } else {
      EXPECT_EQ(d.kind, want);
    }
    EXPECT_TRUE(d.messages.empty());
    ++seen;
  }
  // Fails if the list had no data rows, so an empty corpus list cannot pass silently.
  EXPECT_GT(seen, 0);
}

}  // namespace
