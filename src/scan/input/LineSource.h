// The lines of a log's bytes: a plain file, a gzip stream or the entries of a zip archive,
// read as a stream in large blocks and cut into lines of at most DataLog's read limit.
// 8-bit text is returned as it stands; UTF-16 goes through one converter (below U+0100 one
// byte, from U+0100 up percent-escaped UTF-8).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

enum class LineEncoding : int { Ansi = 0, Utf16Le = 1, Utf16Be = 2 };

// A source of bytes; one or more entries (a zip archive's files) read one after the other.
class ByteStream {
  public:
    virtual ~ByteStream() = default;
    // Up to n bytes of the current entry; 0 at its end. A damaged input ends the entry and
    // sets the damage text (shown once by the line source).
    virtual std::size_t Read(char* buf, std::size_t n) = 0;
    // Moves to the next entry; false when there is none.
    virtual bool NextEntry() { return false; }
    // Back to the start of the first entry; false when that fails.
    virtual bool Restart() = 0;
    // Moves to a byte offset of a plain file; false where the stream cannot seek.
    virtual bool Seek(std::int64_t) { return false; }
    // Size of the whole content in bytes (decompressed; estimated for gzip).
    virtual std::int64_t Size() const = 0;
    const std::string& Damage() const { return damage_; }

  protected:
    std::string damage_;
};

// A plain file; nullptr when it cannot be opened.
std::unique_ptr<ByteStream> OpenPlainStream(const std::filesystem::path& path);
// A gzip file (several members are read to the end); nullptr when it cannot be opened.
std::unique_ptr<ByteStream> OpenGzipStream(const std::filesystem::path& path);
// Every file entry of a zip archive in archive order; nullptr when it is no zip archive.
// Entry names are never used as paths.
std::unique_ptr<ByteStream> OpenZipStream(const std::filesystem::path& path);
// The stream `open` gives, read a few blocks ahead on a thread of its own (for the compressed
// ones, whose decompression then runs beside the parsing); `open` may be called again to go back
// to the start. nullptr when open gives none.
std::unique_ptr<ByteStream> ReadAhead(std::function<std::unique_ptr<ByteStream>()> open);
// Lines held in memory, each given as its bytes (a missing final LF is added).
std::unique_ptr<ByteStream> OpenMemoryStream(std::vector<std::string> lines);

class LineSource {
  public:
    // dropShortLines: archive content loses its lines of 10 characters or fewer (less a
    // final CR), as the archive readers always did.
    LineSource(std::unique_ptr<ByteStream> stream, bool dropShortLines);
    ~LineSource();

    // The next line (with its LF when it had one within the limit) into a view valid until
    // the next call; at most maxLen bytes (a longer line comes in pieces). rawBytes: the
    // input bytes the line took (its terminator and escapes included). False at the end.
    bool Next(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen);
    bool Restart();
    // Plain files only: continue at a byte offset.
    bool Seek(std::int64_t offset);
    LineEncoding Encoding() const { return firstEncoding_; }
    // The content's size: the stream's figure, or more once more was read (a gzip estimate).
    std::int64_t Size() const { return std::max(stream_->Size(), highWater_); }
    bool Damaged() const { return damaged_; }
    // The damage text, once: empty after the first call.
    std::string TakeDamageMessage();

  private:
    bool Fill();  // more bytes into the block; false at the end of the entry
    void Sniff(); // the encoding of the entry that starts now
    bool NextAnsi(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen);
    bool NextUtf16(std::string_view& line, std::int64_t& rawBytes, std::size_t maxLen);
    bool NextEntry();
    int UnitAt(std::size_t offset); // code unit at a byte offset from pos_, -1 past the end

    std::unique_ptr<ByteStream> stream_;
    bool dropShort_;
    std::vector<char> block_;
    std::size_t pos_ = 0, end_ = 0;
    bool entryEnded_ = false;
    bool entryStart_ = true;
    LineEncoding encoding_ = LineEncoding::Ansi;
    LineEncoding firstEncoding_ = LineEncoding::Ansi;
    bool firstEntry_ = true;
    bool midLine_ = false;        // the last piece ended without a terminator
    std::int64_t pendingRaw_ = 0; // bytes of a byte-order mark, counted with the next line
    std::string line_;
    bool damaged_ = false;
    bool damageTaken_ = false;
    std::int64_t delivered_ = 0; // input bytes of the lines returned since the start
    std::int64_t highWater_ = 0;
};

} // namespace quarn
