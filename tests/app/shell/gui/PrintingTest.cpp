// Printing and pictures of the view through the main frame's commands, as a
// user meets them: the toolkit's print dialog answered with real key presses
// (xdotool) prints to a PDF file whose rasterised page (pdftoppm) shows the
// layout centred; the preview opens, survives its document and closes; the
// view is saved as JPEG or BMP.
#include <dlfcn.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/BriselApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MenuIds.h"
#include "app/shell/ShellMenus.h"
#include "support/ShellWindowFixture.h"
#include "document/BriselDoc.h"
#include "support/GdsBuilder.h"
#include "support/GuiTest.h"
#include "support/StderrCapture.h"
#include "support/TempDir.h"
#include "view/BriselPrintout.h"
#include "view/BriselScrWindow.h"
#include "view/BriselView.h"
#include "view/CanvasCommands.h"
#include "view/PaintImage.h"

namespace {

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, as pdftoppm writes it).
struct Raster {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

bool ReadPpm(const std::string& path, Raster* r) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> r->width >> r->height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || r->width <= 0 || r->height <= 0) return false;
  r->rgb.resize(size_t(r->width) * r->height * 3);
  in.read(reinterpret_cast<char*>(r->rgb.data()), std::streamsize(r->rgb.size()));
  return bool(in);
}

std::string RunText(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Points the print settings at the toolkit's "Print to File" printer writing
// a PDF file: the printer by name, the file through the GTK settings (wx
// does not hand its file name to GTK).
void PrintToPdfFile(wxPrintData& data, const std::string& pdf) {
  data.SetPrinterName("Print to File");
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(wxString::FromUTF8(pdf.c_str()));
  data.ConvertToNative();
  using SetFn = void (*)(GtkPrintSettings*, const char*, const char*);
  auto set = reinterpret_cast<SetFn>(dlsym(RTLD_DEFAULT, "gtk_print_settings_set"));
  ASSERT_NE(set, nullptr);
  GtkPrintSettings* settings = static_cast<wxGtkPrintNativeData*>(data.GetNativeData())->GetPrintConfig();
  set(settings, "output-uri", ("file://" + pdf).c_str());
  set(settings, "output-file-format", "pdf");
}

// Presses a key in the toolkit's dialog of the given title, again and again
// while the dialog's own loop runs (the first press may come before the
// dialog is ready).
class DialogKeys {
 public:
  DialogKeys(const std::string& title, const std::string& key) {
    m_timer.Bind(wxEVT_TIMER, [title, key, this](wxTimerEvent&) {
      const std::string cmd = "xdotool search --name '^" + title + "$' windowfocus --sync key " + key + " >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) ++m_pressed;
    });
    m_timer.Start(400);
  }
  ~DialogKeys() { m_timer.Stop(); }
  int Pressed() const { return m_pressed; }

 private:
  wxTimer m_timer;
  int m_pressed = 0;
};

// The shell's window with the small chip open and every message recorded.
class Printing : public ShellWindow {
 protected:
  void SetUp() override {
    ShellWindow::SetUp();
    frame->SetQuestionHook([this](const wxString& message, const wxString& caption, long) {
      messages.push_back(caption.utf8_string() + ": " + message.utf8_string());
      return wxOK;
    });
    ASSERT_NE(ThePrintData(), nullptr);
    ASSERT_NE(ThePageSetupData(), nullptr);
    doc = OpenChip();
    canvas = Canvas(doc);
    ASSERT_NE(canvas, nullptr);
    WaitDrawn(canvas);
    messages.clear();
  }
  void TearDown() override {
    SetSaveFileChooser(nullptr);
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* preview = dynamic_cast<CWBriselPrPreviewFrame*>(w)) preview->Destroy();
    ShellWindow::TearDown();
  }
  // The picture the window shows, drawn on the GUI thread.
  void DrawPicture() {
    canvas->SetProgressive(false);
    wxClientDC dc(canvas);
    canvas->OnDraw(dc);
    ASSERT_TRUE(canvas->HasKeptPicture());
  }
  // A red ruler across the middle of the chip, as the ruler mode leaves one.
  void AddRuler() {
    auto ruler = std::make_unique<CRulerAxis>();
    ruler->tickColour = ruler->labelColour = PaintRGB(255, 0, 0);
    ruler->SetPoints(PaintPointF{5, 25}, PaintPointF{95, 25});
    canvas->AppendRuler(std::move(ruler));
  }
  static int Red(const PixelBuffer& p) {
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) n += p.At(x, y) == PaintRGB(255, 0, 0);
    return n;
  }
  CWBriselPrPreviewFrame* OpenPreview() const {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* preview = dynamic_cast<CWBriselPrPreviewFrame*>(w)) return preview;
    return nullptr;
  }
  // Centred on the screen at its own size (the main frame does not count).
  static void ExpectCentredOnTheScreen(wxWindow* w) {
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(w) == wxNOT_FOUND ? 0u : unsigned(wxDisplay::GetFromWindow(w)))
                              .GetClientArea();
    const wxRect r = w->GetScreenRect();
    EXPECT_GE(r.width, 600);
    EXPECT_GE(r.height, 600);
    EXPECT_NEAR(r.x + r.width / 2.0, screen.x + screen.width / 2.0, 30) << r.x << "," << r.y;
    EXPECT_NEAR(r.y + r.height / 2.0, screen.y + screen.height / 2.0, 30) << r.x << "," << r.y;
  }
  bool Said(const std::string& text) const {
    for (const std::string& m : messages)
      if (m == text) return true;
    return false;
  }

  wxDocument* doc = nullptr;
  CWBriselScrWindow* canvas = nullptr;
  std::vector<std::string> messages;
};

