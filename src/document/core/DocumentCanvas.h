// A drawing canvas as its document sees it: each canvas keeps the hierarchy
// depth it shows, and hands it back to the frame's depth controls when it
// becomes the canvas being drawn.
#pragma once

class IDocumentCanvas {
 public:
  virtual ~IDocumentCanvas() = default;
  // The depth this canvas shows; 0 until it has been given one.
  virtual int GetDepth() const = 0;
  // Remembers the depth; the canvas does not draw again for it.
  virtual void KeepDepth(int depth) = 0;
};
