// Scans every GDSII file of the shared corpus (when it is present) and checks
// that the first pass sees what the reader builds: the same structures in the
// same order, the same elements by kind and the same layer/datatype pairs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "document/FileKind.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/GDSScanner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/ModelLog.h"
#include "support/CorpusExpected.h"
#include "support/RecordingDocument.h"

namespace {

// Discards every log message while the corpus loop runs; the previous sink is saved and put back
// after the loop.
void Quiet(ModelLogLevel, const char*) {}

TEST(GDSScannerCorpus, ScanAgreesWithTheReader) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  ModelLogSink old = SetModelLogSink(&Quiet);
  int compared = 0;
  for (const CorpusEntry& entry : LoadCorpusExpected()) {
    const std::string& file = entry.file;
    std::string path = CorpusRoot() + "/" + file;
    // Only files that GetFileType classes as plain or gzip GDSII are compared; every other entry
    // is skipped before either pass runs.
    FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileGDSII && kind != FileType::kFileGDSIIGzip) continue;
    SCOPED_TRACE(file);

    RecordingDocument scanDoc;
    CGDSScanner scanner;
    scanner.SetDocument(&scanDoc);
    scanner.SetFileKind(kind);
    std::string scanError;
    try {
      scanner.ScanFile(path.c_str());
    } catch (const CGDSError& e) {
      // A scan failure is stored, not rethrown: it only matters if the reader then succeeds, and
      // its message must not be empty.
      scanError = e.GetMessage();
      EXPECT_FALSE(scanError.empty());
    }
    RecordingDocument readDoc;
    CGDSReader reader;
    reader.SetDocument(&readDoc);
    reader.SetFileKind(kind);
    try {
      reader.ReadFile(path.c_str());
    } catch (const CGDSError&) {
      continue;  // a file the reader refuses may scan or not
    }
    // Both passes have run by here, so a stored scan error means the scanner refused a file the
    // reader accepted.
    ASSERT_EQ(scanError, "") << "the reader read what the scanner refused";

    std::vector<CGDSScanStructure*> scanned;
    scanner.GetTopStructures(scanned);
    const CGDSLib* lib = reader.GetLib();
    std::vector<std::string> readNames, scanNames;
    for (const CGDSStructure* s : lib->GetStructures()) readNames.push_back(s->GetName());
    LayoutCounts want;
    CountLibrary(*lib, &want);
    LayoutCounts got;
    std::set<std::pair<int, int>> scanPairs, readPairs;
    for (const CGDSScanStructure* s : scanned) {
      scanNames.push_back(s->GetName());
      for (const auto& kv : s->GetLayerCounts()) {
        got.boundaries += kv.second.boundaries;
        got.boxes += kv.second.boxes;
        got.paths += kv.second.paths;
        got.texts += kv.second.texts;
        // Entries with layer -1 still add to the element totals but are kept out of the pair
        // comparison.
        if (kv.second.layer != -1) scanPairs.insert({kv.second.layer, kv.second.datatype});
      }
      got.srefs += s->GetSRefCount();
      got.arefs += s->GetARefCount();
    }
    // Sets drop order and duplicates, so only which layer/datatype pairs occur is compared, not
    // how many elements each pair holds.
    for (const auto& kv : reader.GetLayerMap()) readPairs.insert({kv.second->layer, kv.second->datatype});
    EXPECT_EQ(scanNames, readNames);
    EXPECT_EQ(got.boundaries, want.boundaries);
    EXPECT_EQ(got.boxes, want.boxes);
    EXPECT_EQ(got.paths, want.paths);
    EXPECT_EQ(got.texts, want.texts);
    EXPECT_EQ(got.srefs, want.srefs);
    EXPECT_EQ(got.arefs, want.arefs);
    EXPECT_EQ(scanPairs, readPairs);
    EXPECT_DOUBLE_EQ(scanDoc.userUnits, readDoc.userUnits);
    ++compared;
  }
  SetModelLogSink(old);
  // A corpus that holds no readable GDSII file fails here rather than passing with nothing
  // compared.
  EXPECT_GT(compared, 0);
}

}  // namespace