TEST_F(Printing, PrintsOnePdfPageWithTheViewFittedAndCentred) {
  if (!HaveTool("xdotool") || !HaveTool("pdftoppm") || !HaveTool("pdfinfo"))
    GTEST_SKIP() << "xdotool and poppler-utils are needed";
  const std::string pdf = dir.Path("page.pdf");
  PrintToPdfFile(*ThePrintData(), pdf);
  ThePageSetupData()->SetMarginTopLeft(wxPoint(20, 20));
  ThePageSetupData()->SetMarginBottomRight(wxPoint(20, 20));
  // The page shows the rulers as the window does.
  AddRuler();
  // No picture: printing draws it on the GUI thread, never on a thread.
  canvas->ResetBackBuffer();
  ASSERT_FALSE(canvas->HasKeptPicture());
  {
    DialogKeys keys("Print", "Return");
    Command(ID_FILE_PRINT);
    EXPECT_GE(keys.Pressed(), 1);
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_FALSE(canvas->HasDrawingThread());
  ASSERT_TRUE(canvas->HasKeptPicture());
  const wxSize client = canvas->GetClientSize();
  const double pw = canvas->GetKeptPixels().Width(), ph = canvas->GetKeptPixels().Height();
  ASSERT_EQ(pw, client.x);
  ASSERT_EQ(ph, client.y);
  // The settings keep what the print dialog ended with.
  EXPECT_EQ(ThePrintData()->GetPrinterName(), "Print to File");

  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_NE(RunText("pdfinfo '" + pdf + "'").find("Pages:           1\n"), std::string::npos);
  ASSERT_EQ(std::system(("pdftoppm -r 40 -singlefile '" + pdf + "' '" + dir.Path("page") + "'").c_str()), 0);
  Raster page;
  ASSERT_TRUE(ReadPpm(dir.Path("page.ppm"), &page));
  // The picture is the only thing on the white page: its grey background
  // gives its extent.
  int x0 = page.width, y0 = page.height, x1 = -1, y1 = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const unsigned char* p = page.At(x, y);
      if (p[0] > 245 && p[1] > 245 && p[2] > 245) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  ASSERT_GE(x1, 0) << "an empty page";
  const double w = x1 - x0 + 1, h = y1 - y0 + 1;
  // A4 at 40 dpi is 331 x 468 pixels; on the 2480 x 3508 printer page the
  // picture with 20-unit margins is scaled by the tighter of the two sides.
  const double scale = std::min(2480 / (pw + 40), 3508 / (ph + 40));
  EXPECT_NEAR((x0 + x1) / 2.0, (page.width - 1) / 2.0, 2.0);
  EXPECT_NEAR((y0 + y1) / 2.0, (page.height - 1) / 2.0, 2.0);
  EXPECT_NEAR(w / page.width, pw * scale / 2480, 0.02);
  EXPECT_NEAR(h / page.height, ph * scale / 3508, 0.02);
  // The layout shows in it: colours that are neither the background nor white.
  int layout = 0;
  for (int y = y0 + 2; y < y1 - 1; ++y)
    for (int x = x0 + 2; x < x1 - 1; ++x) {
      const unsigned char* p = page.At(x, y);
      if (std::abs(p[0] - 192) + std::abs(p[1] - 192) + std::abs(p[2] - 192) > 60) ++layout;
    }
  EXPECT_GT(layout, 200);
  // The ruler, finer rasterised: pure red only it has (the layout's colours
  // are darkened by the background).
  ASSERT_EQ(std::system(("pdftoppm -r 150 -singlefile '" + pdf + "' '" + dir.Path("fine") + "'").c_str()), 0);
  Raster fine;
  ASSERT_TRUE(ReadPpm(dir.Path("fine.ppm"), &fine));
  int red = 0;
  for (int y = 0; y < fine.height; ++y)
    for (int x = 0; x < fine.width; ++x) {
      const unsigned char* p = fine.At(x, y);
      red += p[0] > 200 && p[1] < 90 && p[2] < 90;
    }
  EXPECT_GT(red, 100) << "no ruler on the page";
}

TEST_F(Printing, PagesShowTheRulersExceptOnAPictureDrawnHereForAPreview) {
  WaitDrawn(canvas);
  ASSERT_TRUE(canvas->HasKeptPicture());
  AddRuler();
  ASSERT_EQ(Red(canvas->GetKeptPixels()), 0);
  auto page = [&] {
    CWBriselPrintout printout;
    printout.SetCanvas(canvas);
    EXPECT_TRUE(printout.TakePicture());
    return printout.GetPicture();
  };
  // The kept picture with the ruler over it, for a print and a preview.
  EXPECT_GT(Red(page()), 50);
  canvas->SetPrinting(true);
  EXPECT_GT(Red(page()), 50);
  // A canvas that draws on this thread: no rulers on a preview's page.
  canvas->SetProgressive(false);
  EXPECT_TRUE(page() == canvas->GetKeptPixels());
  // Drawn for the page while a preview is open: neither axis scales nor
  // rulers, and the window keeps none of it.
  const PaintColour axis = PaintRGB(0, 0, 128);
  auto count = [](const PixelBuffer& p, PaintColour c) {
    int n = 0;
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) n += p.At(x, y) == c;
    return n;
  };
  canvas->ResetBackBuffer();
  const PixelBuffer preview = page();
  EXPECT_EQ(Red(preview), 0);
  EXPECT_EQ(count(preview, axis), 0);
  EXPECT_FALSE(canvas->HasKeptPicture());
  // Drawn for a print: axis scales and rulers.
  canvas->SetPrinting(false);
  const PixelBuffer printed = page();
  EXPECT_GT(Red(printed), 50);
  EXPECT_GT(count(printed, axis), 50);
  EXPECT_TRUE(canvas->HasKeptPicture());
  EXPECT_EQ(Red(canvas->GetKeptPixels()), 0);  // the overlays are not kept
}

