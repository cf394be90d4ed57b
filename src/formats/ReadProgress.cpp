#include "formats/ReadProgress.h"

#include <cstdio>

#include "app/core/MainFrameServices.h"

double CReadProgress::StepFor(uint64_t fileSize) {
  if (fileSize == 0) return 0.01;
  double s = 128000.0 / static_cast<double>(fileSize);
  return s < 0.01 ? s : 0.01;
}

void CReadProgress::Open(const std::string& title, const std::string& message, uint64_t fileSize) {
  m_size = fileSize;
  m_step = StepFor(fileSize);
  m_threshold = 0.0;
  if (TheMainFrame) TheMainFrame->OpenProgress(title, message, 100, kProgressStyle);
}

double CReadProgress::Fraction(uint64_t position) const {
  if (m_size == 0) return 1.0;
  double f = static_cast<double>(position) / static_cast<double>(m_size);
  return m_capAtOne && f > 1.0 ? 1.0 : f;
}

bool CReadProgress::Report(uint64_t position, const char* statusFormat) {
  double f = Fraction(position);
  m_threshold += m_step;
  if (!TheMainFrame) return true;
  char text[64];
  std::snprintf(text, sizeof text, statusFormat, f * 100.0);
  TheMainFrame->SetStatusLine(text, 0);
  if (!TheMainFrame->UpdateProgress(static_cast<int>(f * 100.0)) && !TheMainFrame->QueryResume()) return false;
  return true;
}
