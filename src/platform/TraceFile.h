// The scan's trace file: one line that tells the last line read with success, rewritten after
// every stored record. The file is opened once; a symbolic link in its place is not followed.
#pragma once

#include <filesystem>
#include <string_view>

namespace quarn {

class TraceFile {
  public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // False when the file cannot be opened (a symbolic link, a folder, no right to write).
    bool Open(const std::filesystem::path& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Replaces the file's contents with text; false when that failed.
    bool Rewrite(std::string_view text);

  private:
    int fd_ = -1;
};

} // namespace quarn