TEST_F(Printing, ACancelledPrintDialogSaysSoAndKeepsTheSettings) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is needed";
  DrawPicture();
  ThePrintData()->SetNoCopies(3);
  {
    DialogKeys keys("Print", "Escape");
    Command(ID_FILE_PRINT);
  }
  EXPECT_TRUE(Said("Printing: You canceled printing"));
  EXPECT_EQ(ThePrintData()->GetNoCopies(), 3);
}

TEST_F(Printing, APageWithoutAPictureIsNotPrinted) {
  // A printout without a canvas has nothing to show: a printer page fails.
  CWBriselPrintout printout;
  EXPECT_FALSE(printout.TakePicture());
  wxBitmap bitmap(100, 100);
  wxMemoryDC dc(bitmap);
  printout.SetDC(&dc);
  EXPECT_FALSE(printout.OnPrintPage(1));
  int a = 0, b = 0, c = 0, d = 0;
  printout.GetPageInfo(&a, &b, &c, &d);
  EXPECT_EQ(a + b + c + d, 4);
  EXPECT_TRUE(printout.HasPage(1));
  EXPECT_FALSE(printout.HasPage(2));
  printout.SetDC(nullptr);
  EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST_F(Printing, PagesDrawTheKeptPictureScaledAndRestoreTheDC) {
  DrawPicture();
  CWBriselPrintout printout;
  printout.SetCanvas(canvas);
  printout.SetMargins(PageMargins{0, 0, 0, 0});
  const PixelBuffer& picture = canvas->GetKeptPixels();
  const int pw = picture.Width(), ph = picture.Height();
  // A page twice as wide and 300 pixels higher: the picture doubled, 150
  // pixels down.
  wxBitmap bitmap(2 * pw, 2 * ph + 300);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    printout.SetDC(&dc);
    ASSERT_TRUE(printout.OnPrintPage(1));
    double sx = 0, sy = 0;
    dc.GetUserScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(dc.GetDeviceOrigin(), wxPoint(0, 0));
    printout.SetDC(nullptr);
  }
  PixelBuffer page;
  ImageToPixelBuffer(bitmap.ConvertToImage(), page);
  int differ = 0, samples = 0;
  for (int y = 0; y < ph; y += 7)
    for (int x = 0; x < pw; x += 7, ++samples)
      if (page.At(2 * x + 1, 150 + 2 * y + 1) != picture.At(x, y)) ++differ;
  EXPECT_LT(differ, samples / 50) << "the page is not the picture doubled";
  EXPECT_EQ(page.At(pw, 10), PaintRGB(255, 255, 255));
  EXPECT_EQ(page.At(pw, 2 * ph + 290), PaintRGB(255, 255, 255));

  // A page a third of the picture's size (as a preview shows it): the
  // picture is averaged down, so its one-pixel outlines stay visible.
  wxBitmap small(pw / 3, ph / 3);
  {
    wxMemoryDC dc(small);
    printout.SetDC(&dc);
    ASSERT_TRUE(printout.OnPrintPage(1));
    printout.SetDC(nullptr);
  }
  PixelBuffer shrunk;
  ImageToPixelBuffer(small.ConvertToImage(), shrunk);
  const PaintColour bg = picture.At(1, 1);
  for (int y = 0; y < shrunk.Height(); ++y) {
    int outline = 0;
    for (int x = 0; x < shrunk.Width(); ++x) outline += shrunk.At(x, y) != bg;
    // The top's outline crosses every row between its top and bottom edges.
    if (y > shrunk.Height() / 3 && y < shrunk.Height() * 2 / 3) {
      EXPECT_GE(outline, 2) << "row " << y;
    }
  }
}

