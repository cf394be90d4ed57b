// The several-thread OASIS read builds the library a single-threaded read
// builds (structures, element order, folded copies, counts, names, errors),
// on every OASIS file of the shared corpus and on fixtures made for the cases
// where the two could part: blocks that take layers, path extensions, the XY
// mode or other modal state from the block before them, names defined after
// their use, cells opened inside a block, selections, the memory budget and
// faults at several places of a file. Gzip files too: one thread inflates
// them into a ring the main run and the scout read; their damaged members
// end the read as on one thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "document/FileKind.h"
#include "formats/OASReader.h"
#include "formats/OASScanner.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/CorpusExpected.h"
#include "support/GzipFile.h"
#include "support/LibraryDump.h"
#include "support/OasisBuilder.h"
#include "support/RecordingDocument.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

namespace {

using Bytes = OasisBuilder::Bytes;

struct ReadResult {
  std::string dump;   // of every library read
  std::string error;  // "" when the read succeeded
  std::string log;
  uint64_t workerBlocks = 0;
};

ReadResult ReadWith(const std::string& path, FileType kind, unsigned threads, const StrNameSet* selection = nullptr,
                    uint64_t budget = 0, uint64_t readAhead = 0, size_t gzipSlice = 0) {
  ReadResult r;
  ModelLogCapture log;
  RecordingDocument doc;
  COASReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(kind);
  reader.SetThreads(threads);
  reader.SetThreadedFromBytes(1);  // every fixture, however small
  reader.SetWaitForWorkers(true);
  if (selection) reader.SetSelection(selection);
  if (budget) reader.SetMemoryBudget(budget);
  reader.SetReadAheadBytes(readAhead);
  reader.SetGzipSliceBytes(gzipSlice);
  try {
    reader.ReadFile(path.c_str());
  } catch (const CLayoutErrorBase& e) {
    r.error = e.GetTitle() + ": " + e.GetMessage();
  }
  for (const CGDSLib* lib : reader.GetLibs()) r.dump += librarydump::DumpLibrary(*lib);
  for (const std::string& line : log.lines()) r.log += line + "\n";
  r.workerBlocks = reader.GetWorkerBlocks();
  return r;
}

// Every threaded read of path must equal the single-threaded one; returns the
// blocks workers read in all of them.
uint64_t ExpectSameRead(const std::string& path, FileType kind, const StrNameSet* selection = nullptr,
                        uint64_t budget = 0) {
  const ReadResult one = ReadWith(path, kind, 1, selection, budget);
  EXPECT_EQ(one.workerBlocks, 0u);
  // Each filed element holds its points and extension in its own chunk.
  EXPECT_EQ(one.dump.find(" one=0"), std::string::npos);
  uint64_t fromWorkers = 0;
  // The third: one block read ahead at a time; the last (gzip): a ring of
  // inflated data that holds a few kilobytes.
  const struct {
    unsigned threads;
    uint64_t readAhead;
    size_t gzipSlice;
  } runs[] = {{2, 0, 0}, {5, 0, 0}, {3, 1, 0}, {3, 0, 1500}};
  for (const auto& run : runs) {
    if (run.gzipSlice && kind != FileType::kFileOASISGzip) continue;
    SCOPED_TRACE("threads " + std::to_string(run.threads) + " read ahead " + std::to_string(run.readAhead) +
                 " gzip slice " + std::to_string(run.gzipSlice));
    const ReadResult many = ReadWith(path, kind, run.threads, selection, budget, run.readAhead, run.gzipSlice);
    EXPECT_EQ(many.error, one.error);
    EXPECT_EQ(many.dump, one.dump);
    EXPECT_EQ(many.log, one.log);
    fromWorkers += many.workerBlocks;
  }
  return fromWorkers;
}

TEST(OASThreadedRead, EveryCorpusFileReadsAsOnOneThread) {
  if (!CorpusPresent()) GTEST_SKIP() << "no corpus at " << CorpusRoot();
  int compared = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusRoot())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const FileType kind = GetFileType(path.c_str(), nullptr);
    if (kind != FileType::kFileOASIS && kind != FileType::kFileOASISGzip) continue;
    SCOPED_TRACE(path);
    ExpectSameRead(path, kind);
    ++compared;
  }
  EXPECT_GT(compared, 20);
}

