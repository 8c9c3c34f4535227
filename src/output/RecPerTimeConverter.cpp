#include "output/RecPerTimeConverter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "goals/ActionResult.h"
#include "output/EngineSessions.h"
#include "output/GoalCounting.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/ReportSessionView.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr int kFlagExcluded = 1;

bool IsTextCode(int code) { return code == 2 || code == 3 || code == 4 || code == 10 || code == 66; }

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size)) || size == 0;
}

// True when the bytes are a record file of records of `size` bytes: its head, count and
// length agree.
bool RecordFileFits(const std::string& bytes, std::int32_t& count, std::int32_t& size) {
    if (bytes.size() < kVisitorRecordFileHead) return false;
    count = le::GetI32(bytes.data());
    size = le::GetI32(bytes.data() + 4);
    if (count < 0 || size <= 0) return false;
    return bytes.size() ==
           kVisitorRecordFileHead + static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(size);
}

} // namespace

RecPerTimeConverter::RecPerTimeConverter(std::filesystem::path folder, int projectType)
    : folder_(std::move(folder)), projectType_(projectType) {}

RecPerTimeConverter::~RecPerTimeConverter() {
    // A flush still running uses the stream; what it flushed is removed with the replacement.
    if (flushing_.valid()) replacement_.Set(flushing_.get());
}

namespace {

// Records are handed to a streamed file in pieces of about this many bytes: the referrer
// reports computed side by side each hold one.
constexpr std::size_t kStreamPiece = 512 << 10;
// A stretch's pieces are smaller: the stretches of several reports hold theirs at once.
constexpr std::size_t kStretchPiece = 128 << 10;
// The pieces end where the file's blocks of this size do (see FlushStream).
constexpr std::size_t kPieceBoundary = 64 << 10;

} // namespace

bool RecPerTimeConverter::KeepsOldRecords(std::string& old, std::int32_t& oldCount) const {
    std::int32_t oldSize = 0;
    // Records of another size were written for other columns and cannot be read with these.
    return (projectType_ == 1 || projectType_ == 2) && ReadWholeFile(FilePath(), old) &&
           RecordFileFits(old, oldCount, oldSize) && oldSize == recordSize_ && oldCount > 0;
}

void RecPerTimeConverter::StreamRecordFile() {
    if (recordSize_ == 0) ComputeRecordSize();
    stream_ = std::make_unique<ReplacementWriter>();
    into_ = stream_.get();
    intoFirst_ = 0;
    std::string old;
    std::int32_t oldCount = 0;
    const bool keepOld = KeepsOldRecords(old, oldCount);
    streamedOld_ = keepOld ? oldCount : 0;
    const char head[kVisitorRecordFileHead] = {}; // the counts are written when the file is complete
    // A failed step leaves the stream failed: PrepareRecordFile then has no file to give.
    if (stream_->Open(FilePath()) && stream_->Append(std::string_view(head, sizeof head)) && keepOld)
        stream_->Append(std::string_view(old).substr(kVisitorRecordFileHead));
}

std::size_t RecPerTimeConverter::Pending() const {
    return carried_ +
           static_cast<std::size_t>(recordIndex_ - flushed_) * static_cast<std::size_t>(recordSize_);
}

void RecPerTimeConverter::FlushStream(bool whole) {
    const std::size_t bytes = Pending();
    // Each piece at its own place: the stretches of one file write side by side.
    const std::size_t at = kVisitorRecordFileHead +
                           (static_cast<std::size_t>(streamedOld_) + static_cast<std::size_t>(intoFirst_) +
                            static_cast<std::size_t>(flushed_)) *
                               static_cast<std::size_t>(recordSize_) -
                           carried_;
    // A piece but the last ends on a boundary of kPieceBoundary bytes in the file, the rest of
    // its last record waiting for the next piece: the page cache then fills whole large blocks
    // and takes the pieces about a quarter faster than pieces that share their edge pages.
    std::size_t n = bytes;
    if (!whole) {
        const std::size_t cut = (at + bytes) / kPieceBoundary * kPieceBoundary;
        n = cut > at ? cut - at : 0;
    }
    if (n > 0 && !into_->PutAt(at, std::string_view(buffer_).substr(kVisitorRecordFileHead, n))) {
        if (stream_)
            stream_->Abandon();
        else
            stretchFailed_ = true;
    }
    carried_ = bytes - n;
    if (carried_ > 0 && n > 0)
        std::memmove(&buffer_[kVisitorRecordFileHead], &buffer_[kVisitorRecordFileHead + n], carried_);
    flushed_ = recordIndex_;
    buffer_.resize(kVisitorRecordFileHead + carried_);
}