TEST_F(Printing, PreviewOpensModelessAndClosingItClearsThePrintingFlag) {
  DrawPicture();
  Command(ID_FILE_PRINT_PREVIEW);
  CWBriselPrPreviewFrame* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetTitle(), "Print Preview:\"TOP\"");
  EXPECT_EQ(preview->GetCanvas(), canvas);
  EXPECT_TRUE(canvas->IsPrinting());
  EXPECT_TRUE(frame->IsEnabled()) << "the preview must leave the other windows usable";
  Settle(300);
  ExpectCentredOnTheScreen(preview);
  auto* printout = dynamic_cast<CWBriselPrintout*>(preview->GetPrintPreview()->GetPrintout());
  ASSERT_NE(printout, nullptr);
  EXPECT_TRUE(printout->GetPicture() == canvas->GetKeptPixels()) << "the page shows the kept picture";
  EXPECT_TRUE(preview->Close());
  Settle();
  EXPECT_EQ(OpenPreview(), nullptr);
  EXPECT_FALSE(canvas->IsPrinting());
  EXPECT_TRUE(messages.empty());
}

// What the toolkit's drawing libraries write to stderr while the preview
// draws at every zoom it offers: no complaint about an invalid rectangle
// (pixman's "*** BUG ***").
TEST_F(Printing, PreviewDrawsEveryZoomWithoutInvalidRectangles) {
  DrawPicture();
  StderrCapture captured;
  ASSERT_TRUE(captured.Ok());
  Command(ID_FILE_PRINT_PREVIEW);
  CWBriselPrPreviewFrame* preview = OpenPreview();
  if (preview) {
    Settle(300);
    for (int zoom : {10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 100, 120, 150, 200}) {
      preview->GetPrintPreview()->SetZoom(zoom);
      Settle(100);
    }
    preview->SetSize(120, 90);
    Settle(200);
    preview->SetSize(900, 800);
    Settle(200);
    preview->Close();
    Settle();
  }
  const std::string text = captured.Text();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(text.find("*** BUG ***"), std::string::npos) << text;
}

