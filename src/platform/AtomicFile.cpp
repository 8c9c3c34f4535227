#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

bool WriteAllAt(int fd, std::string_view bytes, std::size_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool Sync(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool FsyncFile(int fd) { return Sync(fd); }

} // namespace

DeferredFileFlush& DeferredFileFlushHook() {
    static DeferredFileFlush flush = FsyncFile;
    return flush;
}

namespace {

bool FileSync(int fd) { return DeferredFileFlushHook()(fd); }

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

// Held by every rename into place and by a take-back from its check to its unlink, so that a
// take-back never removes a replacement renamed there in between.
std::mutex g_placeMutex;

// Takes fd's file, whose bytes could not be flushed, out of its place again unless a later
// replacement took that place already: the file is then as if its commit had failed.
void TakeBack(int fd, const std::filesystem::path& file) {
    const std::lock_guard<std::mutex> lock(g_placeMutex);
    struct stat own {};
    struct stat placed {};
    if (::fstat(fd, &own) == 0 && ::lstat(file.c_str(), &placed) == 0 && own.st_dev == placed.st_dev &&
        own.st_ino == placed.st_ino)
        ::unlink(file.c_str());
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

void SyncFolderNow(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Sync(fd);
    ::close(fd);
}

// The flushes waiting while a DeferredFolderSyncs lives, taken in turn by a few workers: folders
// after their renames, and the bytes of replacements renamed before they were flushed (each
// with its folder after it). A folder already waiting takes no second entry: its flush starts
// after every rename made so far. Never destroyed, so that no thread outlives it at exit;
// nothing waits in it then, as the last DeferredFolderSyncs drains it.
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
        idle_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
    }

    std::vector<std::filesystem::path> Settle() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
        return std::exchange(unflushed_, {});
    }

    bool Active() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return scopes_ > 0;
    }

    // false when no DeferredFolderSyncs lives (or no worker can be had): the caller flushes the
    // folder itself.
    bool Defer(const std::filesystem::path& folder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (scopes_ == 0) return false;
        for (const Entry& e : waiting_)
            if (e.folder == folder) return true;
        return Push(Entry{folder, -1, {}});
    }

    // Takes fd, the replacement now renamed to file; false (fd left to the caller) when no
    // DeferredFolderSyncs lives, too many wait already or no worker can be had.
    bool DeferFile(int fd, const std::filesystem::path& file) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (scopes_ == 0 || files_ >= kMostFiles || !Push(Entry{FolderOf(file), fd, file})) return false;
        ++files_;
        return true;
    }

  private:
    struct Entry {
        std::filesystem::path folder;
        int fd; // -1: the folder alone
        std::filesystem::path file;
    };
    // Each waiting replacement holds a descriptor open.
    static constexpr int kMostFiles = 256;

    // false (nothing queued) when no worker can be started: the caller flushes.
    bool Push(Entry e) {
        // Several files' flushes wait for the disk side by side, and share its journal commits.
        if (idleWorkers_ == 0 && workers_.size() < kWorkers) {
            try {
                workers_.emplace_back([this] { Work(); });
                ++idleWorkers_;
            } catch (const std::system_error&) {
                if (workers_.empty()) return false;
            }
        }
        waiting_.push_back(std::move(e));
        wake_.notify_one();
        return true;
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !waiting_.empty(); });
            Entry e = std::move(waiting_.front());
            waiting_.pop_front();
            // A later entry of the same folder flushes it after this one's rename.
            bool folderLater = false;
            for (const Entry& w : waiting_)
                folderLater = folderLater || w.folder == e.folder;
            ++busy_;
            --idleWorkers_;
            lock.unlock();
            bool flushed = true;
            if (e.fd >= 0) {
                flushed = FileSync(e.fd);
                if (!flushed) TakeBack(e.fd, e.file);
                ::close(e.fd);
            }
            // A take-back's unlink may come after the later entry's folder flush.
            if (!folderLater || !flushed) SyncFolderNow(e.folder);
            lock.lock();
            if (e.fd >= 0) --files_;
            if (!flushed) unflushed_.push_back(std::move(e.file));
            --busy_;
            ++idleWorkers_;
            if (waiting_.empty() && busy_ == 0) idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Entry> waiting_;
    std::vector<std::filesystem::path> unflushed_;
    int files_ = 0;
    int busy_ = 0;        // workers flushing
    int idleWorkers_ = 0; // workers waiting for an entry
    int scopes_ = 0;
    static constexpr std::size_t kWorkers = 4;
    std::vector<std::thread> workers_;
};

// The rename is what the callers wait for; a folder that cannot be flushed (some file systems
// refuse fsync on folders) leaves the replacement in place all the same.
void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = FolderOf(file);
    if (!FolderSyncQueue::The().Defer(folder)) SyncFolderNow(folder);
}