std::size_t RecPerTimeConverter::Piece() const { return stream_ ? kStreamPiece : kStretchPiece; }

RecPerTimeConverter RecPerTimeConverter::Stretch(std::int32_t first) const {
    RecPerTimeConverter part(folder_, projectType_);
    part.reportId_ = reportId_;
    part.recordSize_ = recordSize_;
    part.codes_ = codes_;
    part.goalIds_ = goalIds_;
    part.goalResults_.assign(goalIds_.size(), 0);
    part.cookies_ = cookies_;
    part.users_ = users_;
    part.streamedOld_ = streamedOld_;
    part.into_ = into_;
    part.intoFirst_ = intoFirst_ + first;
    part.NewRecordBuffer();
    return part;
}

bool RecPerTimeConverter::EndStretch() {
    if (into_ && Pending() > 0) FlushStream(true);
    std::string().swap(buffer_);
    return !stretchFailed_;
}

void RecPerTimeConverter::StretchesEnded(std::int32_t records, bool ok) {
    if (!ok && stream_) stream_->Abandon();
    recordIndex_ += records;
    flushed_ = recordIndex_;
    NewRecordBuffer();
}

std::filesystem::path RecPerTimeConverter::FilePath(std::int32_t reportId) const {
    return folder_ / ("rUsrsRec_" + std::to_string(reportId) + ".db");
}

std::filesystem::path RecPerTimeConverter::FilePath() const { return FilePath(reportId_); }

void RecPerTimeConverter::SetFieldTypes(const std::vector<FieldReportsDefinition>& columns) {
    codes_.clear();
    goalIds_.clear();
    for (const FieldReportsDefinition& c : columns) {
        if (c.fieldCode == kNoReportField) continue;
        codes_.push_back(c.fieldCode);
        if (codes_.size() > 1 && IsGoalFieldCode(c.fieldCode)) goalIds_.push_back(GoalIdOfCode(c.fieldCode));
    }
    goalResults_.assign(goalIds_.size(), 0);
}

int RecPerTimeConverter::ComputeRecordSize() {
    int size = kVisitorRecordHead;
    for (int code : codes_)
        size += IsTextCode(code) ? kVisitorRecordKey : code == 78 ? 8 : 4;
    recordSize_ = size;
    return size;
}

void RecPerTimeConverter::NewRecordBuffer() {
    if (recordSize_ == 0) ComputeRecordSize();
    if (buffer_.empty()) buffer_.assign(kVisitorRecordFileHead, '\0');
    current_ = kVisitorRecordFileHead + Pending();
    buffer_.resize(current_);
    buffer_.resize(current_ + static_cast<std::size_t>(recordSize_), '\0');
    writeOffset_ = kVisitorRecordHead;
}

void RecPerTimeConverter::ReserveRecords(std::size_t count) {
    if (recordSize_ == 0) ComputeRecordSize();
    if (into_) count = std::min(count, Piece() / static_cast<std::size_t>(recordSize_) + 1);
    buffer_.reserve(buffer_.size() + (count + 1) * static_cast<std::size_t>(recordSize_));
}

void RecPerTimeConverter::SetTime(std::int32_t time) { le::PutI32(&buffer_[current_], time); }

