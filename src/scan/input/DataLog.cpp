#include "scan/input/DataLog.h"

#include <algorithm>
#include <cstring>

#include "platform/Ansi.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "scan/input/ErrMsgs.h"
#include "scan/input/LineSource.h"
#include "scan/input/LogQuestions.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string PathText(const std::filesystem::path& p) {
    // Paths are UTF-8 on this platform; the analysis texts are Windows-1252.
    return Utf8ToAnsi(p.native());
}

} // namespace

DataLog::DataLog(const std::filesystem::path& path, const LogReaderSettings& settings, int scanContext,
                 bool probeMode)
    : path_(path), settings_(settings), probeMode_(probeMode) {
    if (scanContext != 0) scanContext_ = scanContext;
    Init();
    OpenSource();
}

DataLog::DataLog(std::vector<std::string> lines, const LogReaderSettings& settings) : settings_(settings) {
    Init();
    source_ = std::make_unique<LineSource>(OpenMemoryStream(std::move(lines)), false);
    encoding_ = static_cast<ReaderEncoding>(source_->Encoding());
}

DataLog::DataLog(OneLine, std::string_view line, const LogReaderSettings& settings) : settings_(settings) {
    Init();
    hit_->lineText.assign(line.substr(0, kReadLimit - 1));
}

DataLog::~DataLog() = default;

void DataLog::Init() {
    hourOffset_ = settings_.hourOffset;
    alphanumCookie_ = settings_.alphanumCookie;
    aol_.Build(settings_.aolRanges);
    hit_->dateTime.tm_mday = 1;
    hit_->previousDateTime.tm_mday = 1;
    scratch_.reserve(kLineBufferSize);
}

void DataLog::OpenSource() {
    const std::string& name = path_.native();
    auto cantOpen = [&] { return QuarnError(ErrMsgs::Instance().GetMessage(0) + PathText(path_) + "\n"); };
    if (EndsWith(name, ".rar"))
        ShowMessage("The software cannot read a file with the rar extension. Please decompress the file "
                    "before to read it");
    std::unique_ptr<ByteStream> stream;
    bool archive = false;
    if (EndsWith(name, ".zip")) {
        stream = ReadAhead([path = path_] { return OpenZipStream(path); });
        if (!stream) {
            // The reader stays without input: its first read is the end of the input.
            ShowMessage("Unable to open your zip file!");
            return;
        }
        archive = true;
    } else if (EndsWith(name, ".gz")) {
        stream = ReadAhead([path = path_] { return OpenGzipStream(path); });
        if (!stream) throw cantOpen();
        archive = true;
    } else {
        stream = OpenPlainStream(path_);
        if (!stream) throw cantOpen();
    }
    source_ = std::make_unique<LineSource>(std::move(stream), archive);
    encoding_ = static_cast<ReaderEncoding>(source_->Encoding());
}

bool DataLog::InputDamaged() const { return source_ && source_->Damaged(); }

// ---- reading ---------------------------------------------------------------------------------

bool DataLog::ReadLine(std::string_view& line) {
    if (replay_) {
        replay_ = false;
        line = currentRaw_;
        return true;
    }
    LineSource* input = source_.get();
    if (!input) {
        if (!feedOn_) return false;
        feedOn_ = false;
        line = feed_;
        currentRaw_ = line;
        currentRawBytes_ = feedRawBytes_;
        return true;
    }
    std::int64_t raw = 0;
    if (!input->Next(line, raw, kReadLimit - 1)) {
        std::string damage = input->TakeDamageMessage();
        if (!damage.empty())
            ShowMessage("The log file " + AnsiToUtf8(PathText(path_)) + " is damaged (" + damage +
                        "). Reading stopped after line " + std::to_string(lineNumber_) +
                        "; the records read before it are kept.");
        return false;
    }
    currentRaw_ = line;
    currentRawBytes_ = raw;
    return true;
}

bool DataLog::NextLine(std::string_view& line) {
    if (!ReadLine(line)) return false;
    ++lineNumber_;
    return true;
}

void DataLog::TakeLine(std::string_view raw) {
    crlf_ = false;
    if (!raw.empty() && raw.back() == '\n') {
        raw.remove_suffix(1);
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            crlf_ = true;
        }
    }
    hit_->lineText.assign(raw);
    lineByteCount_ = static_cast<int>(currentRawBytes_);
}

int DataLog::Rewind() {
    StopParsingAhead();
    replay_ = false;
    if (source_) source_->Restart();
    bytesConsumed_ = 0;
    lineNumber_ = 0;
    visitStart_ = 0;
    visitCounter_ = 0;
    firstRecordTime_ = -1;
    visitTimeout_ = 60;
    firstCookieChecked_ = false;
    cookieWork1 = -1.0;
    cookieWork2 = 0.0;
    return -1;
}

// The next read returns the current line again; the counts and the time go back to what they
// were before the line was read, so the line counts once when it is read again.
bool DataLog::PushBackRecord() {
    if (ahead_ && PushBackAheadRecord()) return true;
    if (lineNumber_ == 0 || replay_ || !source_) return true;
    replay_ = true;
    lineNumber_ -= 1;
    bytesConsumed_ = std::max<std::int64_t>(0, bytesConsumed_ - lineByteCount_);
    hit_->dateTime = hit_->previousDateTime;
    return true;
}