// Records of the fixtures. Info bytes as the standard lays them out.
void Rect(OasisBuilder& b, int layer, int64_t w, int64_t h, int64_t x, int64_t y) {
  b.U(OasisBuilder::RECTANGLE).Byte(0x7B).U(layer).U(0).U(w).U(h).S(x).S(y);
}
// A rectangle on the modal layer, datatype and size.
void RectAt(OasisBuilder& b, int64_t x, int64_t y) { b.U(OasisBuilder::RECTANGLE).Byte(0x18).S(x).S(y); }
// A rectangle of its own size on the modal layer and datatype.
void SizedRectAt(OasisBuilder& b, int64_t w, int64_t h, int64_t x, int64_t y) {
  b.U(OasisBuilder::RECTANGLE).Byte(0x78).U(w).U(h).S(x).S(y);
}
void Rects(OasisBuilder& b, int n, int layer, int64_t y) {
  for (int i = 0; i < n; ++i) Rect(b, layer, 50 + i % 3, 40, 100 * i, y + 7 * (i % 4));
}
// A path with explicit extensions (start, end) on layer 2.
void PathWithEnds(OasisBuilder& b, int64_t start, int64_t end, int64_t x) {
  b.U(OasisBuilder::PATH).Byte(0xFB).U(2).U(0).U(10).U(15).S(start).S(end);
  b.U(0).U(2).S(100).S(80).S(x).S(0);  // a Manhattan list of two edges
}
// A path on the modal layer with the modal extensions.
void PathModal(OasisBuilder& b, int64_t x) { b.U(OasisBuilder::PATH).Byte(0x78).U(10).U(0).U(2).S(60).S(30).S(x).S(9); }

Bytes Block(const std::function<void(OasisBuilder&)>& fill) {
  OasisBuilder inner;
  fill(inner);
  return inner.bytes();
}

