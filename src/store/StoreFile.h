// Positioned, unbuffered reads and writes of one file, each checked: a short read or write is
// a failure. The size is tracked so that offsets read from a file can be checked before use.
#pragma once

#include <cstdint>
#include <filesystem>

namespace quarn {

class StoreFile {
  public:
    StoreFile() = default;
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;
    ~StoreFile() { close(); }

    enum class Mode { ReadWrite, Create, Read };
    bool open(const std::filesystem::path& path, Mode mode);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Reads or writes exactly n bytes at offset; false when that is not possible.
    bool readAt(std::int64_t offset, void* buf, std::size_t n);
    bool writeAt(std::int64_t offset, const void* buf, std::size_t n);
    // Makes the file length bytes long; bytes added read as zeros (and take no room on disk).
    bool resize(std::int64_t length);
    std::int64_t size() const { return size_; }
    // What the file is now, through its open handle: length, last write in nanoseconds, and
    // whether a name still leads to it. False when it cannot be asked.
    bool stamp(std::int64_t& length, std::int64_t& writtenNs, bool& linked) const;
    // True when [offset, offset + n) lies inside the file.
    bool holds(std::int64_t offset, std::int64_t n) const {
        return offset >= 0 && n >= 0 && offset <= size_ && n <= size_ - offset;
    }

  private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

} // namespace quarn