void RecPerTimeConverter::SetVisitor(std::int32_t reference, std::int32_t visitorNumber) {
    le::PutI32(&buffer_[current_ + 4], reference);
    visitorNumber_ = visitorNumber;
}

void RecPerTimeConverter::SetKeyText(int, std::string_view key) {
    char* p = &buffer_[current_ + kVisitorRecordHead]; // zeroed by NewRecordBuffer
    std::memcpy(p, key.data(), std::min<std::size_t>(key.size(), kVisitorRecordKey - 1));
    writeOffset_ = kVisitorRecordHead + kVisitorRecordKey;
}

void RecPerTimeConverter::FillValues(const EntryPage& entry, bool first) {
    SessionFacts facts;
    facts.entry = const_cast<EntryPage*>(&entry);
    if (ClickPathSession* s = entry.GetSession()) {
        facts.pages = s->GetNetHitCount();
        facts.duration = s->GetDuration();
        facts.excluded = IsExcludedSession(*s);
        facts.returning = s->IsReturningVisitor();
        facts.paid = SessionPaidClick(*s);
        facts.cookies = SessionAcceptsCookies(*s);
        FillValues(facts, first);
        return;
    }
    facts.entry = nullptr;
    FillValues(facts, first);
}

void RecPerTimeConverter::FillValues(const SessionFacts& s, bool first) {
    // Facts carry an entry only for an entry with a session.
    const bool known = s.entry != nullptr;
    const bool excluded = known && s.excluded;
    char* record = &buffer_[current_];
    le::PutI32(record + 8, excluded ? kFlagExcluded : 0);
    if (first && !goalIds_.empty() && s.entry) {
        ActionResult goals(static_cast<int>(goalIds_.size()));
        goals.SetManagers(cookies_, users_);
        AttachFirstMatchingAction(goals, *s.entry, goalIds_);
        for (std::size_t i = 0; i < goalIds_.size(); ++i)
            goalResults_[i] = goals.GetConversions(static_cast<int>(i));
    }
    std::size_t goal = 0;
    int offset = kVisitorRecordHead + kVisitorRecordKey;
    for (std::size_t i = 1; i < codes_.size() && offset + 4 <= recordSize_; ++i, offset += 4) {
        const int code = codes_[i];
        std::int32_t v = 1;
        if (IsGoalFieldCode(code)) {
            v = first && !excluded && goal < goalResults_.size() && goalResults_[goal] > 0 ? 1 : 0;
            ++goal;
        } else if (!known) {
            v = 0;
        } else {
            switch (code) {
            case 32:
                v = excluded ? 0 : s.pages;
                break;
            case 81:
                v = first && !excluded ? 1 : 0;
                break;
            case 116:
                v = excluded ? -1 : s.duration;
                break;
            case 135:
                v = s.cookies ? 1 : 0;
                break;
            case 136:
                v = -1;
                break;
            case 100:
                v = s.returning ? 1 : 0;
                break;
            case 114:
                v = s.paid ? 1 : 0;
                break;
            default:
                v = 1;
                break;
            }
        }
        le::PutI32(record + offset, v);
    }
    writeOffset_ = offset;
}

void RecPerTimeConverter::CommitRecord() {
    ++recordIndex_;
    std::fill(goalResults_.begin(), goalResults_.end(), 0);
    if (into_ && Pending() >= Piece()) FlushStream(false);
    NewRecordBuffer();
}

bool RecPerTimeConverter::WriteRecordFile() { return CommitRecordFile(); }

