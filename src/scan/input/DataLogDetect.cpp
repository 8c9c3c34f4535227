// Format and date-order detection of a reader: the "#Fields:" header, the first data line,
// the verifier's verdict, the refusal messages and the date-order question.
#include <cstring>
#include <vector>

#include "platform/Messages.h"
#include "scan/input/DataLog.h"
#include "scan/input/LineSource.h"
#include "scan/input/LogFormatVerificator.h"
#include "scan/input/LogQuestions.h"

namespace quarn {

namespace {

constexpr const char* kSupportEmail = "support@quarn.example";
// The data lines examined before a log is refused.
constexpr std::size_t kDetectionLines = 20;

const std::string& UnrecognizedText() {
    static const std::string text =
        "Unrecognized log format. Your Log file doesn't seem to be NCSA or IIS compatible.  Please contact "
        "the "
        "software maker and submit a few lines of your log if you wish to get clarifications and a possible "
        "fix. "
        "For an IIS log file, the line starting with #Fields is the most important one to check.";
    return text;
}

std::string_view WithoutTerminator(std::string_view s) {
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// The W3C separator of a data line: its first character that cannot belong to a date
// ("2011/11/19" and "19/Nov/2011" are dates too, not fields cut at "/").
char SeparatorOf(std::string_view line) {
    for (char c : line) {
        bool dateChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '/' || c == ':' || c == '.';
        if (!dateChar) return c;
    }
    return '\0';
}

bool IsFieldDelimiter(char c) {
    // The header is cut where the data lines are, too ("," and ";"), so that a header written
    // with the data's separator names its columns.
    return c == '/' || c == ':' || c == ' ' || c == ',' || c == ';';
}

} // namespace

bool DataLog::DetectLogFormat(int& dateOrder, int preselectedOrder, const std::string* sample) {
    // The input restarts and the format may change: a shadow parsing ahead has to let go of both.
    StopParsingAhead();
    ncsa_ = w3c_ = false;
    columns_.clear();
    bool referrerColumn = false;
    bool fieldLine = false;
    // The data lines the verifier may examine, each at most one read's worth of bytes. A first
    // line it does not recognise (a WebDAV request, a damaged or binary line) must not refuse a
    // log whose next lines are sound; those lines are read as unreadable later, like any other.
    std::vector<std::string> candidates;

    if (sample) {
        // As "%s" into the line buffer: up to a NUL, and never more than the buffer takes.
        std::size_t n = std::min<std::size_t>(std::strlen(sample->c_str()), kReadLimit - 1);
        candidates.emplace_back(*sample, 0, n);
    } else if (source_) {
        replay_ = false;
        source_->Restart();
        std::string_view raw;
        std::int64_t rawBytes = 0;
        while (candidates.size() < kDetectionLines && source_->Next(raw, rawBytes, kReadLimit - 1)) {
            std::string_view text = WithoutTerminator(raw);
            if (text.empty()) continue;
            if (text[0] != '#') {
                candidates.emplace_back(text);
                continue;
            }
            // The header that counts is the one before the data lines examined.
            if (!candidates.empty()) continue;
            if (text.size() >= 9 && text.substr(0, 8) == "#Fields:") {
                fieldLine = true;
                columns_.clear();
                referrerColumn = false;
                int position = -1; // the "#Fields" word itself takes no position
                std::size_t i = 0;
                while (i < text.size()) {
                    while (i < text.size() && IsFieldDelimiter(text[i]))
                        ++i;
                    if (i >= text.size()) break;
                    std::size_t start = i;
                    while (i < text.size() && !IsFieldDelimiter(text[i]))
                        ++i;
                    std::string_view name = text.substr(start, i - start);
                    if (position >= 0) {
                        int id = W3cColumnId(name);
                        if (id >= 0) columns_.emplace_back(position, id);
                        if (id == kColReferrer) referrerColumn = true;
                    }
                    ++position;
                }
            }
        }
        source_->Restart();
    }
    if (candidates.empty()) {
        // Nothing to examine (an empty log, or only comment lines): refused here rather than
        // judged on whatever an earlier line left behind.
        ShowMessage(UnrecognizedText());
        return false;
    }

    // The first line the verifier recognises as a record of a format decides; when none does,
    // the first line's verdict gives the message.
    std::string line;
    CLogFormatVerificator::Flags f;
    int detected = -1;
    int verdict = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const char separator = SeparatorOf(candidates[i]);
        // The verifier cuts at spaces and commas; a semicolon-separated data line is cut the
        // same way its records are.
        std::string examined = candidates[i];
        if (separator == ';')
            for (char& c : examined)
                if (c == ';') c = ',';
        CLogFormatVerificator verifier;
        CLogFormatVerificator::Flags lineFlags;
        int lineDetected = -1;
        const int lineVerdict = verifier.Verify(examined, lineFlags, lineDetected, columns_);
        const bool recognised = lineVerdict != -1 && (lineFlags.ncsa || lineFlags.w3c);
        if (i == 0 || recognised) {
            line = candidates[i];
            w3cSeparator_ = separator;
            f = lineFlags;
            detected = lineDetected;
            verdict = lineVerdict;
        }
        if (recognised) break;
    }
    if (f.w3c && fieldLine && !referrerColumn) {
        ShowMessage("Your log file is in the W3C extended log file format, but its '#Fields' line has no "
                    "cs(Referer) field. Quarn needs the referrer of every request: enable the referrer "
                    "(cs(Referer)) field in the logging settings of your web server; the lines logged from "
                    "then on can be analysed.");
        return false;
    }
    if (f.w3c && !referrerColumn) {
        f.w3c = false;
        f.separateDateTime = true;
    }
    if (verdict == -1) {
        ShowMessage(UnrecognizedText());
        return false;
    }
    if (!f.ncsa && !f.w3c) {
        if (f.nonCombined) {
            ShowMessage(
                "Your log file appear to be the non combined NCSA format. This [deprecated] format is not "
                "supported by Quarn. If you wish to use Quarn, you can ask your Internet Service Provider "
                "to make a small modification to the web page server configuration in order to get the "
                "combined log format in the future.");
            return false;
        }
        if (f.separateDateTime) {
            ShowMessage(
                std::string("Your log file appear to be the non extended IISformat or either Quarn "
                            "encountered some unexpected field in a line  starting with '#Fields'. You can "
                            "either contact the technical support ") +
                kSupportEmail +
                " and submit this line by email to see where can be the problem or contact your Internet "
                "Service Provider to modify the web server if your log format is not in the W3C extended "
                "log file format.");
            return false;
        }
    }
    if (!f.ncsa && !fieldLine) {
        ShowMessage("There seems to be no field definition in an IIS log; no line like '#Fields: date time "
                    "s-sitename .....' was found in your file. Quarn cannot process this log.");
        return false;
    }
    // A reader with neither parser flag would read no record at all.
    if (!f.ncsa && !f.w3c) {
        ShowMessage(UnrecognizedText());
        return false;
    }
    // The W3C parser cuts records at a space, a comma or a semicolon only.
    if (f.w3c && w3cSeparator_ != ' ' && w3cSeparator_ != ',' && w3cSeparator_ != ';') {
        ShowMessage(UnrecognizedText());
        return false;
    }
    ncsa_ = f.ncsa;
    w3c_ = f.w3c;

    if (dateOrder == -1) dateOrder = detected;
    dateOrder_ = dateOrder;
    if (dateOrder_ == -1) {
        ncsa_ = w3c_ = false;
        return false;
    }
    if (dateOrder_ == kDateAmbiguousYearLast || dateOrder_ == kDateAmbiguousYearFirst ||
        dateOrder_ == kDateAmbiguousShortYear) {
        auto [first, second] = DateOrderChoices(dateOrder_);
        int answer = Questions().AskDateOrder(line, dateOrder_, preselectedOrder);
        int chosen;
        switch (dateOrder_) {
        case kDateAmbiguousYearLast:
            chosen = answer == first ? first : second;
            break; // 32, else 64
        case kDateAmbiguousYearFirst:
            chosen = answer == second ? second : first;
            break; // 8, else 4
        default:
            chosen = answer == first ? first : second;
            break; // 512, else 1024
        }
        dateOrder_ = dateOrder = chosen;
    }
    for (const auto& [position, id] : columns_)
        if (id == kColClientIp) {
            clientColumn_ = position;
            break;
        }
    return true;
}

} // namespace quarn
