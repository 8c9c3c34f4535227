#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace quarn {

namespace {

std::atomic<unsigned> g_replacements{0};

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool Sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// What identifies a replacement's bytes as the ones its writer flushed: any later write or
// change of the file moves its change time.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long changedSec = 0;
    long changedNsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, static_cast<long>(st.st_ctim.tv_sec),
            static_cast<long>(st.st_ctim.tv_nsec)};
}

// Replacements this process wrote and flushed itself, so that their commit need not wait for a
// second flush of the same bytes.
std::mutex g_flushedMutex;
std::map<std::string, Stamp> g_flushed;

void RememberFlushed(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    const std::lock_guard<std::mutex> lock(g_flushedMutex);
    g_flushed[path.string()] = StampOf(st);
}

// True when fd is still the replacement flushed at path and unchanged since; forgets it either way.
bool FlushedUnchanged(int fd, const std::filesystem::path& path) {
    Stamp flushed;
    {
        const std::lock_guard<std::mutex> lock(g_flushedMutex);
        const auto it = g_flushed.find(path.string());
        if (it == g_flushed.end()) return false;
        flushed = it->second;
        g_flushed.erase(it);
    }
    struct stat st {};
    return ::fstat(fd, &st) == 0 && StampOf(st) == flushed;
}

void SyncFolderNow(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Sync(fd);
    ::close(fd);
}

// The folders waiting for their flush while a DeferredFolderSyncs lives, flushed in turn by one
// worker. A folder already waiting takes no second entry: its flush comes after every rename
// made so far. Never destroyed, so that no thread outlives it at exit; nothing waits in it then,
// as the last DeferredFolderSyncs drains it.
class FolderSyncQueue {
  public:
    static FolderSyncQueue& The() {
        static FolderSyncQueue* queue = new FolderSyncQueue;
        return *queue;
    }

    void Begin() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++scopes_;
    }

    void End() {
        std::unique_lock<std::mutex> lock(mutex_);
        --scopes_;
        idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
    }

    // false when no DeferredFolderSyncs lives: the caller flushes the folder itself.
    bool Defer(const std::filesystem::path& folder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (scopes_ == 0) return false;
        for (const auto& f : waiting_)
            if (f == folder) return true;
        waiting_.push_back(folder);
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        wake_.notify_one();
        return true;
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            const std::filesystem::path folder = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
            lock.unlock();
            SyncFolderNow(folder);
            lock.lock();
            busy_ = false;
            if (waiting_.empty()) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::filesystem::path> waiting_;
    bool busy_ = false;
    int scopes_ = 0;
    std::thread worker_;
};

// The rename is what the callers wait for; a folder that cannot be flushed (some file systems
// refuse fsync on folders) leaves the replacement in place all the same.
void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (!FolderSyncQueue::The().Defer(folder)) SyncFolderNow(folder);
}

bool MoveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& file) {
    if (::rename(written.c_str(), file.c_str()) != 0) {
        ::unlink(written.c_str());
        return false;
    }
    SyncFolder(file);
    return true;
}

} // namespace

std::filesystem::path ReplacementName(const std::filesystem::path& file) {
    std::filesystem::path temp = file;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(g_replacements.fetch_add(1)) + ".tmp";
    return temp;
}

namespace {

// A new replacement beside file, open for writing (its name in temp), with the permissions of
// the file it replaces or the owner's alone; -1 (temp empty) when none can be made.
int CreateReplacement(const std::filesystem::path& file, bool ownerOnly, std::filesystem::path& temp) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = ReplacementName(file);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        temp.clear();
        return -1;
    }
    struct stat old {};
    if (ownerOnly)
        ::fchmod(fd, 0600);
    else if (::stat(file.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    return fd;
}

// remember: the replacement is for CommitReplacement, which then need not flush it again.
std::filesystem::path WriteFlushed(const std::filesystem::path& file, std::string_view bytes, bool ownerOnly,
                                   bool remember) {
    std::filesystem::path temp;
    const int fd = CreateReplacement(file, ownerOnly, temp);
    if (fd < 0) return {};
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && Sync(fd);
    if (ok && remember) RememberFlushed(fd, temp);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

bool Replace(const std::filesystem::path& file, std::string_view bytes, bool ownerOnly) {
    const std::filesystem::path temp = WriteFlushed(file, bytes, ownerOnly, false);
    return !temp.empty() && MoveIntoPlace(temp, file);
}

} // namespace

std::filesystem::path WriteReplacement(const std::filesystem::path& file, std::string_view bytes) {
    return WriteFlushed(file, bytes, false, true);
}

ReplacementWriter::~ReplacementWriter() { Fail(); }

void ReplacementWriter::Fail() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    failed_ = true;
}

bool ReplacementWriter::Open(const std::filesystem::path& file) {
    Fail();
    fd_ = CreateReplacement(file, false, path_);
    failed_ = fd_ < 0;
    return !failed_;
}

bool ReplacementWriter::Append(std::string_view bytes) {
    if (failed_ || fd_ < 0) return false;
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
        Fail();
        return false;
    }
    // The disk starts on each piece while the next is made, so that Finish has little left to
    // wait for; a refusal is of no account, Finish flushes all the same.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool ReplacementWriter::Overwrite(std::size_t offset, std::string_view bytes) {
    if (failed_ || fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w =
            ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            Fail();
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

std::filesystem::path ReplacementWriter::Finish() {
    if (failed_ || fd_ < 0) {
        Fail();
        return {};
    }
    bool ok = Sync(fd_);
    if (ok) RememberFlushed(fd_, path_);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok) {
        Fail();
        return {};
    }
    return std::exchange(path_, {});
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes) {
    return Replace(file, bytes, false);
}

bool ReplacePrivateFileContents(const std::filesystem::path& file, std::string_view bytes) {
    return Replace(file, bytes, true);
}

bool CommitReplacement(const std::filesystem::path& written, const std::filesystem::path& file) {
    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(written.c_str());
        return false;
    }
    // A replacement this process flushed and nobody changed since needs no second flush.
    bool ok = FlushedUnchanged(fd, written) || Sync(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(written.c_str());
        return false;
    }
    return MoveIntoPlace(written, file);
}

DeferredFolderSyncs::DeferredFolderSyncs() { FolderSyncQueue::The().Begin(); }

DeferredFolderSyncs::~DeferredFolderSyncs() { FolderSyncQueue::The().End(); }

} // namespace quarn
