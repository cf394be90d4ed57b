// A temporary folder for a test's fixture files, removed with its contents.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Creates a uniquely named folder under the system temporary directory on construction, and
// deletes it with everything inside on destruction, ignoring removal errors; Path and Write name
// files inside it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quarnel-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    // If mkdtemp fails, the unfilled template is kept as the path.
    m_path = made ? made : tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Root() const { return m_path; }

  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::string p = Path(name);
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::string m_path;
};
