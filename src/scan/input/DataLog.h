// The reader of one access log (plain, ".gz" or ".zip"; 8-bit or UTF-16) and, at the same
// time, the parsed hit: the fields of the record read last live in the reader.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/input/AolRanges.h"
#include "scan/input/DateOrderCode.h"
#include "scan/input/LogHitFieldType.h"
#include "scan/input/LogReaderSettings.h"
#include "scan/input/ReaderCookieNames.h"
#include "scan/input/W3cColumnType.h"
#include "store/LogFieldSource.h"

namespace quarn {

class LineSource;
class AuthUsersManager; // the visitors layer's user manager; only the link is kept here

enum class ReaderEncoding : int { Ansi = 0, Utf16Le = 1, Utf16Be = 2 };

// Parser results.
enum ParseResult : int {
    kParseEnd = -1,     // no line was read: end of the input
    kParseRecord = 0,   // a record was parsed
    kParseSkip = 1,     // the line holds no usable record; nothing of it counts
    kParseFallback = 2, // NCSA: not a complete combined record, run ParseFallbackLine
};

// What the thread that parses ahead worked out from a record's line alone, so that the scan's
// thread takes it instead of working it out again. Each part is taken at most once, by the first
// step that would compute it from the record as parsed; every parse on the reader's own thread
// clears it, and so does MutableHit (the texts it was worked out from may change).
struct LogHitAhead {
    // ClassifyHitUrl's results for the url as parsed; its default page, urlCut bytes from
    // urlCutAt, is cut off the url when they are taken.
    bool urlClassified = false;
    bool trackingImage = false;
    int hitKind = 0;
    std::size_t urlCutAt = 0;
    std::size_t urlCut = 0;
    std::string pagePath;
    std::string fileExtension;
    std::string trackingImageUrl;
};

// The fields of the record read last. Plain data: code that builds a hit from something else
// (a stored row) fills it through DataLog::MutableHit.
struct LogHit {
    std::string lineText; // the whole line, without its terminator
    std::string clientAddress;
    std::string virtualHost;
    std::string userAgent;
    std::string dateText;
    std::tm dateTime{}; // seconds..years since 1900; the other fields play no part
    std::tm previousDateTime{};
    std::string referrer = "-";
    std::string url;
    std::string query;    // W3C "cs-uri-query" as read (already appended to url)
    std::string pagePath; // set by ClassifyHitUrl
    std::string userName = "-";
    std::string status;
    std::string cookie;
    std::string identityCookie;
    std::string sessionCookie;
    std::string serverAddress;
    std::string fileExtension;
    std::string trackingImageUrl;
    std::int64_t bytesSent = 0;
    int hitKind = 0; // 1 page, 2 file, 3 resource
    int ipv6 = 0;    // 1 when the client address is IPv6 text
    bool hasCookie = false;
    bool newVisitor = true;
    bool sessionCookieSeen = false;
    bool post = false;
    bool head = false;
    bool aol = false;
    bool trackingImage = false;
    LogHitAhead ahead;
    // The record's time in seconds, kept with the clock fields it was worked out from: a hit
    // whose date changed since works it out again (DataLog::GetRecordTime).
    mutable std::tm timeOf{};
    mutable std::int32_t time = 0;
    mutable bool timeKnown = false;
};

// The seconds of hit's date (DateToSeconds), worked out once for each date the hit holds.
std::int32_t RecordTimeOf(const LogHit& hit);

// The bytes of a hit as the 32-bit fields that count them hold them: a count above the largest
// value stays at that value rather than keeping its low 32 bits; a negative one is no bytes.
inline std::uint32_t SaturatedByteCount(std::int64_t bytes) {
    if (bytes <= 0) return 0;
    return bytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

class DataLog : public LogFieldSource {
  public:
    static constexpr int kLineBufferSize = 5000;
    static constexpr int kReadLimit = 4998; // a read returns at most kReadLimit - 1 bytes

    // Opens a log. A ".rar" path shows its message and is read as a plain file; ".zip" and
    // ".gz" (exact case) are read through their decompressors as a stream. Throws QuarnError
    // "Can't open input file:<path>\n" when the file cannot be opened.
    DataLog(const std::filesystem::path& path, const LogReaderSettings& settings, int scanContext = 0,
            bool probeMode = false);
    // A reader over lines held in memory (no terminators needed; a final "\n" is removed).
    DataLog(std::vector<std::string> lines, const LogReaderSettings& settings);
    // A reader on one line; it opens nothing (used to classify a URL or parse one record).
    // The tag keeps a text from being taken for a path.
    struct OneLine {};
    DataLog(OneLine, std::string_view line, const LogReaderSettings& settings = {});
    ~DataLog() override;
    DataLog(const DataLog&) = delete;
    DataLog& operator=(const DataLog&) = delete;

    // ---- reading -------------------------------------------------------------------------
    // The next physical line into the reader's line buffer (at most kReadLimit - 1 bytes; a
    // longer line comes in pieces); false at the end of the input. The line keeps its LF.
    bool ReadLine(std::string_view& line);
    int Rewind();
    bool PushBackRecord();
    std::uint16_t ReadFirstRecordMonth();
    std::uint16_t ReadFirstRecordYear();
    std::uint16_t ReadLastRecordMonth(std::int64_t fileSize);

    // ---- parsers (DataLogParse.cpp) --------------------------------------------------------
    int ParseNCSALine(bool& complete);
    bool ParseFallbackLine();
    bool SetNcsaField(int index, std::string_view text);
    int ParseIISLine(bool& complete);
    // The parser the detection chose, with the fallback for NCSA records that need it:
    // kParseEnd, kParseSkip or kParseRecord.
    int ParseNextRecord(bool& complete);
    // ParseNextRecord past the lines that hold no record (a damaged first line, a request the
    // format detection passed over): kParseRecord, or kParseEnd when the file holds none.
    int ParseFirstRecord(bool& complete);
    // From here on ParseNextRecord takes NCSA records a thread of its own parsed a few blocks
    // ahead (other formats stay as they are). The caller sees what parsing in turn gives: a line
    // that needs more than the plain parse (a question or message for the user, a field-by-field
    // fallback, the end of the input) is parsed on the caller's thread, in its turn. Rewind, format
    // detection and the reader's end stop the thread.
    void StartParsingAhead();
    bool ParseDateText(std::string_view text, std::tm& t);
    void ParseTimeText(std::string_view text, std::tm& t);
    void ParseRequestLine(std::string_view request);
    bool ClassifyHitUrl();
    bool ClassifyUrlKind(std::string_view url);
    const std::string& GetPagePath();
    void CheckAolClient(std::string_view address);
    void IsAolAddress(std::string_view address, bool& isAol);

    // ---- detection (DataLogDetect.cpp) ------------------------------------------------------
    // dateOrder in/out: -1 asks for detection, any other value is used as it stands.
    // sample: a line to examine instead of the input. False when the log cannot be read
    // (the user has been told why, except for an undated log).
    bool DetectLogFormat(int& dateOrder, int preselectedOrder, const std::string* sample = nullptr);

    // ---- the hit ----------------------------------------------------------------------------
    const LogHit& Hit() const { return *hit_; }
    LogHit& MutableHit() {
        hit_->ahead.urlClassified = false;
        return *hit_;
    }
    std::int32_t GetRecordTime() const;
    std::int32_t MarkLastRecordTime();
    void ResetFirstRecordTime() { firstRecordTime_ = -1; }
    int GetVisitNumber();
    bool GetFieldValue(int id, std::string& out) const override;
    bool GetFieldValue(int id, std::int64_t& out);

    // ---- state ------------------------------------------------------------------------------
    const std::filesystem::path& Path() const { return path_; }
    bool HasInput() const { return source_ != nullptr; }
    ReaderEncoding Encoding() const { return encoding_; }
    bool IsNcsa() const { return ncsa_; }
    bool IsW3c() const { return w3c_; }
    int DateOrder() const { return dateOrder_; }
    void SetDateOrder(int code) { dateOrder_ = code; }
    int ClientColumn() const { return clientColumn_; }
    char W3cSeparator() const { return w3cSeparator_; }
    const W3cColumnList& Columns() const { return columns_; }
    std::int64_t LineNumber() const { return lineNumber_; }
    std::int64_t BytesConsumed() const { return bytesConsumed_; }
    // The file's size, or the (estimated, then grown to what was read) decompressed size.
    std::int64_t FileSize() const;
    std::int32_t FirstRecordTime() const { return firstRecordTime_; }
    std::int32_t LastMarkedTime() const { return lastMarkedTime_; }
    int ScanContext() const { return scanContext_; }
    bool ProbeMode() const { return probeMode_; }
    bool CrLf() const { return crlf_; }
    int LineByteCount() const { return lineByteCount_; }
    bool AlphanumericCookie() const { return alphanumCookie_; }
    void SetAlphanumericCookie(bool on) { alphanumCookie_ = on; }
    bool DateFilter() const { return dateFilter_; }
    void SetDateFilter(bool on) { dateFilter_ = on; }
    int HourOffset() const { return hourOffset_; }
    const std::string& CookieNameInUse() const { return cookieNameInUse_; }
    // Cookie checks of the scan keep two working values in the reader; Rewind resets them.
    double cookieWork1 = -1.0;
    double cookieWork2 = 0.0;
    // Physical comment and short lines the W3C parser skipped before its last record.
    int SkippedLines() const { return skippedLines_; }
    // Set when reading stopped on damaged compressed data (the user was told once).
    bool InputDamaged() const;

    // The scan's links: cookie names (nullptr outside a scan) and the user manager.
    void SetScanLinks(const ReaderCookieNames* cookies, AuthUsersManager* users) {
        cookies_ = cookies;
        users_ = users;
    }
    const ReaderCookieNames* Cookies() const { return cookies_; }
    AuthUsersManager* Users() const { return users_; }
    const LogReaderSettings& Settings() const { return settings_; }

  private:
    class Ahead;
    struct AheadDeleter {
        void operator()(Ahead* ahead) const;
    };
    struct ShadowTag {};
    // The reader a parsing thread parses with: it is fed lines, and shows and asks nothing.
    DataLog(ShadowTag, const DataLog& main);
    int ParseInTurn(bool& complete); // ParseNextRecord on this thread
    int ParseAheadRecord(bool& complete);
    bool PushBackAheadRecord(); // false: the current record was parsed on this thread
    void StopParsingAhead();
    void LeaveAheadRecord(); // the current record becomes ownHit_ again
    // ClassifyHitUrl's work into the hit's ahead part, the url unchanged.
    static void ClassifyAhead(LogHit& hit, bool w3c);

    void Init();
    void OpenSource();
    bool NextLine(std::string_view& line); // ReadLine, counting the line
    void TakeLine(std::string_view raw);   // strips LF/CR, sets lineText and byte count
    void ApplyHourOffset(std::tm& t) const;
    void CookieStepNcsa();
    void CookieStepW3c();
    void CookieStepFallback();
    void TakeSecondCookieOnly(const std::string& second);
    void TakeCookieValue(const std::string& value, const std::string& name, const std::string& cookieBefore);
    void NoteCookieFound(const std::string& name);
    void ExtractWithSettings(const std::string& text, const char* seps, const std::string& name,
                             std::string& value, std::string& second, int countOverride) const;
    LogQuestions& Questions() const;
    ScanQuestionState& QuestionState();

    std::filesystem::path path_;
    LogReaderSettings settings_;
    std::unique_ptr<LineSource> source_;
    ReaderEncoding encoding_ = ReaderEncoding::Ansi;
    int scanContext_ = 0;
    bool probeMode_ = false;
    LogHit ownHit_;
    // The current record: ownHit_, or while parsing ahead the record in the block it came in (the
    // scan reads it there instead of having it moved over).
    LogHit* hit_ = &ownHit_;
    const ReaderCookieNames* cookies_ = nullptr;
    AuthUsersManager* users_ = nullptr;
    std::int64_t lineNumber_ = 0;
    std::int64_t bytesConsumed_ = 0;
    int visitCounter_ = 0;
    int hourOffset_ = 0;
    std::int32_t visitStart_ = 0;
    std::int32_t firstRecordTime_ = -1;
    std::int32_t lastMarkedTime_ = -1;
    bool dateFilter_ = false;
    int visitTimeout_ = 60;
    std::string cookieNameInUse_;
    std::string lastCookieValue_; // the NCSA cookie cache
    AolRanges aol_;
    bool firstCookieChecked_ = false;
    bool alphanumCookie_ = false;
    bool ncsa_ = false;
    bool w3c_ = false;
    int dateOrder_ = -1;
    int clientColumn_ = 0;
    W3cColumnList columns_;
    char w3cSeparator_ = ' ';
    bool crlf_ = false;
    int lineByteCount_ = 0;
    int skippedLines_ = 0;
    ScanQuestionState ownQuestions_;
    // Push back: the next read returns the current line again.
    bool replay_ = false;
    std::string_view currentRaw_;
    std::int64_t currentRawBytes_ = 0;
    std::string scratch_;      // reused working text of the parsers
    std::string cookieBefore_; // the NCSA cookie text before its step takes the value out
    bool shadow_ = false;
    // A shadow without input parses the one line it is fed, and leaves the cookie step, which
    // depends on the records before, to the step that takes the records in their order.
    std::string_view feed_;
    std::int64_t feedRawBytes_ = 0;
    bool feedOn_ = false;
    bool deferCookieStep_ = false;
    std::unique_ptr<Ahead, AheadDeleter> ahead_; // after source_: stopped before the input closes
};

} // namespace quarn