void RecPerTimeConverter::PrepareRecordFile() {
    if (recordSize_ == 0) ComputeRecordSize();
    if (buffer_.empty()) buffer_.assign(kVisitorRecordFileHead, '\0');
    buffer_.resize(kVisitorRecordFileHead + Pending());
    prepared_ = true;
    if (stream_) {
        FlushStream(true);
        char head[kVisitorRecordFileHead];
        le::PutI32(head, streamedOld_ + recordIndex_);
        le::PutI32(head + 4, recordSize_);
        // The flush to disk waits for the commit: a report computed ahead of its turn need not
        // wait for the disk, and a file committed beside the run flushes there.
        stream_->Overwrite(0, std::string_view(head, sizeof head));
        std::string().swap(buffer_);
        return;
    }
    const std::filesystem::path path = FilePath();
    std::int32_t total = recordIndex_;
    std::string old;
    std::int32_t oldCount = 0;
    if (KeepsOldRecords(old, oldCount)) {
        total += oldCount;
        std::string bytes;
        bytes.reserve(old.size() + buffer_.size() - kVisitorRecordFileHead);
        bytes.append(kVisitorRecordFileHead, '\0');
        le::PutI32(bytes.data(), total);
        le::PutI32(bytes.data() + 4, recordSize_);
        bytes.append(old, kVisitorRecordFileHead, std::string::npos);
        bytes.append(buffer_, kVisitorRecordFileHead, std::string::npos);
        replacement_.Set(WriteReplacement(path, bytes));
    } else {
        le::PutI32(buffer_.data(), total);
        le::PutI32(buffer_.data() + 4, recordSize_);
        replacement_.Set(WriteReplacement(path, buffer_));
    }
    std::string().swap(buffer_);
}

bool RecPerTimeConverter::CommitRecordFile() {
    const bool ok = CommitRecordFileQuietly();
    if (!ok) ShowMessage(CommitFailure());
    return ok;
}

bool RecPerTimeConverter::CommitRecordFileQuietly() {
    if (!prepared_) PrepareRecordFile();
    prepared_ = false;
    if (flushing_.valid()) {
        replacement_.Set(flushing_.get());
        stream_.reset();
    } else if (stream_) {
        replacement_.Set(stream_->Finish());
        stream_.reset();
    }
    into_ = nullptr;
    const std::filesystem::path written = replacement_.Take();
    return !written.empty() && CommitReplacement(written, FilePath());
}

void RecPerTimeConverter::FlushBeside() {
    if (!prepared_ || !stream_ || flushing_.valid()) return;
    try {
        flushing_ = std::async(std::launch::async, [writer = stream_.get()] { return writer->Finish(); });
    } catch (const std::system_error&) {
        // No thread to be had: the commit flushes.
    }
}

std::string RecPerTimeConverter::CommitFailure() const {
    return "The visitor records of report " + std::to_string(reportId_) + " cannot be written to " +
           FilePath().string() + ".";
}

bool RecPerTimeConverter::HasRecordFile(std::int32_t reportId) const {
    std::ifstream in(FilePath(reportId), std::ios::binary);
    return static_cast<bool>(in);
}

