#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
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

// The rename is what the callers wait for; a folder that cannot be flushed (some file systems
// refuse fsync on folders) leaves the replacement in place all the same.
void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    Sync(fd);
    ::close(fd);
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

std::filesystem::path WriteFlushed(const std::filesystem::path& file, std::string_view bytes,
                                   bool ownerOnly) {
    std::filesystem::path temp;
    const int fd = CreateReplacement(file, ownerOnly, temp);
    if (fd < 0) return {};
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && Sync(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

bool Replace(const std::filesystem::path& file, std::string_view bytes, bool ownerOnly) {
    const std::filesystem::path temp = WriteFlushed(file, bytes, ownerOnly);
    return !temp.empty() && MoveIntoPlace(temp, file);
}

} // namespace

std::filesystem::path WriteReplacement(const std::filesystem::path& file, std::string_view bytes) {
    return WriteFlushed(file, bytes, false);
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
    bool ok = Sync(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(written.c_str());
        return false;
    }
    return MoveIntoPlace(written, file);
}

} // namespace quarn
