#include "store/StoreWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace quarn::storewriter {

namespace {

// Enough for the writer to keep busy while the next pages are made, little beside the run's
// own memory.
constexpr int kMostBuffers = 4;

thread_local bool t_onWriter = false;
thread_local int t_behindScopes = 0;

class Writer {
  public:
    ~Writer() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        work_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Push(const std::shared_ptr<FileQueue>& file, FileQueue::Write* write, std::function<void()> work) {
        {
            std::lock_guard lock(m_);
            if (!StartLocked())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // Nothing is counted before both are in: a push that throws leaves no work to wait for.
            if (write) file->writing.push_back(std::move(*write));
            try {
                queue_.push_back(Item{file, std::move(work), write != nullptr});
            } catch (...) {
                if (write) file->writing.pop_back();
                throw;
            }
            ++file->pending;
            ++submitted_;
        }
        work_.notify_one();
    }

    // The thread, once started, runs for as long as the program.
    bool Start() {
        std::lock_guard lock(m_);
        return StartLocked();
    }

    bool ReadThrough(FileQueue& file, std::int64_t offset, unsigned char* buf, std::size_t n) {
        const std::int64_t end = offset + static_cast<std::int64_t>(n);
        std::unique_lock lock(m_);
        // A length change cannot be laid over a read: it is waited for.
        done_.wait(lock, [&] {
            return std::none_of(file.writing.begin(), file.writing.end(),
                                [](const FileQueue::Write& w) { return w.resize; });
        });
        const auto overlaps = [&](const FileQueue::Write& w) {
            return w.offset < end && offset < w.offset + static_cast<std::int64_t>(w.size);
        };
        if (std::none_of(file.writing.begin(), file.writing.end(), overlaps)) {
            lock.unlock(); // the writer changes none of these bytes
            return ReadAll(file.fd, offset, buf, n) == n;
        }
        // Held while the bytes are read, so that no write goes and gives its buffer away
        // before it is laid over them; a write made meanwhile is laid over again.
        bool error = false;
        const std::size_t got = ReadAll(file.fd, offset, buf, n, &error);
        if (error) return false; // what could not be read is not taken for zeros
        // Bytes past the file's end that no write gives read as the file will hold them: zeros.
        if (got < n) std::memset(buf + got, 0, n - got);
        for (const FileQueue::Write& w : file.writing) {
            if (!overlaps(w)) continue;
            const std::int64_t from = std::max(offset, w.offset);
            const std::int64_t to = std::min(end, w.offset + static_cast<std::int64_t>(w.size));
            const unsigned char* src = w.copy ? w.copy.get() : w.room.get();
            std::memcpy(buf + (from - offset), src + (from - w.offset), static_cast<std::size_t>(to - from));
        }
        return got == n || !file.failed;
    }

    std::vector<std::string> WaitFor(FileQueue& file) {
        std::unique_lock lock(m_);
        done_.wait(lock, [&] { return file.pending == 0; });
        return std::move(file.messages);
    }

    void WaitForAll() {
        std::unique_lock lock(m_);
        const std::int64_t upTo = submitted_;
        done_.wait(lock, [&] { return completed_ >= upTo; });
    }

    void NoteMessage(FileQueue& file, std::string text) {
        std::lock_guard lock(m_);
        file.messages.push_back(std::move(text));
    }

    std::unique_ptr<unsigned char[]> TakeBuffer() {
        std::unique_lock lock(m_);
        if (free_.empty() && made_ < kMostBuffers) {
            ++made_;
            lock.unlock();
            return std::make_unique_for_overwrite<unsigned char[]>(kBufferBytes);
        }
        done_.wait(lock, [&] { return !free_.empty(); });
        auto b = std::move(free_.back());
        free_.pop_back();
        return b;
    }

    void GiveBackBuffer(std::unique_ptr<unsigned char[]> buffer) {
        if (!buffer) return;
        {
            std::lock_guard lock(m_);
            free_.push_back(std::move(buffer));
        }
        done_.notify_all();
    }

    void QueueMade() {
        std::lock_guard lock(m_);
        ++queues_;
    }

    void QueueGone() {
        std::vector<std::unique_ptr<unsigned char[]>> freed;
        std::lock_guard lock(m_);
        if (--queues_ > 0) return;
        made_ -= static_cast<int>(free_.size());
        freed.swap(free_);
    }

    std::int64_t Nanoseconds() const { return ns_.load(std::memory_order_relaxed); }

  private:
    struct Item {
        std::shared_ptr<FileQueue> file;
        std::function<void()> work;
        bool write = false;
    };