int RecPerTimeConverter::LoadAndAggregate(std::int32_t first, std::int32_t last) {
    keys_.clear();
    std::string bytes;
    if (!ReadWholeFile(FilePath(), bytes) || bytes.size() < kVisitorRecordFileHead) return 0;
    if (le::GetI32(bytes.data()) == 0) return 0;
    std::int32_t count = 0, size = 0;
    const std::string name = "rUsrsRec_" + std::to_string(reportId_) + ".db";
    if (!RecordFileFits(bytes, count, size)) {
        ShowMessage("The visitor records " + name + " are damaged: their length does not match their count.");
        return 0;
    }
    if (size != ComputeRecordSize() || size < kVisitorRecordHead + kVisitorRecordKey) {
        ShowMessage("The visitor records " + name +
                    " were written for other report columns; analyse the logs again to use the date filter.");
        return 0;
    }
    const std::size_t goals = goalIds_.size();
    const auto recordAt = [&](std::int32_t r) {
        return bytes.data() + kVisitorRecordFileHead +
               static_cast<std::size_t>(r) * static_cast<std::size_t>(size);
    };
    // Whether a record is its visitor's first in its key is settled by one sort of the window's
    // (key, visitor, order) triples rather than by a set per key, which cost a node per visitor.
    enum Role : unsigned char { kRepeat, kFirstOfVisitor, kFirstOfKey };
    struct Occurrence {
        std::int32_t key, id, order;
        auto operator<=>(const Occurrence&) const = default;
    };
    struct WindowRecord {
        std::int32_t record, key;
        Role role;
    };
    std::vector<WindowRecord> window;
    std::vector<Occurrence> occurrences;
    std::vector<KeyVisitorStats*> keyStats;
    std::unordered_map<std::string_view, std::int32_t> keyNumbers; // views into bytes
    for (std::int32_t r = 0; r < count; ++r) {
        const char* rec = recordAt(r);
        const std::int32_t t = le::GetI32(rec);
        if (t < first || t > last) continue;
        const char* keyText = rec + kVisitorRecordHead;
        const std::string_view key(keyText, ::strnlen(keyText, kVisitorRecordKey - 1));
        const auto [number, added] = keyNumbers.try_emplace(key, static_cast<std::int32_t>(keyStats.size()));
        if (added) keyStats.push_back(&keys_[std::string(key)]);
        const auto order = static_cast<std::int32_t>(window.size());
        occurrences.push_back({number->second, le::GetI32(rec + 4), order});
        window.push_back({r, number->second, added ? kFirstOfKey : kRepeat});
    }
    std::sort(occurrences.begin(), occurrences.end());
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        const Occurrence& o = occurrences[i];
        if (i > 0 && occurrences[i - 1].key == o.key && occurrences[i - 1].id == o.id) continue;
        keyStats[static_cast<std::size_t>(o.key)]->visitorIds.push_back(o.id);
        Role& role = window[static_cast<std::size_t>(o.order)].role;
        if (role == kRepeat) role = kFirstOfVisitor;
    }
    std::vector<Occurrence>().swap(occurrences);

    for (const WindowRecord& w : window) {
        const char* rec = recordAt(w.record);
        const bool excluded = (le::GetI32(rec + 8) & kFlagExcluded) != 0;
        std::int32_t pages = 0, hits = 0, time = -1, cookies = 0, price = 0, returning = 0, paid = 0,
                     perVisit = 0;
        std::vector<std::int32_t> goalValues(goals, 0);
        std::size_t goal = 0;
        int offset = kVisitorRecordHead + kVisitorRecordKey;
        for (std::size_t i = 1; i < codes_.size() && offset + 4 <= size; ++i, offset += 4) {
            const std::int32_t v = le::GetI32(rec + offset);
            const int code = codes_[i];
            if (IsGoalFieldCode(code)) {
                if (goal < goals) goalValues[goal] = v;
                ++goal;
                continue;
            }
            switch (code) {
            case 0:
                pages = v;
                break;
            case 79:
                hits = v;
                break;
            case 116:
                time = v;
                break;
            case 135:
                cookies = v;
                break;
            case 136:
                price = v;
                break;
            case 100:
                returning = v;
                break;
            case 114:
                paid = v;
                break;
            case 32:
                perVisit = v;
                break;
            default:
                break;
            }
        }
        const bool timed = time >= 0 && !excluded;
        KeyVisitorStats& k = *keyStats[static_cast<std::size_t>(w.key)];
        if (w.role == kFirstOfKey) {
            k.excludedVisitors = excluded ? 1 : 0;
            k.visitors = excluded ? 0 : 1;
            k.pages = pages;
            k.hits = hits;
            // A session without a known end carries -1: it adds no time.
            k.timeSum = std::max(0, time);
            k.timedVisitors = timed ? 1 : 0;
            k.cookieSum = cookies;
            k.goalSums = goalValues;
            k.priceMark = price;
            k.returningSum = returning;
            k.paidSum = paid;
            k.pagesSum = excluded ? 0 : perVisit;
            if (!excluded) k.pagesStats.AddValue(perVisit);
            continue;
        }
        k.pages += pages;
        k.hits += hits;
        if (w.role == kRepeat) continue;
        if (excluded) {
            ++k.excludedVisitors;
        } else {
            ++k.visitors;
            k.pagesSum += perVisit;
            k.pagesStats.AddValue(perVisit);
        }
        if (time > 0) k.timeSum += time;
        k.cookieSum += cookies;
        k.returningSum += returning;
        k.paidSum += paid;
        if (timed) ++k.timedVisitors;
        for (std::size_t g = 0; g < goals; ++g)
            k.goalSums[g] += goalValues[g];
    }
    return 1;
}

