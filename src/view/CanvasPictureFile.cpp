// Saving the canvas's kept picture as a PNG, JPEG or BMP file.
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <strings.h>

#include <string>

#include "base/Host.h"
#include "base/Utils.h"
#include "formats/OutFile.h"
#include "view/BriselScrWindow.h"
#include "view/CanvasCommands.h"
#include "view/PaintImage.h"

namespace {

// The name alone decides the picture's format: ".png" PNG, ".jpg" and
// ".jpeg" JPEG (in any letter case), anything else BMP.
wxBitmapType PictureTypeForName(const std::string& path) {
  const char* ext = GetFileExtension(path.c_str());
  if (ext && strcasecmp(ext, ".png") == 0) return wxBITMAP_TYPE_PNG;
  if (ext && (strcasecmp(ext, ".jpg") == 0 || strcasecmp(ext, ".jpeg") == 0)) return wxBITMAP_TYPE_JPEG;
  return wxBITMAP_TYPE_BMP;
}

// The encoder's bytes go straight into the file being written.
class COutFileStream : public wxOutputStream {
 public:
  explicit COutFileStream(COutFile& file) : m_file(file) {}

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    m_file.Put(buffer, size);
    return size;
  }

 private:
  COutFile& m_file;
};

// The picture encoded under a temporary name that replaces the target only
// when complete. False with *error set on failure.
bool WritePicture(const PixelBuffer& picture, const std::string& path, wxBitmapType type, std::string* error) {
  wxImage image = PixelBufferToImage(picture);
  if (type == wxBITMAP_TYPE_JPEG && !wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  if (type == wxBITMAP_TYPE_PNG && !wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  COutFile out;
  if (!out.Open(path.c_str())) {
    *error = out.Error();
    return false;
  }
  bool encoded = false;
  {
    wxLogNull quiet;  // a failure is reported once, by the caller
    COutFileStream stream(out);
    encoded = image.IsOk() && image.SaveFile(stream, type);
  }
  if (!encoded) {
    *error = "the picture could not be encoded";
    return false;  // the temporary file goes with out
  }
  if (!out.Commit()) {
    *error = out.Error();
    return false;
  }
  return true;
}

}  // namespace

void CWBriselScrWindow::SaveAsImage() {
  if (!m_kept.IsOk() || m_keptPixels.Empty()) return;
  if (IsDrawing()) {
    // Until it ends the kept picture is only part of the drawing.
    Host().ShowMessage("Message", "The view is still being drawn: save the picture when the drawing has ended.",
                       false);
    return;
  }
  const wxString chosen = ChooseSaveFile(
      this, "Choose output file", "JPG image files (*.jpg)|*.jpg|BMP image files (*.bmp)|*.bmp|all files (*.*)|*.*");
  if (chosen.empty()) return;
  const std::string path = chosen.utf8_string();
  std::string error;
  if (!WritePicture(m_keptPixels, path, PictureTypeForName(path), &error))
    Host().ShowMessage("Message", "Can't write the picture to \"" + path + "\": " + error, true);
}