TEST_F(Printing, ClosingTheDocumentWithThePreviewOpenIsClean) {
  DrawPicture();
  Command(ID_FILE_PRINT_PREVIEW);
  CWBriselPrPreviewFrame* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  Settle(200);
  Command(ID_FILE_CLOSE);
  Settle();
  EXPECT_EQ(manager->GetDocuments().GetCount(), 0u);
  EXPECT_EQ(preview->GetCanvas(), nullptr);
  // Drawn again at another zoom, with its canvas gone.
  preview->GetPrintPreview()->SetZoom(50);
  Settle(200);
  EXPECT_TRUE(preview->Close());
  Settle();
  EXPECT_EQ(OpenPreview(), nullptr);
}

TEST_F(Printing, PageAndPrinterSetupShowTheToolkitDialogs) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is needed";
  ThePrintData()->SetNoCopies(2);
  {
    DialogKeys keys("Page Setup", "Escape");
    Command(ID_FILE_PAGE_SETUP);
    EXPECT_GE(keys.Pressed(), 1);
  }
  EXPECT_EQ(ThePageSetupData()->GetPrintData().GetNoCopies(), 2) << "the page setup starts from the print settings";
  {
    DialogKeys keys("Print", "Escape");
    Command(ID_FILE_PRINTER_SETUP);
    EXPECT_GE(keys.Pressed(), 1);
  }
  EXPECT_TRUE(messages.empty());
}

// ---- pictures

struct SaveCase {
  const char* name;
  wxBitmapType type;
};

