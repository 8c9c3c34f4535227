// The optimiser object and its file KWOptimizer.db.
#include "ppc/KWOptimizer.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "goals/Action.h"
#include "goals/ActionDef.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"

namespace quarn {

namespace {

// The whole file, or its first `limit` bytes; false when it is missing or does not open. `size` is
// the whole file's size. The file holds ~400 bytes a phrase, so a month of a busy site makes it
// megabytes: what needs only the header reads only the header.
bool ReadFile(const std::filesystem::path& path, std::string& bytes, std::size_t& size,
              std::size_t limit = std::string::npos) {
    bytes.clear();
    size = 0;
    if (path.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    if (limit == std::string::npos) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        size = bytes.size();
        return true;
    }
    bytes.resize(limit);
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    const std::uintmax_t whole = std::filesystem::file_size(path, ec);
    size = ec ? bytes.size() : static_cast<std::size_t>(std::max<std::uintmax_t>(whole, bytes.size()));
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::size_t size = 0;
    return ReadFile(path, bytes, size);
}

// The number of complete records a file of `size` bytes holds, whatever its header (the first
// bytes of `head`) claims: a damaged count (negative, or beyond the file) never reads past the end
// or loses the records before it.
std::size_t RecordCount(const std::string& head, std::size_t size) {
    if (head.size() < 12) return 0;
    const std::int32_t stored = le::GetI32(head.data() + 8);
    if (stored <= 0 || size < kKeywordFileHeader) return 0;
    const std::size_t complete = (size - kKeywordFileHeader) / kKeywordRecordSize;
    return std::min(static_cast<std::size_t>(stored), complete);
}

void PutHeader(std::string& out, std::int32_t chosen, std::int32_t conversion, std::int32_t count) {
    char header[kKeywordFileHeader] = {};
    le::PutI32(header, chosen);
    le::PutI32(header + 4, conversion);
    le::PutI32(header + 8, count);
    out.append(header, sizeof header);
}

} // namespace

KWOptimizer::KWOptimizer() = default;
KWOptimizer::~KWOptimizer() = default;

void KWOptimizer::SetPeriod(std::string_view first, std::string_view last) {
    firstDate_.assign(first);
    lastDate_.assign(last);
}

bool KWOptimizer::Cumulative() const { return project_ && project_->IsCumulative(); }
const GoalState* KWOptimizer::Goals() const { return project_ ? project_->Goals() : nullptr; }

std::filesystem::path KWOptimizer::FilePath() const {
    if (!project_) return {};
    return project_->ResultFolder() / kKeywordFileName;
}

bool KWOptimizer::HasData() const {
    std::string head;
    std::size_t size = 0;
    return ReadFile(FilePath(), head, size, kKeywordFileHeader) && RecordCount(head, size) > 0;
}

namespace {

std::int32_t CounterOf(const KeywordStats& stats, int i) { return stats.Counter(i); }
std::int32_t CounterOf(const std::array<std::int32_t, KeywordStats::kCounterCount>& counters, int i) {
    return counters[static_cast<std::size_t>(i)];
}

} // namespace

bool KWOptimizer::SaveDb() {
    const std::filesystem::path path = FilePath();
    if (path.empty()) return false;
    std::int32_t chosen = -1;
    std::string old;
    std::size_t oldSize = 0;
    if (ReadFile(path, old, oldSize, kKeywordFileHeader) && old.size() >= 4) chosen = le::GetI32(old.data());
    if (keywords_.empty() && fed_.empty()) return true;

    // The file goes out in pieces: it is saved beside the referrer reports, when the run holds
    // the most, and a whole copy of it would take as much again as the keywords themselves.
    constexpr std::size_t kPiece = 256 << 10;
    std::string out;
    out.reserve(kPiece + kKeywordRecordSize);
    // The records fed flat are written as they lie (they are in key order): the map is not made.
    PutHeader(out, chosen, conversionColumn_,
              static_cast<std::int32_t>(fed_.empty() ? keywords_.size() : fed_.size()));
    ReplacementWriter file;
    bool ok = file.Open(path);
    char record[kKeywordRecordSize];
    const auto write = [&](const auto& records) {
        for (const auto& [phrase, stats] : records) {
            if (!ok) break;
            std::fill(std::begin(record), std::end(record), '\0');
            std::copy_n(phrase.data(), std::min(phrase.size(), kKeywordPhraseWidth), record);
            for (int i = 0; i < KeywordStats::kCounterCount; ++i)
                le::PutI32(record + kKeywordPhraseWidth + 4 * i, CounterOf(stats, i));
            out.append(record, sizeof record);
            if (out.size() >= kPiece) {
                ok = file.Append(out);
                out.clear();
            }
        }
    };
    if (fed_.empty())
        write(keywords_);
    else
        write(fed_);
    ok = ok && file.Append(out);
    const std::filesystem::path written = ok ? file.Finish() : std::filesystem::path();
    return !written.empty() && CommitReplacement(written, path);
}

void KWOptimizer::LoadDb(std::int32_t& chosenColumn, std::int32_t& conversionColumn) {
    const bool loadAlways = conversionColumn == 0;
    chosenColumn = -1;
    const bool records = Cumulative() || loadAlways;
    std::string bytes;
    std::size_t size = 0;
    if (!ReadFile(FilePath(), bytes, size, records ? std::string::npos : kKeywordFileHeader)) return;
    if (bytes.size() >= 4) chosenColumn = le::GetI32(bytes.data());
    if (bytes.size() >= 8) conversionColumn = le::GetI32(bytes.data() + 4);
    if (!records) return;

    TakeFed();
    const std::size_t count = RecordCount(bytes, size);
    for (std::size_t r = 0; r < count; ++r) {
        const char* record = bytes.data() + kKeywordFileHeader + r * kKeywordRecordSize;
        const char* end = std::find(record, record + kKeywordPhraseWidth, '\0');
        KeywordStats stats;
        for (int i = 0; i < KeywordStats::kCounterCount; ++i)
            stats.Counter(i) = le::GetI32(record + kKeywordPhraseWidth + 4 * i);
        std::copy_n(record + kKeywordPhraseWidth + 4 * KeywordStats::kCounterCount,
                    stats.reservedBytes.size(), stats.reservedBytes.begin());
        keywords_.try_emplace(std::string(record, end), stats);
    }
}

bool KWOptimizer::SaveChosenColumn(std::int32_t column) {
    const std::filesystem::path path = FilePath();
    if (path.empty()) return false;
    std::string bytes;
    if (ReadWholeFile(path, bytes) && bytes.size() >= 4) {
        le::PutI32(bytes.data(), column);
    } else {
        bytes.clear();
        PutHeader(bytes, column, -1, 0);
    }
    return ReplaceFileContents(path, bytes);
}

void KWOptimizer::Reset() {
    goalClone_.reset();
    progress_ = nullptr;
    conversionColumn_ = -1;
    targetId_ = -1;
    wordPages_.clear();
    ClearKeywords();
    ranking_.clear();
}

void KWOptimizer::ClearKeywords() {
    keywords_.clear();
    DropFed();
}

void KWOptimizer::DropFed() {
    std::vector<std::pair<std::string_view, FedCounters>>().swap(fed_);
    fedTexts_.clear();
    fedAt_ = fedEnd_ = nullptr;
}

std::string_view KWOptimizer::KeepFedText(std::string_view text) {
    if (text.empty()) return {};
    if (static_cast<std::size_t>(fedEnd_ - fedAt_) < text.size()) {
        const std::size_t piece = std::max<std::size_t>(64 << 10, text.size());
        fedAt_ = fedTexts_.emplace_back(std::make_unique<char[]>(piece)).get();
        fedEnd_ = fedAt_ + piece;
    }
    char* const at = std::copy(text.begin(), text.end(), fedAt_) - text.size();
    fedAt_ += text.size();
    return {at, text.size()};
}

void KWOptimizer::TakeFed() {
    if (fed_.empty()) return;
    for (const auto& [phrase, counters] : fed_) {
        KeywordStats stats;
        for (int i = 0; i < KeywordStats::kCounterCount; ++i)
            stats.Counter(i) = counters[static_cast<std::size_t>(i)];
        keywords_.emplace_hint(keywords_.end(), std::string(phrase), stats);
    }
    DropFed();
}

void KWOptimizer::ComputeRatios() {
    // The second-target and reserved counters carry no meaning in a sum and stay 0.
    totals_ = KeywordStats{};
    TakeFed();
    for (auto& [phrase, stats] : keywords_) {
        totals_.AddSummed(stats);
        stats.ComputeAllRatios();
    }
    totals_.ComputeAllRatios();
}

} // namespace quarn
