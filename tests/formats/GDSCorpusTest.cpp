// Reads every GDSII file of the shared corpus (when it is present) and compares
// the totals with what an independent reader makes of it (the deliberate
// differences are described at ObserveCorpusLibrary).
#include <gtest/gtest.h>

#include <string>

#include "document/FileKind.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "layoutdb/ModelLog.h"
#include "support/CorpusExpected.h"
#include "support/RecordingDocument.h"

namespace {

void Quiet(ModelLogLevel, const char*) {}

TEST(GDSCorpus, EveryGdsFileReadsAsExpected) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  ModelLogSink old = SetModelLogSink(&Quiet);
  int checked = 0;
  for (const CorpusEntry& e : LoadCorpusExpected()) {
    std::string path = CorpusRoot() + "/" + e.file;
    FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileGDSII && kind != FileType::kFileGDSIIGzip) continue;
    SCOPED_TRACE(e.file);
    RecordingDocument doc;
    CGDSReader reader;
    reader.SetDocument(&doc);
    reader.SetFileKind(kind);
    try {
      reader.ReadFile(path.c_str());
      CGDSLib* lib = reader.GetLib();
      if (!e.ok) continue;  // read or failed clearly: both fine
      CorpusObserved o = ObserveCorpusLibrary(*lib);
      EXPECT_EQ(o.counts.structures, e.structures);
      EXPECT_EQ(o.counts.shapes, e.shapes);
      EXPECT_EQ(o.counts.placements, e.placements);
      EXPECT_EQ(o.tops, e.tops);
      EXPECT_NEAR(lib->userUnits, e.dbu, e.dbu * 1e-9);
      ++checked;
    } catch (const CGDSError& err) {
      EXPECT_FALSE(e.ok) << err.GetMessage();
      EXPECT_FALSE(err.GetMessage().empty());
    }
  }
  SetModelLogSink(old);
  EXPECT_GT(checked, 0);
}

}  // namespace
