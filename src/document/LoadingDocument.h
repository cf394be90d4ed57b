// What the loader needs of the document it loads a file for: the model's
// document interface, plus the file's path and kind and the layer table.
#pragma once
#include "document/FileKind.h"
#include "layoutdb/LayoutOwner.h"

class LayerStatus;

class ILoadingDocument : public ILayoutOwner {
 public:
  // Keeps a copy of the path (the key of the loader's readers); null is ignored.
  virtual void SetFileName(const char* path) = 0;
  virtual FileType GetFileType() const = 0;
  virtual void SetFileType(FileType kind) = 0;
  // Stores the entry under its own pair; null is ignored.
  virtual void SetLayerStatus(LayerStatus* entry) = 0;
  // Forgets the scan records the name registry points to (the names stay);
  // called when the scanner that owns them goes.
  virtual void ReleaseScanRecords() = 0;
};
