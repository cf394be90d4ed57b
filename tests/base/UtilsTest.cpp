/*
 * Checks the base helpers: file size text, path splitting, file existence, signed byte and float
 * comparisons, string lookup, the big-file prompt and the out-of-memory exit. The death tests run
 * ExitOutOfMemory in a child process and match its stderr output and exit status; one installs a
 * host whose messages go to stderr, so the host's part of that exit can be checked too.
 */
#include "base/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/Host.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

// Each unit starts at a power of 1024, so 1048575 is still kB, shown as 1024.0. The largest 32-bit
// value reads as unknown, yet UINT64_MAX still formats, in GB.
TEST(Utils, FormatFileSizeTable) {
  const struct {
    uint64_t size;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},          {1023, "1023 bytes"},    {1024, "1.0 kB"},
      {1048575, "1024.0 kB"},  {1048576, "1.0 MB"},     {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},  {4294967295ull, "Unable to determine"},
      {4294967296ull, "4.0 GB"}, {UINT64_MAX, "17179869184.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.size), c.text) << c.size;
}

TEST(Utils, FileNameFunctions) {
  const struct {
    const char* path;
    const char* base;
  } bases[] = {
      {"C:\\layouts\\chip.gds", "chip.gds"},
      {"C:\\layouts\\", ""},
      {"/home/me/chip.gds", "chip.gds"},  // Linux paths split at '/'
      {"rel/dir\\mixed.oas", "mixed.oas"},
      {"chip.gds", "chip.gds"},
      {"", ""},
  };
  // The base name is whatever follows the last '/' or '\\', so a path ending in a separator yields
  // an empty name.
  for (const auto& c : bases) EXPECT_STREQ(GetFileBaseName(c.path), c.base) << c.path;
  EXPECT_EQ(GetFileBaseName(nullptr), nullptr);

  EXPECT_STREQ(GetFileExtension("chip.gds.gz"), ".gz");
  // The last dot is searched in the whole path, not just the base name.
  EXPECT_STREQ(GetFileExtension("a.b/chip"), ".b/chip");  // the last dot, wherever it is
  EXPECT_EQ(GetFileExtension("chip"), nullptr);
  EXPECT_EQ(GetFileExtension(nullptr), nullptr);

  TempDir dir;
  std::string file = dir.Write("x.gds", {1, 2, 3});
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(FileExists(dir.Path("none").c_str()));
  // Only a regular file counts; a folder, an empty path and null all give false.
  EXPECT_FALSE(FileExists(dir.Root().c_str()));  // a folder is not a file
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(nullptr));
}

TEST(Utils, Comparisons) {
  const unsigned char a[] = {1, 2, 0x80};
  const unsigned char b[] = {1, 2, 0x7F};
  EXPECT_EQ(CompareBytesDesc(a, b, 0), 0);
  EXPECT_EQ(CompareBytesDesc(a, b, 2), 0);
  // Bytes compare as signed, so 0x80 ranks below 0x7F; a length of 2 sees only the equal prefix.
  EXPECT_EQ(CompareBytesDesc(a, b, 3), -1);  // 0x80 is -128 as a signed byte
  EXPECT_EQ(CompareBytesDesc(b, a, 3), 1);

  EXPECT_TRUE(AlmostEqualUlps(1.0f, 1.0f, 0));
  float next = std::nextafter(1.0f, 2.0f);
  // The next float up is one unit in the last place away, so it needs a tolerance of 1.
  EXPECT_FALSE(AlmostEqualUlps(1.0f, next, 0));
  EXPECT_TRUE(AlmostEqualUlps(1.0f, next, 1));
  EXPECT_TRUE(AlmostEqualUlps(next, 1.0f, 1));
  EXPECT_TRUE(AlmostEqualUlps(0.0f, -0.0f, 0));
  // Bit patterns of opposite signs are far apart (no overflow in the difference).
  EXPECT_FALSE(AlmostEqualUlps(-1e30f, 1e30f, 1000));

  std::vector<std::string> names = {"TOP", "CELL_A"};
  EXPECT_TRUE(StringVectorContains(names, "CELL_A"));
  EXPECT_FALSE(StringVectorContains(names, "cell_a"));
  // The lookup is case sensitive, and a null name is never found.
  EXPECT_FALSE(StringVectorContains(names, nullptr));
}

TEST(Utils, AskLoadBigFileNeverAsksForARealSize) {
  ScriptedHost frame;
  frame.askAnswer = false;
  ScopedHost use(&frame);
  // The host would answer no, yet no question is asked and the load goes ahead for any size.
  EXPECT_TRUE(AskLoadBigFile(10LL * 1024 * 1024 * 1024));
  EXPECT_TRUE(AskLoadBigFile(INT64_MAX));
  EXPECT_EQ(frame.Count("AskYesNo"), 0);
}

TEST(UtilsDeathTest, ExitOutOfMemoryTellsAndEndsWithItsStatus) {
  // The threadsafe style runs the child as a fresh run of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(kOutOfMemoryExitStatus, 212);
  EXPECT_EXIT(ExitOutOfMemory(), ::testing::ExitedWithCode(212), "Not enough memory");
  // The download page and the address are those the support dialog shows.
  EXPECT_STREQ(kMakerDownloadPage, "www.orvenco.example/download");
  EXPECT_STREQ(kSupportEmail, "support@orvenco.example");
  EXPECT_EXIT(ExitOutOfMemory(), ::testing::ExitedWithCode(212),
              "website:\n www\\.orvenco\\.example/download \nor contact us at support@orvenco\\.example\\.");
}

TEST(UtilsDeathTest, ExitOutOfMemoryTellsTheHost) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct Frame : ScriptedHost {
          // Prints caption and message to stderr so the death test's pattern can match what the
          // host was given.
          void ShowMessage(const std::string& caption, const std::string& message, bool) override {
            std::fprintf(stderr, "[%s] %s", caption.c_str(), message.c_str());
          }
        } frame;
        InstallHost(&frame);
        ExitOutOfMemory();
      },
      ::testing::ExitedWithCode(212), "\\[Info\\] Canceled reading!");
}

}  // namespace
