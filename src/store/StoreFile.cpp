#include "store/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Messages.h"
#include "store/StoreWriteClock.h"
#include "store/StoreWriter.h"

namespace quarn {

bool StoreFile::open(const std::filesystem::path& path, Mode mode) {
    close();
    // What another handle has handed to the writer must be in the file before it is read.
    storewriter::WaitForAll();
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

void StoreFile::writeBehind() {
    // Without a writer thread to be had the file's writes are made in the call, as before.
    if (fd_ < 0 || queue_ || !storewriter::Start()) return;
    queue_ = std::make_shared<storewriter::FileQueue>();
    queue_->fd = fd_;
    queue_->writtenSize = size_.load();
}

void StoreFile::waitForWrites() {
    if (!queue_ || storewriter::OnWriterThread()) return;
    std::vector<std::string> messages;
    {
        const StoreWriteTimer timer; // the wait is the writes' time
        messages = storewriter::WaitFor(*queue_);
    }
    for (const std::string& m : messages)
        ShowMessage(m);
}

bool StoreFile::settle() {
    waitForWrites();
    return !queue_ || !queue_->failed;
}

void StoreFile::afterWrites(std::function<void()> work, bool evenAfterFailure) {
    if (!queue_ || storewriter::OnWriterThread()) {
        work();
        return;
    }
    const auto q = queue_;
    storewriter::Submit(q, [q, work = std::move(work), evenAfterFailure] {
        if (evenAfterFailure || !q->failed) work();
    });
}

void StoreFile::noteLater(std::string text) {
    if (queue_)
        storewriter::NoteMessage(*queue_, std::move(text));
    else
        ShowMessage(text);
}

bool StoreFile::writeFailedBehind() const { return queue_ && queue_->failed; }

std::int64_t StoreFile::size() const {
    if (queue_ && storewriter::OnWriterThread()) return queue_->writtenSize;
    return size_;
}

bool StoreFile::stamp(std::int64_t& length, std::int64_t& writtenNs, bool& linked) const {
    const_cast<StoreFile*>(this)->waitForWrites();
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    length = st.st_size;
    writtenNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    linked = st.st_nlink > 0;
    return true;
}

void StoreFile::close() {
    waitForWrites();
    queue_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool StoreFile::readAt(std::int64_t offset, void* buf, std::size_t n) {
    if (fd_ < 0 || !holds(offset, static_cast<std::int64_t>(n))) return false;
    // The writer need not be waited for: what it has not written yet is read from its queue.
    if (queue_ && !storewriter::OnWriterThread()) return storewriter::ReadThrough(*queue_, offset, buf, n);
    return storewriter::ReadAll(fd_, offset, static_cast<unsigned char*>(buf), n) == n;
}

bool StoreFile::writeAt(std::int64_t offset, const void* buf, std::size_t n) {
    if (fd_ < 0 || offset < 0) return false;
    if (queue_ && !storewriter::OnWriterThread()) {
        if (queue_->failed) return false;
        storewriter::SubmitWrite(queue_, offset, buf, n);
        if (offset + static_cast<std::int64_t>(n) > size_) size_ = offset + static_cast<std::int64_t>(n);
        return true;
    }
    if (!storewriter::WriteAll(fd_, offset, static_cast<const unsigned char*>(buf), n)) {
        // What reached the file may have grown it; learn the real size again.
        size_ = storewriter::LengthOf(fd_);
        return false;
    }
    if (offset + static_cast<std::int64_t>(n) > size_) size_ = offset + static_cast<std::int64_t>(n);
    return true;
}

bool StoreFile::writeOwned(std::int64_t offset, std::unique_ptr<unsigned char[]> buf, std::size_t n) {
    if (!queue_ || storewriter::OnWriterThread()) {
        const bool ok = writeAt(offset, buf.get(), n);
        storewriter::GiveBackBuffer(std::move(buf));
        return ok;
    }
    if (fd_ < 0 || offset < 0 || queue_->failed) {
        storewriter::GiveBackBuffer(std::move(buf));
        return false;
    }
    storewriter::SubmitWrite(queue_, offset, std::move(buf), n);
    if (offset + static_cast<std::int64_t>(n) > size_) size_ = offset + static_cast<std::int64_t>(n);
    return true;
}

bool StoreFile::resize(std::int64_t length) {
    if (fd_ < 0 || length < 0) return false;
    if (queue_ && !storewriter::OnWriterThread()) {
        if (queue_->failed) return false;
        storewriter::SubmitResize(queue_, length);
        size_ = length;
        return true;
    }
    if (!storewriter::Truncate(fd_, length)) return false;
    size_ = length;
    return true;
}

} // namespace quarn
