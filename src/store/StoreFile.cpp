#include "store/StoreFile.h"

namespace quarn {

bool StoreFile::open(const std::filesystem::path& path, Mode mode) {
    close();
    const char* m = mode == Mode::ReadWrite ? "r+b" : mode == Mode::Create ? "w+b" : "rb";
    f_ = std::fopen(path.c_str(), m);
    if (!f_) return false;
    // The store reads and writes whole pages itself: a stream buffer would only copy twice.
    std::setvbuf(f_, nullptr, _IONBF, 0);
    if (std::fseek(f_, 0, SEEK_END) != 0) {
        close();
        return false;
    }
    const long end = std::ftell(f_);
    if (end < 0) {
        close();
        return false;
    }
    size_ = end;
    pos_ = end;
    return true;
}

void StoreFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    size_ = 0;
    pos_ = -1;
}

bool StoreFile::readAt(std::int64_t offset, void* buf, std::size_t n) {
    if (!f_ || !holds(offset, static_cast<std::int64_t>(n))) return false;
    if (pos_ != offset) {
        if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) {
            pos_ = -1;
            return false;
        }
        pos_ = offset;
    }
    const std::size_t got = std::fread(buf, 1, n, f_);
    if (got != n) {
        std::clearerr(f_);
        pos_ = -1;
        return false;
    }
    pos_ += static_cast<std::int64_t>(n);
    return true;
}

bool StoreFile::writeAt(std::int64_t offset, const void* buf, std::size_t n) {
    if (!f_ || offset < 0) return false;
    // A stream that last read must be positioned before it writes (and the other way round).
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) {
        pos_ = -1;
        return false;
    }
    const std::size_t put = std::fwrite(buf, 1, n, f_);
    if (put != n || std::fflush(f_) != 0) {
        std::clearerr(f_);
        pos_ = -1;
        // What reached the file may have grown it; learn the real size again.
        if (std::fseek(f_, 0, SEEK_END) == 0) {
            const long end = std::ftell(f_);
            if (end >= 0) size_ = end;
        }
        return false;
    }
    const std::int64_t endWrite = offset + static_cast<std::int64_t>(n);
    if (endWrite > size_) size_ = endWrite;
    // Reads after a write must seek again (the C stream rule).
    pos_ = -1;
    return true;
}

} // namespace quarn
