// One thread that does the writes of store files opened to write behind (StoreFile::writeBehind),
// in exactly the order they were handed to it, so that the thread making the records can go on
// with its next work. Used by StoreFile, DBFile and the store's tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quarn::storewriter {

// What the writer knows of one file: shared by the file and its queued work.
struct FileQueue {
    FileQueue();
    ~FileQueue(); // the last one gone: the buffers kept for the writes go too
    FileQueue(const FileQueue&) = delete;
    FileQueue& operator=(const FileQueue&) = delete;

    int fd = -1;
    std::atomic<std::int64_t> writtenSize{0}; // the length as far as the writer has written it
    std::atomic<bool> failed{false};          // a write failed: the file's later writes are not done
    // Guarded by the writer's lock:
    std::int64_t pending = 0; // work handed over and not done yet
    struct Write {
        std::int64_t offset = 0;
        std::size_t size = 0;
        std::shared_ptr<unsigned char[]> copy; // the bytes, or those of `room`
        std::unique_ptr<unsigned char[]> room; // one of the buffers below
        bool resize = false;                   // makes the file offset bytes long instead
    };
    std::deque<Write> writing;         // handed over and not done yet, in order
    std::vector<std::string> messages; // what queued work had to say, shown by the file's thread
};

// Hands the writer n bytes to write at offset: a copy of bytes, or one of the buffers below.
void SubmitWrite(const std::shared_ptr<FileQueue>& file, std::int64_t offset, const void* bytes,
                 std::size_t n);
void SubmitWrite(const std::shared_ptr<FileQueue>& file, std::int64_t offset,
                 std::unique_ptr<unsigned char[]> room, std::size_t n);
void SubmitResize(const std::shared_ptr<FileQueue>& file, std::int64_t length);
// Hands work to the writer; it runs after every write handed over before it (of any file).
void Submit(const std::shared_ptr<FileQueue>& file, std::function<void()> work);
// Reads n bytes at offset as they are with every write handed over so far: from the file, with
// the bytes of the writes not done yet laid over them. False when the file holds fewer bytes
// and no write gives the rest, or it cannot be read.
bool ReadThrough(FileQueue& file, std::int64_t offset, void* buf, std::size_t n);
// Waits until the file's work handed over so far is done; returns what that work had to say.
std::vector<std::string> WaitFor(FileQueue& file);
// Waits until all work handed over so far is done (a file is about to be opened by its name).
void WaitForAll();
// True on the writer's own thread (its work never waits for itself).
bool OnWriterThread();
// Starts the writer's thread unless it runs already: false when no thread can be had. Work is
// handed over only once it runs (handing it over throws otherwise).
bool Start();
// Notes a message of queued work, to be shown by the thread that next waits for the file.
void NoteMessage(FileQueue& file, std::string text);

// Buffers of kBufferBytes that carry new pages to the writer. At most a few exist at once:
// taking one waits for the writer to give one back when all are out.
constexpr std::size_t kBufferBytes = 64 * 32768;
std::unique_ptr<unsigned char[]> TakeBuffer();
void GiveBackBuffer(std::unique_ptr<unsigned char[]> buffer);

// While one lives on a thread, the store files that thread opens through DBInterface write
// behind. Their writes end by the time each file is closed.
class WritesBehind {
  public:
    WritesBehind();
    ~WritesBehind();
    WritesBehind(const WritesBehind&) = delete;
    WritesBehind& operator=(const WritesBehind&) = delete;
    static bool Here(); // one lives on this thread
};

// Positioned reads and writes of a file, as the writer and StoreFile make them. WriteAll: false
// when the file takes fewer bytes; ReadAll: the bytes read, fewer at the file's end or when the
// file cannot be read (*error set then).
bool WriteAll(int fd, std::int64_t offset, const unsigned char* p, std::size_t n);
std::size_t ReadAll(int fd, std::int64_t offset, unsigned char* p, std::size_t n, bool* error = nullptr);
bool Truncate(int fd, std::int64_t length);
std::int64_t LengthOf(int fd); // 0 when it cannot be asked

// Nanoseconds the writer's thread has spent on its work since the process began.
std::int64_t WriterNanoseconds();

} // namespace quarn::storewriter