    bool StartLocked() {
        if (thread_.joinable()) return true;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    static void DoWrite(FileQueue& file, const FileQueue::Write& w) {
        if (file.failed) return;
        const unsigned char* bytes = w.copy ? w.copy.get() : w.room.get();
        if (w.resize ? !Truncate(file.fd, w.offset) : !WriteAll(file.fd, w.offset, bytes, w.size)) {
            file.failed = true; // the file's later writes would build on bytes it does not hold
            file.writtenSize = LengthOf(file.fd);
            return;
        }
        const std::int64_t end = w.resize ? w.offset : w.offset + static_cast<std::int64_t>(w.size);
        if (w.resize || end > file.writtenSize) file.writtenSize = end;
    }

    void Run() {
        t_onWriter = true;
        std::unique_lock lock(m_);
        for (;;) {
            work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Item item = std::move(queue_.front());
            queue_.pop_front();
            // The file's writes are done in order: this one is the first of those not done.
            const FileQueue::Write* w = item.write ? &item.file->writing.front() : nullptr;
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            if (w) {
                DoWrite(*item.file, *w);
            } else {
                // An error escaping the thread would end the program with every file's queued
                // writes; the work is left undone instead (what it had to say is noted by it).
                try {
                    item.work();
                } catch (...) {
                }
            }
            item.work = nullptr; // what it held goes before the file is told it is done
            ns_.fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count(),
                std::memory_order_relaxed);
            lock.lock();
            if (w) {
                if (item.file->writing.front().room)
                    free_.push_back(std::move(item.file->writing.front().room));
                item.file->writing.pop_front();
            }
            --item.file->pending;
            ++completed_;
            done_.notify_all();
            // The file may go with its last work, and takes the lock as it goes.
            lock.unlock();
            item.file.reset();
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<Item> queue_;
    std::int64_t submitted_ = 0, completed_ = 0;
    bool stop_ = false;
    std::vector<std::unique_ptr<unsigned char[]>> free_;
    int made_ = 0;
    int queues_ = 0;
    std::atomic<std::int64_t> ns_{0};
    std::thread thread_;
};

Writer& TheWriter() {
    // Never destroyed: files kept open by objects that outlive every other static (a cache of
    // lookups, say) still wait for their writes as they close at the program's end.
    static Writer* w = new Writer;
    return *w;
}

} // namespace

bool WriteAll(int fd, std::int64_t offset, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, n, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        offset += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

std::size_t ReadAll(int fd, std::int64_t offset, unsigned char* p, std::size_t n, bool* error) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, offset + static_cast<std::int64_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && error) *error = true;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

bool Truncate(int fd, std::int64_t length) {
    int r;
    do {
        r = ::ftruncate(fd, static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

std::int64_t LengthOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

FileQueue::FileQueue() { TheWriter().QueueMade(); }
FileQueue::~FileQueue() { TheWriter().QueueGone(); }

void SubmitWrite(const std::shared_ptr<FileQueue>& file, std::int64_t offset, const void* bytes,
                 std::size_t n) {
    FileQueue::Write w;
    w.offset = offset;
    w.size = n;
    w.copy = std::make_shared_for_overwrite<unsigned char[]>(std::max<std::size_t>(n, 1));
    if (n > 0) std::memcpy(w.copy.get(), bytes, n);
    TheWriter().Push(file, &w, {});
}

void SubmitWrite(const std::shared_ptr<FileQueue>& file, std::int64_t offset,
                 std::unique_ptr<unsigned char[]> room, std::size_t n) {
    FileQueue::Write w;
    w.offset = offset;
    w.size = n;
    w.room = std::move(room);
    TheWriter().Push(file, &w, {});
}

void SubmitResize(const std::shared_ptr<FileQueue>& file, std::int64_t length) {
    FileQueue::Write w;
    w.offset = length;
    w.resize = true;
    TheWriter().Push(file, &w, {});
}

void Submit(const std::shared_ptr<FileQueue>& file, std::function<void()> work) {
    TheWriter().Push(file, nullptr, std::move(work));
}

bool ReadThrough(FileQueue& file, std::int64_t offset, void* buf, std::size_t n) {
    return TheWriter().ReadThrough(file, offset, static_cast<unsigned char*>(buf), n);
}

std::vector<std::string> WaitFor(FileQueue& file) { return TheWriter().WaitFor(file); }
void WaitForAll() {
    if (!t_onWriter) TheWriter().WaitForAll();
}
bool OnWriterThread() { return t_onWriter; }
bool Start() { return TheWriter().Start(); }
void NoteMessage(FileQueue& file, std::string text) { TheWriter().NoteMessage(file, std::move(text)); }
std::unique_ptr<unsigned char[]> TakeBuffer() { return TheWriter().TakeBuffer(); }
void GiveBackBuffer(std::unique_ptr<unsigned char[]> buffer) {
    TheWriter().GiveBackBuffer(std::move(buffer));
}

WritesBehind::WritesBehind() { ++t_behindScopes; }
WritesBehind::~WritesBehind() { --t_behindScopes; }
bool WritesBehind::Here() { return t_behindScopes > 0; }

std::int64_t WriterNanoseconds() { return TheWriter().Nanoseconds(); }

} // namespace quarn::storewriter