TEST_F(Printing, SavesThePictureInTheFormatItsNameEndsWith) {
  DrawPicture();
  const PixelBuffer kept = canvas->GetKeptPixels();
  const SaveCase cases[] = {
      {"a.JPG", wxBITMAP_TYPE_JPEG}, {"b.jpg", wxBITMAP_TYPE_JPEG}, {"c.bmp", wxBITMAP_TYPE_BMP},
      {"d", wxBITMAP_TYPE_BMP},      {"e.jpeg", wxBITMAP_TYPE_JPEG}, {"f.png", wxBITMAP_TYPE_PNG},
      {"g.PNG", wxBITMAP_TYPE_PNG},  {"h.tif", wxBITMAP_TYPE_BMP},
  };
  for (const SaveCase& c : cases) {
    const std::string out = dir.Path(c.name);
    SetSaveFileChooser([&](wxWindow*, const wxString& message, const wxString& wildcard) {
      EXPECT_EQ(message, "Choose output file");
      EXPECT_EQ(wildcard, "JPG image files (*.jpg)|*.jpg|BMP image files (*.bmp)|*.bmp|all files (*.*)|*.*");
      return wxString::FromUTF8(out.c_str());
    });
    Command(ID_FILE_SAVE_IMAGE);
    const std::vector<unsigned char> bytes = ReadBytes(out);
    ASSERT_GT(bytes.size(), 3u) << c.name;
    if (c.type == wxBITMAP_TYPE_JPEG) {
      EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) << c.name << " is not JPEG";
      continue;
    }
    if (c.type == wxBITMAP_TYPE_PNG)
      EXPECT_TRUE(bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') << c.name << " is not PNG";
    else
      EXPECT_TRUE(bytes[0] == 'B' && bytes[1] == 'M') << c.name << " is not BMP";
    // Both are lossless: the picture comes back as it was kept.
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(out.c_str()), c.type)) << c.name;
    PixelBuffer saved;
    ImageToPixelBuffer(image, saved);
    EXPECT_EQ(saved.Width(), canvas->GetClientSize().x);
    EXPECT_EQ(saved.Height(), canvas->GetClientSize().y);
    EXPECT_TRUE(saved == kept) << c.name << " differs from the kept picture";
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(Printing, SavingWritesThePreviousPictureUntilRedrawnAndNothingWhenCancelled) {
  DrawPicture();
  const PixelBuffer kept = canvas->GetKeptPixels();
  canvas->ResetBackBuffer();
  const std::string out = dir.Path("old.bmp");
  SetSaveFileChooser([&](wxWindow*, const wxString&, const wxString&) { return wxString::FromUTF8(out.c_str()); });
  Command(ID_FILE_SAVE_IMAGE);
  wxImage image(wxString::FromUTF8(out.c_str()), wxBITMAP_TYPE_BMP);
  PixelBuffer saved;
  ImageToPixelBuffer(image, saved);
  EXPECT_TRUE(saved == kept);

  SetSaveFileChooser([](wxWindow*, const wxString&, const wxString&) { return wxString(); });
  const auto before = std::distance(std::filesystem::directory_iterator(dir.Root()), {});
  Command(ID_FILE_SAVE_IMAGE);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), before);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Printing, AFailedWriteIsReportedAndLeavesNothing) {
  DrawPicture();
  const std::string out = dir.Path("missing/folder/view.bmp");
  SetSaveFileChooser([&](wxWindow*, const wxString&, const wxString&) { return wxString::FromUTF8(out.c_str()); });
  Command(ID_FILE_SAVE_IMAGE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Message: Can't write the picture to \"" + out + "\"", 0), 0u) << messages[0];
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Printing, SavingWhileADrawingRunsIsRefused) {
  DrawPicture();  // draws synchronously first: there is a picture to save
  canvas->SetProgressive(true);
  canvas->Redraw();
  wxClientDC dc(canvas);
  canvas->OnDraw(dc);
  // Its end is seen only when the events are handled: it still runs below.
  ASSERT_TRUE(canvas->HasDrawingThread());
  bool asked = false;
  SetSaveFileChooser([&](wxWindow*, const wxString&, const wxString&) {
    asked = true;
    return wxString::FromUTF8(dir.Path("x.bmp").c_str());
  });
  Command(ID_FILE_SAVE_IMAGE);
  canvas->StopDrawing();
  EXPECT_FALSE(asked);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.bmp")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Message: The view is still being drawn", 0), 0u) << messages[0];
}