TEST(OASThreadedRead, FixturesReadAsOnOneThread) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool workers;                 // workers can take part
    const char* error = nullptr;  // the read's, when it is refused
  };
  std::vector<Case> cases;
  {  // Blocks that go on from the one before: layers, extensions, names.
    OasisBuilder f;
    f.Magic().Start(1000).Cell("A");
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 40, 1, 0);
      PathWithEnds(b, 5, 7, 0);
      b.U(OasisBuilder::TEXT).Byte(0x5B).Str("VDD").U(5).U(0).S(1).S(2);
      b.U(OasisBuilder::PLACEMENT).Byte(0xB0).Str("B").S(0).S(0);
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      SizedRectAt(b, 20, 20, 0, 500);  // layer and datatype of the block before
      PathModal(b, 900);               // its extensions (5, 7) too
      Rects(b, 30, 3, 600);
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      PathModal(b, 1200);  // layer 3 and the path's (5, 7)
      b.U(OasisBuilder::TEXT).Byte(0x7B).U(0).U(6).U(1).S(10).S(20);           // string by a later number
      b.U(OasisBuilder::PLACEMENT).Byte(0xF0).U(1).S(100).S(100);              // cell by a later number
      b.U(OasisBuilder::PLACEMENT).Byte(0xB8).Str("B").S(0).S(0).U(1).U(1).U(2).U(30).U(40);  // array
      Rect(b, 4, 10, 10, 0, 0);
      b.U(OasisBuilder::RECTANGLE).Byte(0x7F).U(4).U(0).U(10).U(10).S(0).S(50);
      b.U(4).U(2).U(100).U(250).U(70);  // listed spaces: three copies
      for (int i = 1; i < 12; ++i) Rect(b, 4, 10, 10, 100 * i, 0);  // folded into the first
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      for (int i = 12; i < 20; ++i) Rect(b, 4, 10, 10, 100 * i, 0);  // folding goes on across blocks
      RectAt(b, 5, 5);                                                 // size of the block before
      b.U(OasisBuilder::RECTANGLE).Byte(0x1C).S(0).S(900).U(0);       // repetition of the block before
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      // Two elements with copies of their own in one block.
      b.U(OasisBuilder::RECTANGLE).Byte(0x7F).U(4).U(0).U(12).U(8).S(0).S(3000);
      b.U(1).U(1).U(0).U(300).U(500);  // a 3 x 2 lattice
      b.U(OasisBuilder::RECTANGLE).Byte(0x7F).U(6).U(0).U(14).U(6).S(0).S(4000);
      b.U(4).U(1).U(70).U(90);  // listed spaces: two copies
      Rects(b, 10, 6, 0);
      b.U(OasisBuilder::XYRELATIVE);
      Rects(b, 5, 6, 100);
    }));
    f.CBlock(Block([](OasisBuilder& b) { Rects(b, 10, 7, 3); }));  // relative, from the block before
    f.CBlock(Block([](OasisBuilder& b) {
      b.U(OasisBuilder::XYABSOLUTE);
      Rects(b, 10, 7, 3);
      b.Cell("C");  // a cell opened inside a block
      Rects(b, 20, 8, 0);
      b.Cell(2);  // by a number named later
      PathWithEnds(b, 0, 0, 3);
      Rects(b, 5, 8, 0);
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      PathModal(b, 77);  // extensions (0, 0) after the cell opened above
      b.CellName("LATE", 2);  // names inside a block: the main run reads it
      Rects(b, 5, 9, 0);
    }));
    f.Cell("B").CBlock(Block([](OasisBuilder& b) { Rects(b, 25, 1, 0); }));
    f.CBlock(Block([](OasisBuilder& b) { Rects(b, 25, 2, 0); }));
    f.TextString("GND", 0).CellName("NUMBERED", 1).Cell(1);
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 15, 1, 0);
      Rect(b, 1, 3, 2, 0, 0);  // the file's smallest steps, in a block's last stretch
    }));
    f.End();
    cases.push_back({"blocks going on from the block before", f.bytes(), true});
  }
  {  // Folds a worker decides: into its block's boundaries once the library's
     // recent ones are the block's, into one of two alike, into the block
     // before's, and none while a boundary takes its layer from the block before.
    auto distinct = [](OasisBuilder& b, int layer, int n, int64_t y) {
      for (int i = 0; i < n; ++i) Rect(b, layer, 10 + i, 20, 100 * i, y);
    };
    auto lattice = [](OasisBuilder& b, int layer, int64_t y) {
      b.U(OasisBuilder::RECTANGLE).Byte(0x7F).U(layer).U(0).U(7).U(7).S(0).S(y);
      b.U(1).U(1).U(1).U(30).U(30);  // 3 x 3
    };
    OasisBuilder f;
    f.Magic().Start(1000).Cell("F");
    f.CBlock(Block([&](OasisBuilder& b) {
      distinct(b, 1, 12, 0);
      distinct(b, 1, 12, 500);
      lattice(b, 1, 1000);
      lattice(b, 1, 2000);
      Rect(b, 1, 7, 7, 50, 3000);  // like both
      Rect(b, 1, 7, 7, 60, 3100);
    }));
    f.CBlock(Block([&](OasisBuilder& b) {
      distinct(b, 1, 3, 4000);  // no longer kept
      Rect(b, 1, 7, 7, 70, 4100);  // into the block before's
      distinct(b, 2, 12, 0);
      distinct(b, 2, 12, 700);
    }));
    // Two alike, kept by the library in an order of its own: some of these
    // blocks find them in another order than the worker does.
    for (int j = 0; j < 8; ++j)
      f.CBlock(Block([&](OasisBuilder& b) {
        distinct(b, 10 + j, 8 + j, 0);
        lattice(b, 10 + j, 5000);
        lattice(b, 10 + j, 6000);
        Rect(b, 10 + j, 7, 7, 80, 7000);
      }));
    f.CBlock(Block([&](OasisBuilder& b) {
      SizedRectAt(b, 10, 20, 0, 9000);  // on layer 1 of the block before
      distinct(b, 2, 12, 9100);
      distinct(b, 1, 12, 9200);
    }));
    f.CBlock(Block([&](OasisBuilder& b) {
      distinct(b, 3, 12, 0);
      b.Cell("G");
      distinct(b, 3, 12, 100);
      distinct(b, 3, 12, 200);
    }));
    f.End();
    cases.push_back({"folds decided beside the main run", f.bytes(), true});
  }
  {  // A text string set inside a block and used after it, by the main run:
     // given as a string, then by a number named at the end. Workers take
     // the blocks that follow a block the main run read.
    OasisBuilder f;
    f.Magic().Start(1000).Cell("T");
    f.U(OasisBuilder::TEXT).Byte(0x5B).Str("OLD").U(5).U(0).S(0).S(0);
    f.CBlock(Block([](OasisBuilder& b) { Rects(b, 20, 1, 0); }));
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 20, 2, 0);
      b.U(OasisBuilder::TEXT).Byte(0x58).Str("NEW").S(10).S(10);
      Rects(b, 20, 3, 0);
    }));
    f.U(OasisBuilder::TEXT).Byte(0x18).S(20).S(20);  // NEW
    f.CBlock(Block([](OasisBuilder& b) { Rects(b, 20, 4, 0); }));
    f.CBlock(Block([](OasisBuilder& b) {
      b.U(OasisBuilder::TEXT).Byte(0x78).U(3).S(30).S(30);
      Rects(b, 20, 5, 0);
    }));
    f.U(OasisBuilder::TEXT).Byte(0x18).S(40).S(40);  // LATE
    f.TextString("LATE", 3).End();
    cases.push_back({"text strings set inside blocks", f.bytes(), true});
  }
  {  // Blocks larger than the main run's file buffer: it seeks past them.
    OasisBuilder f;
    f.Magic().Start(1000).Cell("A");
    for (int k = 0; k < 3; ++k)
      f.CBlock(Block([k](OasisBuilder& b) {
        uint32_t r = 12345u + static_cast<uint32_t>(k);
        for (int i = 0; i < 40000; ++i) {
          r = r * 1103515245u + 12345u;
          Rect(b, k, 1 + (r >> 20), 1 + ((r >> 8) & 0xFFF), r >> 4, i);
        }
      }));
    f.End();
    cases.push_back({"blocks larger than the file buffer", f.bytes(), true});
  }
  {  // An undefined layer: the first fault in file order stops the read.
    OasisBuilder f;
    f.Magic().Start(1000).Cell("A");
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 30, 1, 0);
      b.Cell("X");  // resets the modal state: no layer
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 4, 2, 0);
      SizedRectAt(b, 5, 5, 0, 0);  // still on layer 2
    }));
    f.CBlock(Block([](OasisBuilder& b) { SizedRectAt(b, 5, 5, 0, 0); }));  // fine: layer 2
    f.Cell("Y").CBlock(Block([](OasisBuilder& b) { Rects(b, 30, 1, 0); }));
    f.CBlock(Block([](OasisBuilder& b) {
      b.Cell("Z");
      Rects(b, 3, 1, 0);
    }));
    f.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 3, 1, 0);
    }));
    f.End();
    cases.push_back({"good blocks only", f.bytes(), true});
    OasisBuilder g;
    g.Magic().Start(1000).Cell("A");
    g.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 30, 1, 0);
      b.Cell("X");
    }));
    g.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 30, 1, 0);
      b.Cell("W");
    }));
    g.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 3, 1, 0);
      b.U(OasisBuilder::CELL_N);  // a cell whose name is an empty n-string
      b.Str("");
    }));
    g.CBlock(Block([](OasisBuilder& b) { SizedRectAt(b, 5, 5, 0, 0); }));  // would be undefined too
    g.End();
    cases.push_back({"empty name before an undefined layer", g.bytes(), false});
    OasisBuilder h;
    h.Magic().Start(1000).Cell("A");
    h.CBlock(Block([](OasisBuilder& b) {
      Rects(b, 30, 1, 0);
      b.Cell("X");
    }));
    h.CBlock(Block([](OasisBuilder& b) {
      SizedRectAt(b, 5, 5, 0, 0);  // no layer since the CELL above
      Rects(b, 30, 1, 0);
    }));
    h.End();
    cases.push_back({"undefined layer at a block's start", h.bytes(), false});
  }
  {  // Faults inside blocks, after blocks the workers read.
    auto withFault = [](const std::function<void(OasisBuilder&)>& fault) {
      OasisBuilder f;
      f.Magic().Start(1000).Cell("A");
      for (int k = 0; k < 4; ++k) f.CBlock(Block([k](OasisBuilder& b) { Rects(b, 20, k, 0); }));
      fault(f);
      for (int k = 0; k < 3; ++k) f.CBlock(Block([k](OasisBuilder& b) { Rects(b, 20, k, 0); }));
      f.End();
      return f.bytes();
    };
    cases.push_back({"corrupt compressed data", withFault([](OasisBuilder& f) {
                       Bytes packed = OasisBuilder::Deflate(Block([](OasisBuilder& b) { Rects(b, 20, 5, 0); }));
                       packed[packed.size() / 2] ^= 0x5A;
                       f.U(OasisBuilder::CBLOCK).U(0).U(20 * 9).U(packed.size()).Raw(packed);
                     }),
                     true});
    cases.push_back({"END inside a block", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         Rects(b, 3, 1, 0);
                         b.U(OasisBuilder::END);
                       }));
                     }),
                     true});
    cases.push_back({"coordinate out of range", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         Rects(b, 3, 1, 0);
                         Rect(b, 1, 10, 10, int64_t(1) << 33, 0);
                       }));
                     }),
                     true});
    cases.push_back({"unknown record type", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         Rects(b, 3, 1, 0);
                         b.U(99);
                       }));
                     }),
                     true});
    cases.push_back({"a cell name with a space", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         Rects(b, 3, 1, 0);
                         b.Cell(" XYZ");
                       }));
                     }),
                     true, "OASParser::ParseNString File Error: non-printable character 32(dec) in the n-ASCII string!"});
    cases.push_back({"a placed name with a space", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         Rects(b, 3, 1, 0);
                         b.U(OasisBuilder::PLACEMENT).Byte(0xB0).Str("A B").S(0).S(0);
                       }));
                     }),
                     true, "OASParser::ParseNString File Error: non-printable character 32(dec) in the n-ASCII string!"});
    cases.push_back({"name record undefined at END", withFault([](OasisBuilder& f) {
                       f.CBlock(Block([](OasisBuilder& b) {
                         b.U(OasisBuilder::PLACEMENT).Byte(0xF0).U(7).S(0).S(0);  // number 7 never named
                       }));
                     }),
                     true});
  }

  TempDir dir;
  uint64_t fromWorkers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("f.oas", c.bytes);
    uint64_t blocks = ExpectSameRead(path, FileType::kFileOASIS);
    if (c.error) {
      EXPECT_EQ(ReadWith(path, FileType::kFileOASIS, 3).error, c.error);
    }
    SCOPED_TRACE("gzip");
    blocks += ExpectSameRead(WriteGzipBytes(dir.Path("f.oas.gz"), c.bytes), FileType::kFileOASISGzip);
    if (c.workers) fromWorkers += blocks;
  }
  // The main run reads a block itself when no worker has started it, so on
  // a busy machine any one file may be read without workers: their taking
  // part is checked over the whole table.
  EXPECT_GT(fromWorkers, 0u);
  {
    SCOPED_TRACE("selection");
    const std::string path = dir.Write("sel.oas", cases[0].bytes);
    for (const StrNameSet& selection : {StrNameSet{"B"}, StrNameSet{"A", "LATE"}, StrNameSet{"C", "NUMBERED"}})
      ExpectSameRead(path, FileType::kFileOASIS, &selection);
  }
  {
    SCOPED_TRACE("memory budget");
    const std::string path = dir.Write("budget.oas", cases[0].bytes);
    for (uint64_t budget : {uint64_t(2000), uint64_t(9000), uint64_t(20000)}) ExpectSameRead(path, FileType::kFileOASIS, nullptr, budget);
  }
}

