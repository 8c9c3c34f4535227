#include "scan/input/LineSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <minizip/unzip.h>
#include <zlib.h>

namespace quarn {

namespace {

constexpr std::size_t kBlockSize = 1 << 18;

class PlainStream final : public ByteStream {
  public:
    explicit PlainStream(int fd) : fd_(fd) {
        struct stat st {};
        if (fstat(fd_, &st) == 0) size_ = st.st_size;
    }
    ~PlainStream() override { ::close(fd_); }
    std::size_t Read(char* buf, std::size_t n) override {
        for (;;) {
            ssize_t r = ::read(fd_, buf, n);
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno == EINTR) continue;
            damage_ = std::string("read error: ") + std::strerror(errno);
            return 0;
        }
    }
    bool Restart() override { return ::lseek(fd_, 0, SEEK_SET) == 0; }
    bool Seek(std::int64_t offset) override { return ::lseek(fd_, offset, SEEK_SET) == offset; }
    std::int64_t Size() const override { return size_; }

  private:
    int fd_;
    std::int64_t size_ = 0;
};

class GzipStream final : public ByteStream {
  public:
    GzipStream(gzFile f, std::int64_t size) : f_(f), size_(size) {}
    ~GzipStream() override { gzclose(f_); }
    std::size_t Read(char* buf, std::size_t n) override {
        if (failed_) return 0;
        int r = gzread(f_, buf, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX / 2)));
        int err = Z_OK;
        const char* text = gzerror(f_, &err);
        if (r < 0 || (r == 0 && err != Z_OK && err != Z_STREAM_END)) {
            failed_ = true;
            damage_ = (err == Z_BUF_ERROR) ? std::string("the compressed data ends too early")
                                           : std::string(text && *text ? text : "corrupt compressed data");
            return 0;
        }
        return static_cast<std::size_t>(r);
    }
    bool Restart() override {
        failed_ = false;
        return gzrewind(f_) == 0;
    }
    std::int64_t Size() const override { return size_; }

  private:
    gzFile f_;
    std::int64_t size_;
    bool failed_ = false;
};

class ZipStream final : public ByteStream {
  public:
    ZipStream(unzFile z, std::int64_t size) : z_(z), size_(size) {}
    ~ZipStream() override {
        if (open_) unzCloseCurrentFile(z_);
        unzClose(z_);
    }
    // Positions on the first file entry at or after the current one and opens it.
    bool OpenFromCurrent(int status) {
        while (status == UNZ_OK) {
            unz_file_info64 info{};
            char name[1024];
            if (unzGetCurrentFileInfo64(z_, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK) {
                std::size_t len = std::strlen(name);
                bool folder = len > 0 && (name[len - 1] == '/' || name[len - 1] == '\\');
                if (!folder) {
                    int r = unzOpenCurrentFilePassword(z_, nullptr);
                    if (r == UNZ_OK) {
                        open_ = true;
                        expected_ = info.uncompressed_size;
                        read_ = 0;
                        return true;
                    }
                    NoteDamage("error " + std::to_string(r) + " with zipfile in unzOpenCurrentFilePassword");
                }
            }
            status = unzGoToNextFile(z_);
        }
        return false;
    }
    std::size_t Read(char* buf, std::size_t n) override {
        if (!open_) return 0;
        int r = unzReadCurrentFile(z_, buf, static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX / 2)));
        if (r > 0) {
            read_ += static_cast<std::uint64_t>(r);
            return static_cast<std::size_t>(r);
        }
        int c = unzCloseCurrentFile(z_);
        open_ = false;
        // Damaged deflate data can end an entry early without an error; its size tells.
        if (r < 0)
            NoteDamage("error " + std::to_string(r) + " with zipfile in unzReadCurrentFile");
        else if (c != UNZ_OK)
            NoteDamage("error " + std::to_string(c) + " with zipfile in unzCloseCurrentFile");
        else if (read_ != expected_)
            NoteDamage("an archive entry ends before its stated size");
        if (!damage_.empty()) stopped_ = true;
        return 0;
    }
    bool NextEntry() override {
        if (stopped_) return false;
        if (open_) {
            unzCloseCurrentFile(z_);
            open_ = false;
        }
        return OpenFromCurrent(unzGoToNextFile(z_));
    }
    bool Restart() override {
        if (open_) unzCloseCurrentFile(z_);
        open_ = false;
        stopped_ = false;
        damage_.clear();
        OpenFromCurrent(unzGoToFirstFile(z_));
        return true;
    }
    std::int64_t Size() const override { return size_; }

  private:
    void NoteDamage(const std::string& text) {
        if (damage_.empty()) damage_ = text;
    }
    unzFile z_;
    std::int64_t size_;
    bool open_ = false;
    bool stopped_ = false;
    std::uint64_t expected_ = 0, read_ = 0;
};