// Printing from an open preview while the window draws: the page is drawn
// on the GUI thread meanwhile, and the main frame keeps the busy cursor until
// the window's own drawing ends.
TEST_F(Printing, PrintingFromThePreviewWhileTheViewDrawsKeepsTheFrameBusy) {
  if (!HaveTool("xdotool")) GTEST_SKIP() << "xdotool is needed";
  CWBriselScrWindow* heavy = Canvas(Open("heavy.gds", HeavyLayout(60)));
  ASSERT_NE(heavy, nullptr);
  for (int waited = 0; waited < 60000 && (heavy->IsDrawing() || !heavy->HasKeptPicture()); waited += 50) Settle(50);
  ASSERT_TRUE(heavy->HasKeptPicture());
  const std::string pdf = dir.Path("busy.pdf");
  PrintToPdfFile(*ThePrintData(), pdf);
  Command(ID_FILE_PRINT_PREVIEW);
  CWBriselPrPreviewFrame* preview = OpenPreview();
  ASSERT_NE(preview, nullptr);
  Settle(300);
  wxWindow* print = preview->FindWindow(wxID_PREVIEW_PRINT);
  ASSERT_NE(print, nullptr);
  const wxPoint button = print->GetScreenRect().GetPosition() + print->GetSize() / 2;

  // The window draws again, held by Pause so that it still runs below.
  heavy->Redraw();
  heavy->Update();
  ASSERT_TRUE(heavy->HasDrawingThread());
  bool paused = false;
  ASSERT_TRUE(heavy->PauseResumeDrawing(&paused));
  ASSERT_TRUE(paused);
  EXPECT_TRUE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  {
    DialogKeys keys("Print", "Return");
    wxUIActionSimulator sim;
    sim.MouseMove(button);
    Settle(50);
    sim.MouseClick();
    for (int waited = 0; waited < 20000 && !std::filesystem::exists(pdf); waited += 50) Settle(50);
    EXPECT_GE(keys.Pressed(), 1);
  }
  Settle(200);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  ASSERT_TRUE(heavy->HasDrawingThread());
  EXPECT_TRUE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR)) << "the frame's cursor came back while drawing";
  EXPECT_TRUE(heavy->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));

  // The drawing's end gives the frame its own cursor again.
  ASSERT_TRUE(heavy->PauseResumeDrawing(&paused));
  for (int waited = 0; waited < 60000 && heavy->IsDrawing(); waited += 50) Settle(50);
  EXPECT_FALSE(heavy->IsDrawing());
  EXPECT_FALSE(frame->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  EXPECT_FALSE(heavy->GetCursor().IsSameAs(*wxHOURGLASS_CURSOR));
  preview->Close();
  Settle();
}

// The preview as a new user meets it: the frame maximised (where a window
// manager runs; without one it keeps its size), several layouts open, the
// real chip's "housekeeping" structure the active view. The
// toolkit's drawing libraries write nothing to stderr (an invalid rectangle,
// a negative size) while it opens, draws and closes, and it opens centred on
// the screen at its own size.
TEST_F(Printing, PreviewOfTheRealChipInAMaximisedFrameIsCentredAndClean) {
  const std::string chip = std::string(QUARNEL_CORPUS) + "/oasis/blend_crash_au.gds.gz";
  if (!std::filesystem::exists(chip)) GTEST_SKIP() << "corpus not present";
  frame->Maximize();
  Settle(500);
  OpenChip();
  Open("second.gds", SmallChip());
  wxDocument* real = nullptr;
  {
    DialogAnswers answers;
    answers.Add(PickInLoadSelection("housekeeping"));
    real = manager->CreateDocument(wxString::FromUTF8(chip.c_str()), wxDOC_SILENT);
    Settle();
  }
  CWBriselScrWindow* view = Canvas(real);
  ASSERT_NE(view, nullptr);
  for (int waited = 0; waited < 120000 && (view->IsDrawing() || !view->HasKeptPicture()); waited += 50) Settle(50);
  ASSERT_TRUE(view->HasKeptPicture());
  std::printf("frame %dx%d, canvas %dx%d\n", frame->GetSize().x, frame->GetSize().y, view->GetClientSize().x,
              view->GetClientSize().y);
  StderrCapture captured;
  ASSERT_TRUE(captured.Ok());
  Command(ID_FILE_PRINT_PREVIEW);
  Settle(1500);
  CWBriselPrPreviewFrame* preview = OpenPreview();
  wxRect rect;
  if (preview) {
    rect = preview->GetScreenRect();
    ExpectCentredOnTheScreen(preview);
    if (const char* shot = std::getenv("QUARNEL_PREVIEW_SHOT")) {
      std::system(("xwd -root -silent > " + std::string(shot)).c_str());
    }
    preview->Close();
    Settle();
  }
  const std::string text = captured.Text();
  ASSERT_NE(preview, nullptr);
  std::printf("preview at %d,%d size %dx%d\n", rect.x, rect.y, rect.width, rect.height);
  EXPECT_EQ(text.find("*** BUG ***"), std::string::npos) << text;
  EXPECT_EQ(text.find("Negative content"), std::string::npos) << text;
  EXPECT_EQ(text.find("Gtk-"), std::string::npos) << text;
}

}  // namespace
