// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quarn::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes bytes to a file below the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// Runs body with folder (a TempDir's own, which any user may enter then) read-only, as an unprivileged user
// when the tests run as root so that the permission holds; the folder is writable again afterwards.
void WithReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& body);

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);

} // namespace quarn::test