class MemoryStream final : public ByteStream {
  public:
    explicit MemoryStream(std::string content) : content_(std::move(content)) {}
    std::size_t Read(char* buf, std::size_t n) override {
        std::size_t k = std::min(n, content_.size() - pos_);
        std::memcpy(buf, content_.data() + pos_, k);
        pos_ += k;
        return k;
    }
    bool Restart() override {
        pos_ = 0;
        return true;
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(content_.size()); }

  private:
    std::string content_;
    std::size_t pos_ = 0;
};

// The gzip trailer holds the last member's size modulo 4 GiB: taken as the content's size,
// raised by 4 GiB steps while it is clearly below the compressed size (stored, incompressible
// data may come out a little smaller than its gzip file). For several members it is the last
// member's size; the line source's size then grows with what is read.
std::int64_t EstimateGzipSize(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    std::int64_t compressed = fstat(fd, &st) == 0 ? st.st_size : 0;
    unsigned char head[2] = {0, 0}, tail[4] = {0, 0, 0, 0};
    bool gzip = compressed >= 18 && ::pread(fd, head, 2, 0) == 2 && head[0] == 0x1f && head[1] == 0x8b &&
                ::pread(fd, tail, 4, compressed - 4) == 4;
    ::close(fd);
    if (!gzip) return compressed;
    std::int64_t size = static_cast<std::int64_t>(tail[0]) | (static_cast<std::int64_t>(tail[1]) << 8) |
                        (static_cast<std::int64_t>(tail[2]) << 16) |
                        (static_cast<std::int64_t>(tail[3]) << 24);
    // Deflate expands at most 1032 times: a smaller file cannot hold 4 GiB.
    if (compressed > (std::int64_t(1) << 32) / 1032)
        while (size < compressed - compressed / 32 - 64)
            size += std::int64_t(1) << 32;
    return size;
}

} // namespace

std::unique_ptr<ByteStream> OpenPlainStream(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PlainStream>(fd);
}

std::unique_ptr<ByteStream> OpenGzipStream(const std::filesystem::path& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        gzclose(f);
        return nullptr;
    }
    gzbuffer(f, 1 << 17);
    return std::make_unique<GzipStream>(f, EstimateGzipSize(path));
}

std::unique_ptr<ByteStream> OpenZipStream(const std::filesystem::path& path) {
    unzFile z = unzOpen64(path.c_str());
    if (!z) return nullptr;
    unz_global_info64 gi{};
    if (unzGetGlobalInfo64(z, &gi) != UNZ_OK) {
        unzClose(z);
        return nullptr;
    }
    std::int64_t total = 0;
    for (int s = unzGoToFirstFile(z); s == UNZ_OK; s = unzGoToNextFile(z)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK)
            total += static_cast<std::int64_t>(info.uncompressed_size);
    }
    auto stream = std::make_unique<ZipStream>(z, total);
    stream->OpenFromCurrent(unzGoToFirstFile(z));
    return stream;
}

namespace {

// Decompression on a thread of its own, a few blocks ahead of the reader, which then only cuts
// lines and parses them. The reader sees the bytes of the wrapped stream in their order, each
// entry's end and its damage text at the same read, as without the thread. The thread starts at
// the first read (a file opened only for its size starts none), stops at the end of each entry
// and is stopped and joined before the wrapped stream moves (next entry, restart, seek) or closes.
class ReadAheadStream final : public ByteStream {
  public:
    ReadAheadStream(std::unique_ptr<ByteStream> inner, std::function<std::unique_ptr<ByteStream>()> reopen)
        : inner_(std::move(inner)), reopen_(std::move(reopen)) {
        damage_ = inner_->Damage();
    }
    ~ReadAheadStream() override { Stop(); }

