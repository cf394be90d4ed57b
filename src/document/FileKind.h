// Which kind of layout file a path holds, decided by content alone.
#pragma once
#include <functional>
#include <string>

#include "formats/FileType.h"

// Receives a message of loading (shown to the user at message level). Kept as
// a parameter so that detection stays free of the toolkit; the loader passes
// one that logs through wx.
using LoadMessageSink = std::function<void(const std::string& text)>;

// The kind of the file: plain or gzip-compressed GDSII or OASIS, kFileUnknown
// when it is none of them. Reads at most the first 14 decompressed or 13 raw
// bytes and never blocks: anything but a regular file (a directory, a FIFO, a
// device) is not opened for reading. Reports at most one message: "Failed to
// open file:%s" when the path cannot be opened or is no regular file, "Empty
// file:%s" for a file of length 0. A null path gives kFileUnknown without a
// message; a null sink drops the message.
FileType GetFileType(const char* path, const LoadMessageSink& report);
