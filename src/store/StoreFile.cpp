#include "store/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quarn {

bool StoreFile::open(const std::filesystem::path& path, Mode mode) {
    close();
    const int flags = mode == Mode::ReadWrite ? O_RDWR
                      : mode == Mode::Create  ? O_RDWR | O_CREAT | O_TRUNC
                                              : O_RDONLY;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    size_ = st.st_size;
    return true;
}

bool StoreFile::stamp(std::int64_t& length, std::int64_t& writtenNs, bool& linked) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    length = st.st_size;
    writtenNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    linked = st.st_nlink > 0;
    return true;
}

void StoreFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool StoreFile::readAt(std::int64_t offset, void* buf, std::size_t n) {
    if (fd_ < 0 || !holds(offset, static_cast<std::int64_t>(n))) return false;
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, n, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        offset += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool StoreFile::writeAt(std::int64_t offset, const void* buf, std::size_t n) {
    if (fd_ < 0 || offset < 0) return false;
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t put = ::pwrite(fd_, p, n, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // What reached the file may have grown it; learn the real size again.
            struct stat st {};
            if (::fstat(fd_, &st) == 0) size_ = st.st_size;
            return false;
        }
        p += put;
        offset += put;
        n -= static_cast<std::size_t>(put);
        if (offset > size_) size_ = offset;
    }
    return true;
}

bool StoreFile::resize(std::int64_t length) {
    if (fd_ < 0 || length < 0) return false;
    int r;
    do {
        r = ::ftruncate(fd_, static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    if (r != 0) return false;
    size_ = length;
    return true;
}

} // namespace quarn
