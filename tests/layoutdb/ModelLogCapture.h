// Records what the layout model logs while it is in scope.
#pragma once
#include <string>
#include <vector>

#include "layoutdb/ModelLog.h"

// Installs Record as the model log sink for its lifetime and restores the previous sink when
// destroyed. Lines go to one static vector shared by all instances, which is cleared whenever a
// capture starts.
class ModelLogCapture {
 public:
  ModelLogCapture() : m_old(SetModelLogSink(&Record)) { Lines().clear(); }
  ~ModelLogCapture() { SetModelLogSink(m_old); }
  const std::vector<std::string>& lines() const { return Lines(); }
  size_t Count(const std::string& part) const {
    size_t n = 0;
    for (const auto& l : Lines())
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(ModelLogLevel level, const char* text) {
    // Errors are prefixed E: and every other level M:.
    Lines().push_back(std::string(level == ModelLogLevel::Error ? "E:" : "M:") + text);
  }
  ModelLogSink m_old;
};