void RecPerTimeConverter::FillListRows(DBResultSet& rows, const FieldList& descriptors) const {
    const int size = rows.getRecordSize();
    std::vector<unsigned char> row(static_cast<std::size_t>(size) + 1);
    std::int32_t number = 1;
    for (const auto& [key, k] : keys_) {
        std::fill(row.begin(), row.end(), 0);
        row[0] = ' ';
        le::PutI32(&row[1], number++);
        int offset = 5;
        if (descriptors.size() > 1) {
            const int width = descriptors[1].width;
            PutTextCell(&row[5], std::min(width, size - 4), key);
            offset += width;
        }
        std::size_t goal = 0;
        // Each cell takes its field's width, so that a column the window cannot fill keeps the
        // cells after it in their places.
        for (std::size_t i = 1; i < codes_.size() && i + 1 < descriptors.size(); ++i) {
            const int code = codes_[i];
            const int width = descriptors[i + 1].width;
            if (offset + width > size + 1) break;
            unsigned char* cell = &row[static_cast<std::size_t>(offset)];
            const double ids = static_cast<double>(k.visitorIds.size());
            if (IsGoalFieldCode(code)) {
                const std::int32_t sum = goal < k.goalSums.size() ? k.goalSums[goal] : 0;
                const double rate = k.visitors < 1 ? 0.0 : std::min(100.0, sum * 100.0 / k.visitors);
                PutGoalCell(cell, rate, k.visitors < 1, k.visitors);
                ++goal;
            } else {
                switch (code) {
                case 79:
                    le::PutI32(cell, k.hits);
                    break;
                case 0:
                    le::PutI32(cell, k.pages);
                    break;
                case 81:
                    le::PutI32(cell, k.excludedVisitors + k.visitors);
                    break;
                case 32: {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.2f",
                                  k.visitors < 0.0001 ? 0.0 : static_cast<double>(k.pagesSum) / k.visitors);
                    PutTextCell(cell, 10, text);
                    le::PutI32(cell + 12, k.pagesSum);
                    le::PutI32(cell + 16, k.visitors);
                    break;
                }
                case 116:
                    PutAverageTimeCell(cell, width, k.timeSum, k.timedVisitors);
                    break;
                case 135:
                    PutReturningCell(cell, k.cookieSum, ids);
                    break;
                case 100:
                    PutReturningCell(cell, k.returningSum, ids);
                    break;
                case 114:
                    PutReturningCell(cell, k.paidSum, ids);
                    break;
                default:
                    break;
                }
            }
            offset += width;
        }
        rows.append(row.data());
    }
}

void RecPerTimeConverter::GetVisitorsForKey(std::string_view key, std::vector<std::int32_t>& out) const {
    auto it = keys_.find(key);
    if (it == keys_.end()) return;
    out.insert(out.end(), it->second.visitorIds.begin(), it->second.visitorIds.end());
    out.insert(out.end(), static_cast<std::size_t>(std::max(0, it->second.excludedVisitors)), -1);
}

const KeyVisitorStats* RecPerTimeConverter::GetKeyStatistics(std::string_view key) {
    auto it = keys_.find(key);
    if (it == keys_.end()) return nullptr;
    KeyVisitorStats& k = it->second;
    if (k.visitors > 0 && !k.rangesBuilt) {
        k.rangesBuilt = true;
        k.pagesStats.ComputeAverage(k.visitors);
        k.pagesStats.BuildRanges();
    }
    return &k;
}

} // namespace quarn