// Each modal variable that can be undefined, used before it is set: the
// read stops with the record's own error on one thread and with workers,
// where the use stands in the file, in a block right after the CELL (the
// worker knows the state is fresh) and in a block after another one (the
// worker does not know it; the main run judges it). The scan looks only at
// the layer and datatype.
TEST(OASThreadedRead, UndefinedModalVariablesStopTheReadAsOnOneThread) {
  using B = OasisBuilder;
  struct Case {
    const char* name;
    B use;
    const char* error;      // the read's message
    const char* scanError;  // "" where the scan does not look
  } cases[] = {
      {"layer", B().U(B::RECTANGLE).Byte(0x7A).U(0).U(1).U(1).S(0).S(0), "COASReader undefined layer at line:6101\n",
       "COASReader undefined layer at line:2001\n"},
      {"datatype", B().U(B::RECTANGLE).Byte(0x79).U(1).U(1).U(1).S(0).S(0),
       "COASReader undefined datatype at line:6104\n", "COASReader undefined datatype at line:2004\n"},
      {"polygon layer", B().U(B::POLYGON).Byte(0x1A).U(0).S(0).S(0), "COASReader undefined layer at line:6201\n",
       "COASReader undefined layer at line:1811\n"},
      {"textlayer", B().U(B::TEXT).Byte(0x5A).Str("t").U(0).S(0).S(0), "TEXT: the modal variable textlayer is undefined",
       ""},
      {"texttype", B().U(B::TEXT).Byte(0x59).Str("t").U(0).S(0).S(0), "TEXT: the modal variable texttype is undefined",
       ""},
      {"geometry-w", B().U(B::RECTANGLE).Byte(0x3B).U(1).U(0).U(5).S(0).S(0),
       "RECTANGLE: the modal variable geometry-w is undefined", ""},
      {"geometry-h", B().U(B::RECTANGLE).Byte(0x5B).U(1).U(0).U(5).S(0).S(0),
       "RECTANGLE: the modal variable geometry-h is undefined", ""},
      {"trapezoid geometry-h", B().U(B::TRAPEZOID).Byte(0x5B).U(1).U(0).U(5).Delta1(1).Delta1(1).S(0).S(0),
       "TRAPEZOID: the modal variable geometry-h is undefined", ""},
      {"ctrapezoid type", B().U(B::CTRAPEZOID).Byte(0x7B).U(1).U(0).U(5).U(5).S(0).S(0),
       "FillPointList4CTrapezoid type -1 is not implemented", ""},
      {"ctrapezoid geometry-w", B().U(B::CTRAPEZOID).Byte(0xBB).U(1).U(0).U(0).U(5).S(0).S(0),
       "CTRAPEZOID: the modal variable geometry-w is undefined", ""},
      {"ctrapezoid geometry-h", B().U(B::CTRAPEZOID).Byte(0xDB).U(1).U(0).U(24).U(5).S(0).S(0),
       "CTRAPEZOID: the modal variable geometry-h is undefined", ""},
      {"circle-radius", B().U(B::CIRCLE).Byte(0x1B).U(1).U(0).S(0).S(0),
       "CIRCLE: the modal variable circle-radius is undefined", ""},
      {"half-width", B().U(B::PATH).Byte(0x3B).U(1).U(0).U(0).U(2).Delta1(5).Delta1(5).S(0).S(0),
       "PATH: the modal variable half-width is undefined", ""},
      {"half-width of an extension", B().U(B::PATH).Byte(0xBB).U(1).U(0).U(0x8).U(0).U(2).Delta1(5).Delta1(5).S(0).S(0),
       "PATH: the modal variable half-width is undefined", ""},
      {"path-point-list", B().U(B::PATH).Byte(0x5B).U(1).U(0).U(5).S(0).S(0),
       "PATH: the modal variable path-point-list is undefined", ""},
      {"polygon-point-list", B().U(B::POLYGON).Byte(0x1B).U(1).U(0).S(0).S(0),
       "POLYGON: the modal variable polygon-point-list is undefined", ""},
      {"placement-cell", B().U(B::PLACEMENT).Byte(0x30).S(0).S(0), "PLACEMENT: the modal variable placement-cell is undefined",
       ""},
      {"repetition", B().U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(5).U(5).S(0).S(0).U(0), "rpt type 0 is not implemented",
       ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const B::Bytes use = c.use.bytes();
    auto file = [&](int where) {
      B f;
      f.Magic().Start(1000).Cell("A");
      if (where == 0) f.Raw(use);
      if (where == 1) f.CBlock(use);
      if (where == 2) f.CBlock(Block([](B& b) { b.U(B::XYABSOLUTE); })).CBlock(use);
      f.End();
      return f.bytes();
    };
    for (int where : {0, 1, 2}) {
      SCOPED_TRACE(where == 0 ? "in the file" : where == 1 ? "in a block after the CELL" : "in a block after a block");
      const std::string path = dir.Write("u.oas", file(where));
      EXPECT_EQ(ReadWith(path, FileType::kFileOASIS, 1).error, std::string("OAS Read Error: ") + c.error);
      ExpectSameRead(path, FileType::kFileOASIS);
      std::string scanError;
      COASScanner scanner;
      scanner.SetFileKind(FileType::kFileOASIS);
      try {
        scanner.ScanFile(path.c_str());
      } catch (const CLayoutErrorBase& e) {
        scanError = e.GetMessage();
      }
      EXPECT_EQ(scanError, c.scanError);
    }
  }
}

// Gzip members as the inflating thread meets them: several members, and
// members cut short or failing their check, in a file whose inflated data
// turn the small ring over many times.
TEST(OASThreadedRead, GzipReadsAsOnOneThread) {
  OasisBuilder f;
  f.Magic().Start(1000).Cell("A");
  for (int k = 0; k < 60; ++k) {
    f.CBlock(Block([k](OasisBuilder& b) { Rects(b, 300, k % 5, 10 * k); }));
    if (k % 20 == 7) f.Cell("C" + std::to_string(k));
    if (k % 20 == 13) Rects(f, 200, 7, k);  // outside the blocks: the main run reads them
  }
  const Bytes bytes = f.End().bytes();
  const Bytes gz = GzipBytes(bytes);
  const size_t half = bytes.size() / 2;
  Bytes twoMembers = GzipBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)));
  const Bytes second = GzipBytes(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()));
  twoMembers.insert(twoMembers.end(), second.begin(), second.end());
  struct Case {
    std::string name;
    Bytes bytes;
    bool damaged;
  };
  std::vector<Case> cases = {{"one member", gz, false}, {"two members", twoMembers, false}};
  for (auto& [what, damaged] : DamagedGzipTrailers(gz)) cases.push_back({what, damaged, true});
  cases.push_back({"cut two thirds in", Bytes(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() * 2 / 3)), true});
  cases.push_back({"second member cut short",
                   Bytes(twoMembers.begin(), twoMembers.end() - static_cast<std::ptrdiff_t>(second.size() / 2)), true});
  TempDir dir;
  const std::string plain = ReadWith(dir.Write("f.oas", bytes), FileType::kFileOASIS, 1).dump;
  uint64_t fromWorkers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("f.oas.gz", c.bytes);
    fromWorkers += ExpectSameRead(path, FileType::kFileOASISGzip);
    const ReadResult r = ReadWith(path, FileType::kFileOASISGzip, 3);
    if (c.damaged) {
      EXPECT_EQ(r.error, "Driver Error: The gzip file " + path +
                             " is damaged: its data are cut short or fail their check (CRC or length).");
    } else {
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.dump, plain);
    }
  }
  EXPECT_GT(fromWorkers, 0u);
}

