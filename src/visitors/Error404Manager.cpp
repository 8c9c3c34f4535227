#include "visitors/Error404Manager.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/AsciiText.h"
#include "platform/Bytes.h"

namespace quarn {

namespace fs = std::filesystem;

namespace {

constexpr char kLostLine[] = "-\n";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) {
            return false;
        }
    }
    return true;
}

// A raw line stays one line of the text file: appended to out with its line break.
void AppendOneLine(std::string& out, std::string_view raw) {
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) {
        raw.remove_suffix(1);
    }
    const std::size_t from = out.size();
    out.append(raw);
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] == '\n' || out[i] == '\r') {
            out[i] = ' ';
        }
    }
    out += '\n';
}

// The stored form of a referrer (see StoredReferrer), as a part of it.
std::string_view StoredReferrerPart(std::string_view referrer) {
    if (StartsWithNoCase(referrer, "http://")) {
        referrer.remove_prefix(7);
    } else if (StartsWithNoCase(referrer, "https://")) {
        referrer.remove_prefix(8);
    }
    if (StartsWithNoCase(referrer, "www.")) {
        referrer.remove_prefix(4);
    }
    if (referrer.size() > kError404ReferrerLength) {
        referrer = referrer.substr(0, kError404ReferrerLength);
    }
    return referrer.empty() ? std::string_view("-") : referrer;
}

constexpr std::size_t kLineNumberAt = 4 + kError404ReferrerLength;

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

} // namespace

std::string StoredReferrer(std::string_view referrer) { return std::string(StoredReferrerPart(referrer)); }

void Error404Manager::RecordHit(std::int32_t pageId, std::string_view url, std::string_view referrer,
                                std::string_view rawLine) {
    if (!enabled_) {
        return;
    }
    const std::string_view stored = StoredReferrerPart(referrer);
    Error404PageCount& page = counts_[pageId];
    ++page.count;
    auto counted = page.referrers.find(stored);
    if (counted == page.referrers.end()) {
        counted = page.referrers.emplace(std::string(stored), 0).first;
    }
    ++counted->second;
    if (url == "/favicon.ico" || url == "/favicon.gif") {
        return;
    }
    const std::size_t at = queuedRecords_.size();
    queuedRecords_.resize(at + kError404RecordSize, '\0');
    le::PutI32(queuedRecords_.data() + at, pageId);
    stored.copy(queuedRecords_.data() + at + 4, kError404ReferrerLength);
    AppendOneLine(queuedLines_, rawLine);
    if (++queued_ >= kError404QueueLimit) {
        Flush();
    }
}

void Error404Manager::StartAppending() {
    // Files left by an earlier manager (a crash between the two writes, a damaged file) are
    // brought back to one complete line per whole record before anything is appended, so that
    // the next record and its line get the same number.
    std::error_code ec;
    std::uintmax_t size = fs::file_size(RecordFilePath(), ec);
    if (ec) {
        size = 0;
    } else if (size % kError404RecordSize != 0) {
        size -= size % kError404RecordSize;
        fs::resize_file(RecordFilePath(), size, ec);
    }
    const std::int64_t records = static_cast<std::int64_t>(size / kError404RecordSize);
    std::int64_t lines = 0;
    std::uintmax_t keep = 0; // bytes up to the end of the last line kept
    {
        std::ifstream in(TextFilePath(), std::ios::binary);
        char buf[8192];
        std::uintmax_t offset = 0;
        while (in && lines < records) {
            in.read(buf, sizeof buf);
            for (std::streamsize i = 0; i < in.gcount() && lines < records; ++i) {
                if (buf[i] == '\n') {
                    ++lines;
                    keep = offset + static_cast<std::uintmax_t>(i) + 1;
                }
            }
            offset += static_cast<std::uintmax_t>(in.gcount());
        }
    }
    if (fs::exists(TextFilePath(), ec)) {
        fs::resize_file(TextFilePath(), keep, ec);
    }
    if (lines < records) {
        std::ofstream out(TextFilePath(), std::ios::binary | std::ios::app);
        for (; lines < records; ++lines) {
            out << kLostLine;
        }
    }
    linesWritten_ = records;
}