    std::size_t Read(char* buf, std::size_t n) override {
        if (!worker_.joinable() && !ended_) Start();
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !chunks_.empty(); });
        Chunk& c = chunks_.front();
        if (!c.damage.empty()) damage_ = c.damage;
        if (c.bytes.empty()) {
            ended_ = true; // the entry's end stays until the stream moves
            return 0;
        }
        const std::size_t k = std::min(n, c.bytes.size() - c.taken);
        std::memcpy(buf, c.bytes.data() + c.taken, k);
        c.taken += k;
        if (c.taken == c.bytes.size()) {
            spare_.push_back(std::move(c.bytes));
            chunks_.pop_front();
            room_.notify_one();
        }
        return k;
    }
    bool NextEntry() override {
        Stop();
        const bool moved = inner_->NextEntry();
        damage_ = inner_->Damage();
        return moved;
    }
    bool Restart() override {
        Stop();
        // Damage met ahead of the reader, which never saw it, may keep the wrapped stream from
        // going back (a gzip file in error does not rewind): read it afresh instead.
        if (!inner_->Damage().empty() && damage_.empty() && reopen_) {
            if (std::unique_ptr<ByteStream> fresh = reopen_()) {
                inner_ = std::move(fresh);
                return true;
            }
        }
        const bool done = inner_->Restart();
        damage_ = inner_->Damage();
        return done;
    }
    bool Seek(std::int64_t offset) override {
        Stop();
        const bool done = inner_->Seek(offset);
        damage_ = inner_->Damage();
        return done;
    }
    std::int64_t Size() const override { return inner_->Size(); }

  private:
    static constexpr std::size_t kChunk = 1 << 18;
    static constexpr std::size_t kDepth = 4;
    static constexpr std::size_t kPiece = 1 << 15;
    struct Chunk {
        std::vector<char> bytes; // empty: the end of the entry
        std::size_t taken = 0;
        std::string damage; // the wrapped stream's damage text once this read was done
    };

    void Start() {
        stop_ = false;
        worker_ = std::thread([this] { Produce(); });
    }
    void Produce() {
        for (bool end = false; !end;) {
            std::vector<char> bytes;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [this] { return stop_ || chunks_.size() < kDepth; });
                if (stop_) return;
                if (!spare_.empty()) {
                    bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            // In pieces: what a damaged piece held is lost with it, the pieces before it are kept.
            bytes.resize(kChunk);
            std::size_t filled = 0;
            while (filled < kChunk && !end) {
                const std::size_t n = inner_->Read(bytes.data() + filled, std::min(kPiece, kChunk - filled));
                filled += n;
                end = n == 0;
            }
            bytes.resize(filled);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!bytes.empty()) chunks_.push_back(Chunk{std::move(bytes), 0, {}});
                // The end of the entry comes with the damage the wrapped stream then tells.
                if (end) chunks_.push_back(Chunk{{}, 0, inner_->Damage()});
            }
            ready_.notify_one();
        }
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        if (worker_.joinable()) worker_.join();
        chunks_.clear();
        ended_ = false;
    }

    std::unique_ptr<ByteStream> inner_;
    std::function<std::unique_ptr<ByteStream>()> reopen_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Chunk> chunks_;
    std::vector<std::vector<char>> spare_;
    bool stop_ = false;
    bool ended_ = false; // the consumer met the end of the entry: no thread until the stream moves
};

} // namespace

std::unique_ptr<ByteStream> ReadAhead(std::function<std::unique_ptr<ByteStream>()> open) {
    std::unique_ptr<ByteStream> stream = open ? open() : nullptr;
    if (!stream) return stream;
    return std::make_unique<ReadAheadStream>(std::move(stream), std::move(open));
}

