// Positioned, unbuffered reads and writes of one file, each checked: a short read or write is
// a failure. The size is tracked so that offsets read from a file can be checked before use.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace quarn::storewriter {
struct FileQueue;
}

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
    // writeAt with a buffer of storewriter::kBufferBytes (storewriter::TakeBuffer) handed over:
    // a file that writes behind gives it back once written, any other at once.
    bool writeOwned(std::int64_t offset, std::unique_ptr<unsigned char[]> buf, std::size_t n);

    // From now on the file's writes and resizes are done by the store's writer thread in the
    // order they are made (store/StoreWriter.h); a write then fails at once only when an
    // earlier one failed. Reads, stamp and close wait for the writes made so far, and a file
    // opened by its name waits for every write handed over.
    void writeBehind();
    bool writesBehind() const { return queue_ != nullptr; }
    // Waits for the writes made so far: false when one failed (the file's later writes are
    // then not done). Messages of queued work are shown here.
    bool settle();
    // Runs work on the writer once the writes made so far are done; at once on a file that does
    // not write behind. The work must touch only what no other thread changes meanwhile. It is
    // left undone after a failed write unless evenAfterFailure.
    void afterWrites(std::function<void()> work, bool evenAfterFailure = false);
    // A message of work done by the writer, shown by the next wait for the file's writes (at
    // once on a file that does not write behind).
    void noteLater(std::string text);
    bool writeFailedBehind() const;
    // Makes the file length bytes long; bytes added read as zeros (and take no room on disk).
    bool resize(std::int64_t length);
    // The length as written so far; on the writer's thread, as far as it has written.
    std::int64_t size() const;
    // What the file is now, through its open handle: length, last write in nanoseconds, and
    // whether a name still leads to it. False when it cannot be asked.
    bool stamp(std::int64_t& length, std::int64_t& writtenNs, bool& linked) const;
    // True when [offset, offset + n) lies inside the file.
    bool holds(std::int64_t offset, std::int64_t n) const {
        const std::int64_t size = this->size();
        return offset >= 0 && n >= 0 && offset <= size && n <= size - offset;
    }

  private:
    // Waits for the writes made so far, when writing behind and not on the writer's thread.
    void waitForWrites();

    int fd_ = -1;
    std::atomic<std::int64_t> size_{0};
    std::shared_ptr<storewriter::FileQueue> queue_;
};

} // namespace quarn