TEST(OASThreadedRead, CancelStopsTheWorkers) {
  OasisBuilder f;
  f.Magic().Start(1000).Cell("A");
  for (int k = 0; k < 200; ++k) f.CBlock(Block([k](OasisBuilder& b) { Rects(b, 400, k % 5, 0); }));
  f.End();
  TempDir dir;
  for (const FileType kind : {FileType::kFileOASIS, FileType::kFileOASISGzip}) {
    const bool zipped = kind == FileType::kFileOASISGzip;
    SCOPED_TRACE(zipped ? "gzip" : "plain");
    const std::string path = zipped ? WriteGzipBytes(dir.Path("f.oas.gz"), f.bytes()) : dir.Write("f.oas", f.bytes());
    {  // Cancel, then yes: the read goes on and ends as on one thread.
      ScriptedHost frame;
      ScopedHost use(&frame);
      frame.updateAnswers = {true, false};
      frame.resumeAnswers = {true};
      const ReadResult r = ReadWith(path, kind, 4);
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(frame.Count("QueryResume"), 1);
      EXPECT_EQ(frame.calls.front().op, "OpenProgress");
      EXPECT_EQ(r.dump, ReadWith(path, kind, 1).dump);
      // Progress counts compressed bytes for gzip, as on one thread.
      for (const auto& call : frame.calls) {
        if (call.op == "UpdateProgress") {
          EXPECT_LE(call.value, 100);
        }
      }
    }
    {  // Cancel, then no: the read stops with the cancel, nothing left running.
      ScriptedHost frame;
      ScopedHost use(&frame);
      frame.updateAnswers = {true, true, false};
      frame.resumeAnswers = {false};
      const ReadResult r = ReadWith(path, kind, 4);
      EXPECT_EQ(r.error, "File Read Error: Canceled scanning!");
      EXPECT_EQ(r.dump, "");
    }
  }
}

}  // namespace