std::unique_ptr<ByteStream> OpenMemoryStream(std::vector<std::string> lines) {
    std::string content;
    for (std::string& l : lines) {
        content += l;
        if (l.empty() || l.back() != '\n') content += '\n';
    }
    return std::make_unique<MemoryStream>(std::move(content));
}

// ---- LineSource ------------------------------------------------------------------------------

LineSource::LineSource(std::unique_ptr<ByteStream> stream, bool dropShortLines)
    : stream_(std::move(stream)), dropShort_(dropShortLines),
      // A small input (a line in memory, a short log) needs no large block.
      block_(static_cast<std::size_t>(std::clamp<std::int64_t>(stream_->Size() + 16, 4096, kBlockSize))) {
    line_.reserve(8192);
    Sniff();
    firstEncoding_ = encoding_;
}

LineSource::~LineSource() = default;

bool LineSource::Fill() {
    if (entryEnded_) return false;
    if (pos_ == 0 && end_ == block_.size()) return true; // full: the caller consumes first
    if (pos_ > 0) {
        std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    std::size_t n = stream_->Read(block_.data() + end_, block_.size() - end_);
    if (!stream_->Damage().empty()) damaged_ = true;
    if (n == 0) {
        entryEnded_ = true;
        return false;
    }
    end_ += n;
    return true;
}

void LineSource::Sniff() {
    while (end_ - pos_ < 5 && Fill()) {
    }
    encoding_ = LineEncoding::Ansi;
    if (end_ - pos_ < 5) return; // four bytes or fewer: 8-bit text
    auto b = [&](int i) { return static_cast<unsigned char>(block_[pos_ + i]); };
    if (b(1) == 0 && b(3) == 0) {
        encoding_ = LineEncoding::Utf16Le;
    } else if (b(0) == 0xFE && b(1) == 0xFF) {
        encoding_ = LineEncoding::Utf16Be;
        pos_ += 2;
        pendingRaw_ += 2;
    } else if (b(0) == 0xFF && b(1) == 0xFE) {
        // A little-endian file with its byte-order mark is UTF-16 too, not 8-bit text.
        encoding_ = LineEncoding::Utf16Le;
        pos_ += 2;
        pendingRaw_ += 2;
    }
}

bool LineSource::NextEntry() {
    if (!stream_->NextEntry()) return false;
    pos_ = end_ = 0;
    entryEnded_ = false;
    midLine_ = false;
    Sniff();
    return true;
}

bool LineSource::Restart() {
    delivered_ = 0;
    pos_ = end_ = 0;
    entryEnded_ = false;
    midLine_ = false;
    pendingRaw_ = 0;
    if (!stream_->Restart()) return false;
    damaged_ = !stream_->Damage().empty();
    Sniff();
    return true;
}

bool LineSource::Seek(std::int64_t offset) {
    if (!stream_->Seek(offset)) return false;
    delivered_ = offset;
    pos_ = end_ = 0;
    entryEnded_ = false;
    midLine_ = true; // the first line read is a partial one
    pendingRaw_ = 0;
    return true;
}

std::string LineSource::TakeDamageMessage() {
    if (!damaged_ || damageTaken_) return {};
    damageTaken_ = true;
    return stream_->Damage();
}

bool LineSource::Next(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen) {
    for (;;) {
        bool got = encoding_ == LineEncoding::Ansi ? NextAnsi(line, rawBytes, maxLen)
                                                   : NextUtf16(line, rawBytes, maxLen);
        if (got) {
            delivered_ += rawBytes;
            highWater_ = std::max(highWater_, delivered_);
            return true;
        }
        if (!NextEntry()) return false;
    }
}

bool LineSource::NextAnsi(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen) {
    for (;;) {
        line_.clear();
        std::int64_t raw = pendingRaw_;
        bool startedMid = midLine_;
        bool terminated = false;
        bool haveView = false;
        for (;;) {
            if (pos_ == end_ && !Fill()) break;
            std::size_t avail = end_ - pos_;
            std::size_t room = maxLen - line_.size();
            std::size_t scan = std::min(avail, room);
            const char* start = block_.data() + pos_;
            const void* lf = std::memchr(start, '\n', scan);
            if (lf) {
                std::size_t n = static_cast<const char*>(lf) - start + 1;
                if (line_.empty()) {
                    line = std::string_view(start, n);
                    haveView = true;
                } else {
                    line_.append(start, n);
                }
                pos_ += n;
                raw += static_cast<std::int64_t>(n);
                terminated = true;
                break;
            }
            line_.append(start, scan);
            pos_ += scan;
            raw += static_cast<std::int64_t>(scan);
            if (scan == room) break; // the line reached the limit: the rest comes next time
        }
        if (!haveView) {
            // The end of the entry; after damaged data its unfinished last line is no record.
            if (!terminated && (line_.empty() || (damaged_ && line_.size() < maxLen))) {
                pendingRaw_ = raw;
                return false;
            }
            line = line_;
        }
        midLine_ = !terminated && line.size() >= maxLen;
        if (dropShort_ && !startedMid && !midLine_) {
            std::size_t len = line.size();
            if (len && line[len - 1] == '\n') --len;
            if (len && line[len - 1] == '\r') --len;
            if (len <= 10) {
                pendingRaw_ = raw;
                continue;
            }
        }
        pendingRaw_ = 0;
        rawBytes = raw;
        return true;
    }
}

int LineSource::UnitAt(std::size_t offset) {
    while (end_ - pos_ < offset + 2 && Fill()) {
    }
    if (end_ - pos_ < offset + 2) return -1;
    auto lo = static_cast<unsigned char>(block_[pos_ + offset]);
    auto hi = static_cast<unsigned char>(block_[pos_ + offset + 1]);
    return encoding_ == LineEncoding::Utf16Le ? (lo | (hi << 8)) : ((lo << 8) | hi);
}

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static const char kHex[] = "0123456789abcdef";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Every character from U+0100 up as its UTF-8 bytes, each written "%xx".
void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x100) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        AppendEscaped(out, static_cast<unsigned char>(0xC0 | (cp >> 6)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        AppendEscaped(out, static_cast<unsigned char>(0xE0 | (cp >> 12)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    } else {
        AppendEscaped(out, static_cast<unsigned char>(0xF0 | (cp >> 18)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
        AppendEscaped(out, static_cast<unsigned char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t EscapedLength(char32_t cp) { return cp < 0x100 ? 1 : cp < 0x800 ? 6 : cp < 0x10000 ? 9 : 12; }

} // namespace

bool LineSource::NextUtf16(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen) {
    line_.clear();
    std::int64_t raw = pendingRaw_;
    bool consumed = false;
    bool terminated = false;
    for (;;) {
        int u = UnitAt(0);
        if (u < 0) {
            if (end_ > pos_) { // an odd last byte
                raw += static_cast<std::int64_t>(end_ - pos_);
                pos_ = end_;
            }
            break;
        }
        if (u == 0x0A) {
            pos_ += 2;
            raw += 2;
            line_ += '\n';
            terminated = true;
            break;
        }
        if (u == 0x0D) {
            pos_ += 2;
            raw += 2;
            consumed = true;
            continue;
        }
        if (u == 0x0000 || u == 0x001A) {
            pos_ += 2;
            raw += 2;
            terminated = true;
            break;
        }
        char32_t cp = static_cast<char32_t>(u);
        int units = 1;
        if (u >= 0xD800 && u <= 0xDBFF) {
            int low = UnitAt(2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                     (static_cast<char32_t>(low) - 0xDC00);
                units = 2;
            } else {
                cp = 0xFFFD;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (line_.size() + EscapedLength(cp) > maxLen) break; // the rest comes next time
        pos_ += 2 * units;
        raw += 2 * units;
        consumed = true;
        AppendCodePoint(line_, cp);
    }
    if (!terminated && ((!consumed && line_.empty()) || (damaged_ && line_.size() + 12 <= maxLen))) {
        pendingRaw_ = raw;
        return false;
    }
    pendingRaw_ = 0;
    midLine_ = !terminated && line_.size() + 1 >= maxLen;
    line = line_;
    rawBytes = raw;
    return true;
}

} // namespace quarn