bool MoveIntoPlace(const std::filesystem::path& written, const std::filesystem::path& file) {
    bool moved = false;
    {
        const std::lock_guard<std::mutex> lock(g_placeMutex);
        moved = ::rename(written.c_str(), file.c_str()) == 0;
    }
    if (!moved) {
        ::unlink(written.c_str());
        return false;
    }
    SyncFolder(file);
    return true;
}

// While flushes are deferred, renames written over no file (false: a file stands there, or the
// flushes are not deferred, or the file system cannot tell; the caller then flushes first).
bool RenameOverNothing(const std::filesystem::path& written, const std::filesystem::path& file) {
    if (!FolderSyncQueue::The().Active()) return false;
    return ::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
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

// Whether a replacement of target is flushed by its writer: always, but while flushes are
// deferred only when a file stands there, whose commit must have the bytes on disk before its
// rename anyway (the writer's thread then waits for them, not the committing one); a file that
// takes the place of none is flushed by the workers after its rename.
bool FlushOnWriting(const std::filesystem::path& target) {
    struct stat st {};
    return !FolderSyncQueue::The().Active() || ::lstat(target.c_str(), &st) == 0;
}

// remember: the replacement is for CommitReplacement, which then need not flush it again.
std::filesystem::path WriteFlushed(const std::filesystem::path& file, std::string_view bytes, bool ownerOnly,
                                   bool remember) {
    std::filesystem::path temp;
    const int fd = CreateReplacement(file, ownerOnly, temp);
    if (fd < 0) return {};
    const bool flush = FlushOnWriting(file);
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && (!flush || Sync(fd));
    if (ok && flush && remember) RememberFlushed(fd, temp);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

bool Replace(const std::filesystem::path& file, std::string_view bytes, bool ownerOnly) {
    const std::filesystem::path temp = WriteFlushed(file, bytes, ownerOnly, true);
    return !temp.empty() && CommitReplacement(temp, file);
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
    target_ = file;
    failed_ = fd_ < 0;
    flushesAtFinish_ = FlushOnWriting(file);
    return !failed_;
}

bool ReplacementWriter::Append(std::string_view bytes) {
    if (failed_ || fd_ < 0) return false;
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
        Fail();
        return false;
    }
    // The disk starts on each piece while the next is made, so that Finish has little left to
    // wait for; a refusal is of no account, Finish flushes all the same. Not for a file whose
    // flush is deferred: starting the writeback makes the writer queue its own disk requests, and
    // the block layer's throttle holds the writer (a report thread) until the disk takes them.
    if (flushesAtFinish_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool ReplacementWriter::Overwrite(std::size_t offset, std::string_view bytes) {
    if (failed_ || fd_ < 0) return false;
    if (!WriteAllAt(fd_, bytes, offset)) {
        Fail();
        return false;
    }
    return true;
}

bool ReplacementWriter::PutAt(std::size_t offset, std::string_view bytes) const {
    if (failed_ || fd_ < 0) return false;
    {
        const std::lock_guard lock(putting_);
        if (!WriteAllAt(fd_, bytes, offset)) return false;
    }
    // As Append: the disk starts on the piece while the next is made.
    if (flushesAtFinish_)
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(bytes.size()),
                          SYNC_FILE_RANGE_WRITE);
    return true;
}

std::filesystem::path ReplacementWriter::Finish() {
    if (failed_ || fd_ < 0) {
        Fail();
        return {};
    }
    const bool flush = FlushOnWriting(target_);
    bool ok = !flush || Sync(fd_);
    if (ok && flush) RememberFlushed(fd_, path_);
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
    const bool flushed = FlushedUnchanged(fd, written);
    if (!flushed && RenameOverNothing(written, file)) {
        // Nothing stored is lost if its bytes reach the disk after the rename: a worker
        // flushes them, and the run ends only once they are there.
        if (!FolderSyncQueue::The().DeferFile(fd, file)) {
            const bool ok = Sync(fd);
            if (!ok) TakeBack(fd, file);
            ::close(fd);
            SyncFolder(file);
            return ok;
        }
        return true;
    }
    bool ok = flushed || Sync(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(written.c_str());
        return false;
    }
    return MoveIntoPlace(written, file);
}

DeferredFolderSyncs::DeferredFolderSyncs() { FolderSyncQueue::The().Begin(); }

DeferredFolderSyncs::~DeferredFolderSyncs() { FolderSyncQueue::The().End(); }

std::vector<std::filesystem::path> DeferredFolderSyncs::Settle() { return FolderSyncQueue::The().Settle(); }

} // namespace quarn