bool Error404Manager::Flush() {
    if (queued_ == 0) {
        return true;
    }
    if (linesWritten_ < 0) {
        StartAppending();
    }
    std::string records;
    std::string lines;
    records.swap(queuedRecords_);
    lines.swap(queuedLines_);
    std::int64_t line = linesWritten_;
    for (std::size_t at = 0; at < records.size(); at += kError404RecordSize) {
        le::PutI32(records.data() + at + kLineNumberAt, static_cast<std::int32_t>(line++));
    }
    queued_ = 0;

    std::error_code ec;
    fs::create_directories(folder_, ec);
    bool ok = false;
    {
        File text{std::fopen(TextFilePath().c_str(), "ab")};
        File rec{std::fopen(RecordFilePath().c_str(), "ab")};
        if (text.f && rec.f) {
            // The lines first: a record never points past the text file.
            ok = std::fwrite(lines.data(), 1, lines.size(), text.f) == lines.size() &&
                 std::fflush(text.f) == 0;
            ok = ok && std::fwrite(records.data(), 1, records.size(), rec.f) == records.size() &&
                 std::fflush(rec.f) == 0;
        }
    }
    if (ok) {
        linesWritten_ = line;
    } else {
        writeFailed_ = true;
        linesWritten_ = -1; // count again before the next write
    }
    return ok;
}

Error404Manager::RecordNumbers Error404Manager::LoadRecords() {
    Flush();
    RecordNumbers numbers;
    recordLines_.clear();
    std::ifstream in(RecordFilePath(), std::ios::binary);
    char record[kError404RecordSize];
    std::int32_t number = 0;
    while (in.read(record, sizeof record)) {
        const std::int32_t pageId = le::GetI32(record);
        const char* ref = record + 4;
        std::size_t length = 0;
        while (length < kError404ReferrerLength && ref[length] != '\0') {
            ++length;
        }
        numbers[pageId][std::string(ref, length)].push_back(number++);
        recordLines_.push_back(le::GetI32(record + 4 + kError404ReferrerLength));
    }
    return numbers;
}

const std::vector<std::string>& Error404Manager::LoadTextLines() {
    if (recordLines_.empty() || queued_ != 0) {
        LoadRecords();
    }
    std::vector<std::string> fileLines;
    std::ifstream in(TextFilePath(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        line += '\n';
        fileLines.push_back(std::move(line));
        line.clear();
    }
    textLines_.clear();
    textLines_.reserve(recordLines_.size());
    // Each line is moved to the first record that names it, and copied from there for a record
    // that names it again (a damaged file): two copies of every line would be held at once.
    std::vector<std::int32_t> firstRecord(fileLines.size(), -1);
    for (std::int32_t at : recordLines_) {
        // A record whose line is lost (a damaged file) still takes its line, so that the lines of
        // the other records keep their numbers.
        if (at < 0 || static_cast<std::size_t>(at) >= fileLines.size()) {
            textLines_.emplace_back(kLostLine);
            continue;
        }
        std::int32_t& first = firstRecord[static_cast<std::size_t>(at)];
        if (first >= 0) {
            textLines_.push_back(textLines_[static_cast<std::size_t>(first)]);
        } else {
            first = static_cast<std::int32_t>(textLines_.size());
            textLines_.push_back(std::move(fileLines[static_cast<std::size_t>(at)]));
        }
    }
    return textLines_;
}

void Error404Manager::Reset() {
    counts_.clear();
    queuedRecords_.clear();
    queuedLines_.clear();
    queued_ = 0;
    recordLines_.clear();
    textLines_.clear();
    linesWritten_ = -1;
    writeFailed_ = false;
    std::error_code ec;
    fs::remove(RecordFilePath(), ec);
    fs::remove(TextFilePath(), ec);
}

} // namespace quarn
