// An edited library written through the GDSII writer (every layer shown,
// the given structure active) and read back as the viewer reads a file.
#pragma once
#include <string>

#include "formats/GDSReader.h"
#include "formats/GDSWriter.h"
#include "support/VisibleLayersDocument.h"

struct WrittenLayout {
  VisibleLayersDocument readDoc;
  CGDSReader reader;

  WrittenLayout(CGDSLib* lib, CGDSStructure* active, const std::string& path) {
    VisibleLayersDocument vis;
    vis.SetLib(lib);
    vis.active = active;
    CDBGDSWriter w;
    w.SetDocument(&vis);
    w.WriteFile(path.c_str());
    reader.SetDocument(&readDoc);
    reader.SetFileKind(FileType::kFileGDSII);
    reader.ReadFile(path.c_str());
  }
  // A structure of the library read back, or null.
  CGDSStructure* Find(const char* name) {
    CGDSLib* lib = reader.GetLib();
    return lib ? lib->FindStructure(name) : nullptr;
  }
};