int DataLog::ParseFirstRecord(bool& complete) {
    for (;;) {
        const int r = ParseNextRecord(complete);
        if (r == kParseRecord || r == kParseEnd) return r;
    }
}

std::uint16_t DataLog::ReadFirstRecordMonth() {
    bool complete = true;
    std::uint16_t month = 0xffff;
    if (ParseFirstRecord(complete) == kParseRecord) month = static_cast<std::uint16_t>(hit_->dateTime.tm_mon);
    Rewind();
    return month;
}

std::uint16_t DataLog::ReadFirstRecordYear() {
    bool complete = true;
    std::uint16_t year = 0xffff;
    if (ParseFirstRecord(complete) == kParseRecord) year = static_cast<std::uint16_t>(hit_->dateTime.tm_year);
    Rewind();
    return year;
}

std::uint16_t DataLog::ReadLastRecordMonth(std::int64_t fileSize) {
    if (!source_) return 0xffff;
    Rewind();
    if (fileSize >= 5001 && source_->Seek(fileSize - 5000)) {
        std::string_view partial;
        ReadLine(partial);
    }
    std::uint16_t month = 0xffff;
    for (;;) {
        bool complete = true;
        int r = ncsa_ ? ParseNCSALine(complete) : ParseIISLine(complete);
        if (r == kParseEnd) break;
        if (r == kParseRecord) {
            month = static_cast<std::uint16_t>(hit_->dateTime.tm_mon);
        } else if (ncsa_ && r == kParseFallback) {
            if (!ParseFallbackLine()) {
                month = 0xffff;
                break;
            }
            month = static_cast<std::uint16_t>(hit_->dateTime.tm_mon);
        }
    }
    Rewind();
    return month;
}

int DataLog::ParseNextRecord(bool& complete) {
    if (ahead_) return ParseAheadRecord(complete);
    return ParseInTurn(complete);
}

int DataLog::ParseInTurn(bool& complete) {
    complete = true;
    if (w3c_) return ParseIISLine(complete);
    int r = ParseNCSALine(complete);
    if (r == kParseFallback) return ParseFallbackLine() ? kParseRecord : kParseSkip;
    return r;
}

// ---- the hit -----------------------------------------------------------------------------------

std::int32_t RecordTimeOf(const LogHit& hit) {
    const std::tm& d = hit.dateTime;
    const std::tm& k = hit.timeOf;
    if (!hit.timeKnown || d.tm_sec != k.tm_sec || d.tm_min != k.tm_min || d.tm_hour != k.tm_hour ||
        d.tm_mday != k.tm_mday || d.tm_mon != k.tm_mon || d.tm_year != k.tm_year) {
        hit.time = DateToSeconds(d);
        hit.timeOf = d;
        hit.timeKnown = true;
    }
    return hit.time;
}

std::int32_t DataLog::GetRecordTime() const { return RecordTimeOf(*hit_); }

std::int32_t DataLog::MarkLastRecordTime() {
    lastMarkedTime_ = GetRecordTime();
    return lastMarkedTime_;
}

int DataLog::GetVisitNumber() {
    std::int32_t t = GetRecordTime();
    if (visitStart_ == 0) {
        visitCounter_ = 0;
        visitStart_ = t;
    } else if (static_cast<std::int64_t>(t) - visitStart_ <= static_cast<std::int64_t>(visitTimeout_) * 60) {
        return visitCounter_;
    } else {
        ++visitCounter_;
        visitStart_ = t;
    }
    return visitCounter_;
}

bool DataLog::GetFieldValue(int id, std::int64_t& out) {
    switch (id) {
    case kHitHour:
        out = hit_->dateTime.tm_hour;
        break;
    case kHitBytesSent:
        out = hit_->bytesSent;
        break;
    case kHitTime:
        out = GetRecordTime();
        break;
    case kHitOne6:
    case kHitOne9:
    case kHitOne10:
        out = 1;
        break;
    case kHitIsPage:
        out = ClassifyHitUrl() ? 1 : 0;
        break;
    case kHitVisitNumber:
        out = GetVisitNumber();
        break;
    default:
        break;
    }
    return true;
}

bool DataLog::GetFieldValue(int id, std::string& out) const {
    // The session-level ids classify the URL and number the visit; both only update caches
    // of the current record.
    auto* self = const_cast<DataLog*>(this);
    if (IsIntegerHitField(id)) {
        std::int64_t v = 0;
        self->GetFieldValue(id, v);
        out = std::to_string(v);
        return true;
    }
    switch (id) {
    case kHitClientAddress:
        out = hit_->clientAddress;
        break;
    case kHitAgentFirstWord:
        out.assign(hit_->userAgent, 0, hit_->userAgent.find(' '));
        break;
    case kHitUserAgent:
        out = hit_->userAgent;
        break;
    case kHitPagePath:
        out = self->GetPagePath();
        break;
    case kHitClientAndAgent:
        out = hit_->clientAddress;
        out += hit_->userAgent;
        break;
    case kHitUrl:
        out = hit_->url;
        break;
    default:
        break;
    }
    return true;
}

LogQuestions& DataLog::Questions() const {
    return settings_.questions ? *settings_.questions : MessageLogQuestions();
}

ScanQuestionState& DataLog::QuestionState() {
    return settings_.scanQuestions ? *settings_.scanQuestions : ownQuestions_;
}

} // namespace quarn
