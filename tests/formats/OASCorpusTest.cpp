// Every OASIS file of the shared corpus (real files from other tools): files
// another reader read are read with the same structures, shapes, placements
// and unit; files it refused are read or refused with a clear error.
//
// Where the two readers differ by design:
// - Those described at ObserveCorpusLibrary.
// - A record that uses a modal variable still undefined (see
//   kRefusedUndefinedModal).
// - A PROPERTY that reuses the last values and gives a count (see
//   kRefusedPropertyCount).
// - A name that holds a space (see kRefusedSpaceInName).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "OASTestSupport.h"
#include "document/FileKind.h"
#include "support/CorpusExpected.h"

namespace {

// Files the other reader reads although a record uses a modal variable that
// is still undefined (a text layer or type, a repetition to reuse). Such a
// record is refused here with a clear error instead of being given made-up
// values.
const char* const kRefusedUndefinedModal[] = {"oasis/t3.6.oas", "oasis/t3.7.oas", "oasis/t3.8.oas"};
// Files the other reader reads although a PROPERTY that reuses the last value
// list also gives a value count, which the format forbids: refused with
// "Incorrect number of quadrants".
const char* const kRefusedPropertyCount[] = {"oasis/t11.7.oas", "oasis/t11.8.oas", "oasis/t11.9.oas"};
// Files the other reader reads although a name (an n-string, which holds no
// space) holds one: t2.6 names a cell " XYZ". Refused with the n-string's
// message.
const char* const kRefusedSpaceInName[] = {"oasis/t2.6.oas"};

// Whether error is the refusal the file gets on purpose; false also for a
// file that is not refused on purpose (*onPurpose then false).
bool RefusedAsItShouldBe(const std::string& file, const std::string& error, bool* onPurpose) {
  *onPurpose = true;
  for (const char* f : kRefusedUndefinedModal)
    if (file == f) return error.find("is undefined") != std::string::npos || error == "rpt type 0 is not implemented";
  for (const char* f : kRefusedPropertyCount)
    if (file == f) return error == "Incorrect number of quadrants";
  for (const char* f : kRefusedSpaceInName)
    if (file == f) return error == "non-printable character 32(dec) in the n-ASCII string!";
  *onPurpose = false;
  return false;
}

TEST(OASCorpus, EveryOasisFileReadsAsExpected) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  int files = 0;
  for (const CorpusEntry& e : LoadCorpusExpected()) {
    std::string path = CorpusRoot() + "/" + e.file;
    FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileOASIS && kind != FileType::kFileOASISGzip) continue;
    ++files;
    COASReader reader;
    reader.SetFileKind(kind);
    std::string error;
    try {
      reader.ReadFile(path.c_str());
    } catch (const COASError& x) {
      error = x.GetMessage();
    } catch (const CGDSError& x) {
      error = x.GetMessage();
    }
    bool onPurpose = false;
    const bool asItShouldBe = RefusedAsItShouldBe(e.file, error, &onPurpose);
    if (onPurpose) {
      EXPECT_TRUE(asItShouldBe) << e.file << ": " << error;
      continue;
    }
    if (!e.ok) {
      // Read or refused: a refusal says why; a read hands over a library.
      if (error.empty()) {
        EXPECT_EQ(reader.GetLibs().size(), 1u) << e.file;
      }
      continue;
    }
    EXPECT_EQ(error, "") << e.file;
    if (reader.GetLibs().size() != 1) continue;
    const CGDSLib* lib = reader.GetLibs()[0];
    std::set<std::string> named;
    for (const auto& kv : reader.GetCellNames()) named.insert(kv.second);
    CorpusObserved o = ObserveCorpusLibrary(*lib, named);
    EXPECT_EQ(o.counts.structures, e.structures) << e.file;
    EXPECT_EQ(o.counts.shapes, e.shapes) << e.file;
    EXPECT_EQ(o.counts.placements, e.placements) << e.file;
    EXPECT_EQ(o.tops, e.tops) << e.file;
    EXPECT_NEAR(lib->userUnits, e.dbu, e.dbu * 1e-9) << e.file;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
