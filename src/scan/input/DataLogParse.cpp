// The record parsers of DataLog: NCSA combined, its field-by-field fallback and IIS W3C
// extended, with the date, request, URL-kind, proxy-range and cookie steps they share.
#include <cstring>

#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "scan/input/CookieValue.h"
#include "scan/input/DataLog.h"
#include "scan/input/LogQuestions.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

constexpr const char* kSupportEmail = "support@quarn.example";

// A set of delimiter characters, looked up by byte.
struct Delims {
    bool is[256] = {};
    constexpr explicit Delims(std::string_view d) {
        for (char c : d)
            is[static_cast<unsigned char>(c)] = true;
    }
    bool operator()(char c) const { return is[static_cast<unsigned char>(c)]; }
};

constexpr Delims kBracketsAndQuote("[]\""), kQuote("\""), kSpace(" "), kColon(":"), kNcsaDate("/:"),
    kW3cDate("/:-");

// The C library tokenizer's cutting, on a view: runs of delimiters are skipped, and the
// delimiter that ends a token is consumed. The delimiters may change from call to call.
class Tokens {
  public:
    explicit Tokens(std::string_view s) : s_(s) {}
    bool Next(const Delims& delims, std::string_view& tok) {
        while (pos_ < s_.size() && delims(s_[pos_]))
            ++pos_;
        if (pos_ >= s_.size()) return false;
        std::size_t start = pos_;
        while (pos_ < s_.size() && !delims(s_[pos_]))
            ++pos_;
        tok = s_.substr(start, pos_ - start);
        if (pos_ < s_.size()) ++pos_;
        return true;
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int MonthIndex(std::string_view name) {
    static constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (kMonths[i] == name) return i;
    return -1;
}

std::int64_t ToInt64(std::string_view s) { return static_cast<std::int64_t>(CAtol(s)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One leading and one trailing space trimmed, then "http://" and "www." removed.
std::string_view HostOf(std::string_view t, bool allLeadingSpaces) {
    if (allLeadingSpaces) {
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
    } else if (!t.empty() && t.front() == ' ') {
        t.remove_prefix(1);
    }
    if (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (StartsWith(t, "http://")) t.remove_prefix(7);
    if (StartsWith(t, "www.")) t.remove_prefix(4);
    return t;
}

} // namespace

// ---- dates -----------------------------------------------------------------------------------

bool DataLog::ParseDateText(std::string_view text, std::tm& t) {
    Tokens tk(text);
    std::string_view tok[6];
    int n = 0;
    const Delims& delims = w3c_ ? kW3cDate : kNcsaDate;
    while (n < 6 && tk.Next(delims, tok[n]))
        ++n;
    // A date of fewer than three parts is no date; the line is refused without a question.
    if (n < 3) return false;
    std::string_view day, month, year;
    bool monthName = false;
    switch (dateOrder_) {
    case 1:
    case 2:
        day = tok[0], month = tok[1], year = tok[2], monthName = true;
        break;
    case 4:
        year = tok[0], day = tok[1], month = tok[2];
        break;
    case 8:
        year = tok[0], month = tok[1], day = tok[2];
        break;
    case 32:
    case 512:
        month = tok[0], day = tok[1], year = tok[2];
        break;
    case 64:
    case 1024:
        day = tok[0], month = tok[1], year = tok[2];
        break;
    default:
        return false; // an unresolved order gives no date
    }
    int mon;
    if (monthName) {
        mon = MonthIndex(month);
        if (mon < 0 && month.size() >= 4) mon = MonthIndex(month.substr(0, 3));
        if (mon < 0) {
            if (shadow_) return false; // the main reader parses the line again and asks
            ScanQuestionState& q = QuestionState();
            if (!q.unknownMonthAsked) {
                q.unknownMonthAsked = true;
                std::string msg =
                    "Unrecognized month:" + std::string(month) + ", line " + std::to_string(lineNumber_ - 1) +
                    " in the log file. If you think that your log file is not corrupted and this is a "
                    "valide month's name please contact the technical support " +
                    kSupportEmail +
                    " to see if the problem can be fixed quickly. Ignore this line and continue to parse?.";
                // Either answer refuses the line; No also asks the scan to stop.
                if (!AskYesNo(msg)) q.stopRequested = true;
            }
            return false;
        }
    } else {
        mon = CAtoi(month) - 1;
    }
    if (mon > 11) {
        if (shadow_) return false;
        ScanQuestionState& q = QuestionState();
        if (!q.monthAbove11Shown) {
            q.monthAbove11Shown = true;
            ShowMessage("Error, month cannot be greater than 12!");
        }
        return false;
    }
    if (mon < 0) return false;
    int y = CAtoi(year);
    if (y < 100) y += 2000;
    t.tm_mday = CAtoi(day);
    t.tm_mon = mon;
    t.tm_year = y - 1900;
    t.tm_hour = n > 3 ? CAtoi(tok[3]) : 0;
    t.tm_min = n > 4 ? CAtoi(tok[4]) : 0;
    t.tm_sec = n > 5 ? CAtoi(tok[5]) : 0;
    if (!w3c_) ApplyHourOffset(t);
    return true;
}

void DataLog::ParseTimeText(std::string_view text, std::tm& t) {
    Tokens tk(text);
    std::string_view tok;
    int* fields[3] = {&t.tm_hour, &t.tm_min, &t.tm_sec};
    for (int i = 0; i < 3 && tk.Next(kColon, tok); ++i)
        *fields[i] = CAtoi(tok);
}

// The offset moves the time by at most one day, across month and year ends.
void DataLog::ApplyHourOffset(std::tm& t) const {
    if (hourOffset_ == 0) return;
    t.tm_hour += hourOffset_;
    if (t.tm_hour < 0) {
        t.tm_hour += 24;
        if (t.tm_mday > 1) {
            --t.tm_mday;
        } else if (t.tm_mon == 0) {
            t.tm_mon = 11;
            t.tm_mday = 31;
            --t.tm_year;
        } else {
            --t.tm_mon;
            switch (t.tm_mon) {
            case 0:
            case 2:
            case 4:
            case 6:
            case 7:
            case 9:
            case 11:
                t.tm_mday = 31;
                break;
            case 3:
            case 5:
            case 8:
            case 10:
                t.tm_mday = 30;
                break;
            default:
                t.tm_mday = (t.tm_year % 4 == 0) ? 29 : 28;
                break;
            }
        }
    } else if (t.tm_hour >= 24) {
        t.tm_hour -= 24;
        ++t.tm_mday;
        bool next = false;
        switch (t.tm_mon) {
        case 3:
        case 5:
        case 8:
        case 10:
            next = t.tm_mday == 31;
            break;
        case 1:
            next = t.tm_mday >= 30 || (t.tm_mday == 29 && t.tm_year % 4 != 0);
            break;
        default:
            next = t.tm_mday >= 32;
            break;
        }
        if (next) {
            t.tm_mday = 1;
            if (++t.tm_mon > 11) {
                t.tm_mon = 0;
                ++t.tm_year;
            }
        }
    }
}

void DataLog::ParseRequestLine(std::string_view request) {
    hit_->url.clear();
    Tokens tk(request);
    std::string_view word;
    if (!tk.Next(kSpace, word)) return;
    if (word[0] == 'H') hit_->head = true;
    if (word[0] == 'P') hit_->post = true;
    if (tk.Next(kSpace, word)) hit_->url.assign(word);
}

// ---- URL kinds and proxy ranges ---------------------------------------------------------------

bool DataLog::ClassifyUrlKind(std::string_view url) {
    if (url.empty() || url == "-") return false;
    bool res = false, page = false, file = false;
    hit_->fileExtension = TheFileTypeClassifier().GetUrlExtension(url, res, page, file);
    hit_->hitKind = page ? 1 : res ? 3 : 2;
    return page;
}

namespace {

// ClassifyHitUrl's work on a url, which it leaves as it is: the hit kind (1 page, 2 file,
// 3 resource), its texts, and the default page a page's url loses (cut bytes from cutAt).
int ClassifyUrlText(std::string_view u, bool w3c, std::string& pagePath, std::string& extension,
                    bool& tracking, std::string& trackingUrl, std::size_t& cutAt, std::size_t& cut) {
    pagePath.clear();
    tracking = false;
    cutAt = cut = 0;
    bool res = false, page = false, file = false;
    extension = TheFileTypeClassifier().GetUrlExtension(u, res, page, file);
    if (page) {
        if (!u.empty() && u[0] == '/') {
            pagePath.assign(u);
            NormalizeDefaultPage(pagePath, w3c);
            cut = u.size() - pagePath.size();
            if (cut) cutAt = std::min(pagePath.find('?'), pagePath.size());
        } else {
            std::size_t at = u.find("//");
            if (at == 6 && u.size() > 4 && u[4] == 's') {
                pagePath.assign(u); // secure pages are kept whole
            } else {
                if (at == std::string_view::npos) at = u.find("www");
                if (at != std::string_view::npos) {
                    std::size_t slash = u.find('/', at + (u.compare(at, 2, "//") == 0 ? 2 : 0));
                    pagePath.assign(slash == std::string_view::npos ? u : u.substr(slash));
                }
            }
        }
        return 1;
    }
    if (res) {
        std::size_t img = u.find("quarntim.gif?");
        if (u.size() > 22 && img != std::string_view::npos) {
            tracking = true;
            trackingUrl.assign(u, 0, img + 12);
        }
        return 3;
    }
    return 2;
}

} // namespace

bool DataLog::ClassifyHitUrl() {
    LogHitAhead& a = hit_->ahead;
    if (a.urlClassified) {
        // Worked out ahead from the url as it still is.
        a.urlClassified = false;
        if (a.urlCut) hit_->url.erase(a.urlCutAt, a.urlCut);
        hit_->pagePath.swap(a.pagePath);
        hit_->fileExtension.swap(a.fileExtension);
        hit_->trackingImage = a.trackingImage;
        if (a.trackingImage) hit_->trackingImageUrl.swap(a.trackingImageUrl);
        hit_->hitKind = a.hitKind;
        return a.hitKind == 1;
    }
    std::size_t cutAt = 0, cut = 0;
    hit_->hitKind = ClassifyUrlText(hit_->url, w3c_, hit_->pagePath, hit_->fileExtension, hit_->trackingImage,
                                    hit_->trackingImageUrl, cutAt, cut);
    if (cut) hit_->url.erase(cutAt, cut);
    return hit_->hitKind == 1;
}

void DataLog::ClassifyAhead(LogHit& hit, bool w3c) {
    LogHitAhead& a = hit.ahead;
    a.hitKind = ClassifyUrlText(hit.url, w3c, a.pagePath, a.fileExtension, a.trackingImage,
                                a.trackingImageUrl, a.urlCutAt, a.urlCut);
    a.urlClassified = true;
}

const std::string& DataLog::GetPagePath() {
    ClassifyHitUrl();
    return hit_->pagePath;
}

void DataLog::CheckAolClient(std::string_view a) {
    hit_->ipv6 = 0;
    if (a.empty() || !IsDigit(a[0])) {
        if (a.size() > 6 && a.substr(a.size() - 7) == "aol.com") {
            hit_->aol = true;
            return;
        }
    }
    if (a.size() > 2 && a.find(':') != std::string_view::npos) {
        hit_->ipv6 = IsIpv6Text(a) ? 1 : 0;
        return;
    }
    hit_->aol = aol_.Contains(a);
}

void DataLog::IsAolAddress(std::string_view address, bool& isAol) {
    bool aol = hit_->aol;
    int ipv6 = hit_->ipv6;
    CheckAolClient(address);
    isAol = hit_->aol;
    hit_->aol = aol;
    hit_->ipv6 = ipv6;
}

// ---- reading a record ----------------------------------------------------------------------

namespace {

void ResetRecord(LogHit& h) {
    h.ahead.urlClassified = false;
    h.identityCookie.clear();
    h.newVisitor = true;
    h.aol = false;
    h.head = h.post = h.hasCookie = h.sessionCookieSeen = false;
    h.userName = "-";
}

} // namespace

int DataLog::ParseNCSALine(bool& complete) {
    LogHit& hit = *hit_; // read once: nothing in the parse moves it
    ResetRecord(hit);
    complete = true;
    std::string_view raw;
    if (!NextLine(raw)) return kParseEnd;
    hit.previousDateTime = hit.dateTime;
    TakeLine(raw);
    if (raw.size() < 3) return kParseSkip;

    hit.virtualHost.clear();
    std::string_view rest = hit.lineText;
    if (clientColumn_ != 0) {
        if (rest.size() > 6 && StartsWith(rest, "http://")) rest.remove_prefix(7);
        if (rest.size() > 3 && StartsWith(rest, "www.")) rest.remove_prefix(4);
        std::size_t sp = rest.find(' ');
        hit.virtualHost.assign(rest.substr(0, sp));
        rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    }

    std::string_view host, date, request, statusBytes, agent;
    hit.referrer.clear();
    bool cookieSet = false;
    hit.cookie.clear();
    Tokens tk(rest);
    std::string_view tok;
    for (int idx = 0; idx <= 11 && tk.Next(idx < 6 ? kBracketsAndQuote : kQuote, tok); ++idx) {
        switch (idx) {
        case 0:
            host = tok;
            break;
        case 1:
            date = tok;
            break;
        case 3:
            request = tok;
            break;
        case 4:
            statusBytes = tok;
            break;
        case 5:
            hit.referrer.assign(tok);
            while (!hit.referrer.empty() && hit.referrer.back() == '\\' && tk.Next(kBracketsAndQuote, tok)) {
                hit.referrer += '"';
                hit.referrer.append(tok);
            }
            break;
        case 7:
            agent = tok;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
            if (tok.size() <= 3) break;
            if (settings_.analyseSubDomains && hit.virtualHost.empty() && !settings_.siteDomain.empty() &&
                tok.find(settings_.siteDomain) != std::string_view::npos) {
                hit.virtualHost.assign(HostOf(tok, true));
            } else if (tok[0] != '\n') {
                if (!cookieSet) {
                    cookieSet = true;
                    hit.cookie.assign(tok);
                    hit.hasCookie = true;
                    if (cookieNameInUse_.empty()) {
                        if (cookies_) {
                            cookieNameInUse_ = cookies_->cookieName;
                            if (cookieNameInUse_.empty()) hit.hasCookie = false;
                        } else {
                            hit.hasCookie = false;
                        }
                    }
                    if (!cookieNameInUse_.empty()) {
                        std::size_t at = hit.cookie.find(cookieNameInUse_);
                        if (at != std::string::npos) hit.cookie.erase(0, at);
                    }
                } else {
                    hit.cookie += '+';
                    hit.cookie.append(tok);
                }
            }
            break;
        default:
            break;
        }
    }
    hit.userAgent.assign(agent);
    if (hit.referrer.empty() || hit.referrer == " ") hit.referrer = "-";

    // The host part: client, ident, user.
    Tokens words(host);
    std::string_view client, second, user;
    words.Next(kSpace, client);
    bool hasSecond = words.Next(kSpace, second);
    if (hasSecond && words.Next(kSpace, user)) hit.userName.assign(user);
    if (!client.empty() && client.back() == ',') client.remove_suffix(1);
    std::size_t digit = 0;
    while (digit < client.size() && !IsDigit(client[digit]))
        ++digit;
    if (digit == client.size()) return kParseSkip;
    client.remove_prefix(digit);
    hit.clientAddress.assign(client);
    if (!hasSecond) return kParseFallback;

    std::string_view dateWord = date.substr(0, date.find(' '));
    hit.dateText.assign(dateWord);
    if (!ParseDateText(dateWord, hit.dateTime)) return kParseSkip;

    ParseRequestLine(request);
    if (hit.url.empty()) {
        complete = false;
        return kParseFallback;
    }
    if (statusBytes.size() <= 1) {
        complete = false;
        return kParseFallback;
    }
    Tokens sb(statusBytes.substr(1));
    std::string_view status, bytes;
    if (!sb.Next(kSpace, status) || status[0] < '1' || status[0] > '8') {
        complete = false;
        return kParseFallback;
    }
    hit.status.assign(status);
    if (!sb.Next(kSpace, bytes)) {
        complete = false;
        return kParseFallback;
    }
    hit.bytesSent = ToInt64(bytes);

    if (firstRecordTime_ == -1) firstRecordTime_ = GetRecordTime();
    CheckAolClient(hit.clientAddress);
    bytesConsumed_ += lineByteCount_;
    if (!deferCookieStep_) CookieStepNcsa();
    return kParseRecord;
}

bool DataLog::SetNcsaField(int index, std::string_view text) {
    static constexpr int kTable1[13] = {0, -1, 1, 2, -1, 3, 4, 5, 6, 7, 8, 8, 9};
    static constexpr int kTable2[13] = {9, 0, -1, 1, 2, -1, 3, 4, 5, 6, 7, 8, 8};
    if (index < 0 || index > 12) return true;
    int role = (clientColumn_ == 1 ? kTable2 : kTable1)[index];
    switch (role) {
    case 0:
        hit_->clientAddress.assign(text);
        break;
    case 1:
        hit_->userName.assign(text);
        break;
    case 2: {
        std::string_view d = text.empty() ? text : text.substr(1);
        hit_->dateText.assign(d);
        return ParseDateText(d, hit_->dateTime);
    }
    case 3:
        ParseRequestLine(text);
        break;
    case 4:
        hit_->status.assign(text);
        if (text == "401") hit_->userName = "-";
        break;
    case 5:
        hit_->bytesSent = ToInt64(text);
        break;
    case 6:
        hit_->referrer.assign(text);
        if (text.empty() || text == " ") hit_->referrer = "-";
        break;
    case 7:
        hit_->userAgent.assign(text);
        break;
    case 8:
        if (settings_.analyseSubDomains && hit_->virtualHost.empty() && !settings_.siteDomain.empty() &&
            text.find(settings_.siteDomain) != std::string_view::npos) {
            hit_->virtualHost.assign(HostOf(text, false));
        } else {
            hit_->cookie.assign(text);
            if (text != "-") hit_->hasCookie = true;
        }
        break;
    case 9: {
        std::string_view h = text;
        if (h.size() > 6 && StartsWith(h, "http://")) h.remove_prefix(7);
        if (h.size() > 3 && StartsWith(h, "www.")) h.remove_prefix(4);
        hit_->virtualHost.assign(h);
        break;
    }
    default:
        break;
    }
    return true;
}

bool DataLog::ParseFallbackLine() {
    const std::string line = hit_->lineText; // fields overwrite the hit's texts
    // The record is made of the line's own fields only: a request, status, size or date the line
    // lacks is not the line before's (a line without a date of its own makes no record).
    hit_->url.clear();
    hit_->status.clear();
    hit_->bytesSent = 0;
    hit_->dateText.clear();
    std::string& field = scratch_;
    field.clear();
    const int clientIndex = clientColumn_ == 1 ? 1 : 0;
    bool quoted = false;
    int index = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"' && (i == 0 || line[i - 1] != '\\')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != ' ' && c != '\t')) {
            field += c;
            continue;
        }
        if (!SetNcsaField(index, field)) return false;
        field.clear();
        // "a.b.c.d, e.f.g.h": the address after the comma replaces the one before it.
        if (index == clientIndex && c == ' ' && !hit_->clientAddress.empty() &&
            hit_->clientAddress.back() == ',') {
            hit_->clientAddress.pop_back();
            while (i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
            continue;
        }
        ++index;
    }
    if (!field.empty() && !SetNcsaField(index, field)) return false;
    if (hit_->dateText.empty()) return false;
    bytesConsumed_ += lineByteCount_;
    CookieStepFallback();
    if (firstRecordTime_ == -1) firstRecordTime_ = GetRecordTime();
    if (hit_->referrer.empty() || hit_->referrer == " ") hit_->referrer = "-";
    return true;
}

int DataLog::ParseIISLine(bool& complete) {
    LogHit& hit = *hit_; // read once: nothing in the parse moves it
    ResetRecord(hit);
    complete = true;
    hit.virtualHost.clear();
    skippedLines_ = 0;
    std::string_view raw;
    for (;;) {
        if (!NextLine(raw)) return kParseEnd;
        if (raw.size() >= 3 && raw[0] != '#') break;
        ++skippedLines_;
    }
    hit.previousDateTime = hit.dateTime;
    TakeLine(raw);
    hit.serverAddress.clear();
    hit.query.clear();
    hit.bytesSent = 0;
    hit.userName = "-";
    hit.url.clear();
    hit.cookie.clear();
    if (w3cSeparator_ != ' ' && w3cSeparator_ != ',' && w3cSeparator_ != ';') return kParseSkip;

    std::string_view line = hit.lineText;
    std::string_view dateText, timeText;
    auto col = columns_.begin();
    std::size_t pos = 0;
    for (int n = 0; col != columns_.end() && pos <= line.size(); ++n) {
        std::size_t end = line.find(w3cSeparator_, pos);
        if (end == std::string_view::npos) end = line.size();
        std::string_view tok = line.substr(pos, end - pos);
        pos = end + 1;
        if (col->first != n) {
            if (end == line.size()) break;
            continue;
        }
        int type = col->second;
        ++col;
        switch (type) {
        case kColClientIp: {
            std::string_view a = tok;
            if (a == "..." && hit.serverAddress.size() > 1) a = hit.serverAddress;
            if (a.size() > 9 && StartsWith(a, "unknown,+")) {
                a.remove_prefix(9);
                a = a.substr(0, a.find(','));
            }
            a = a.substr(0, a.find(",+"));
            hit.clientAddress.assign(a);
            break;
        }
        case kColUserName:
            hit.userName.assign(tok);
            break;
        case kColUriStem:
            hit.url.assign(tok);
            break;
        case kColStatus:
            hit.status.assign(tok);
            break;
        case kColBytesSent:
            hit.bytesSent += ToInt64(tok);
            break;
        case kColReferrer:
            hit.referrer.assign(tok);
            if (tok.empty() || tok == " ") hit.referrer = "-";
            break;
        case kColUserAgent:
            hit.userAgent.assign(tok);
            break;
        case kColCookie:
            hit.cookie.assign(tok);
            if (tok != "-") hit.hasCookie = true;
            break;
        case kColDate:
            dateText = tok;
            break;
        case kColTime:
            timeText = tok;
            break;
        case kColMethod:
            if (!tok.empty() && tok[0] == 'H') hit.head = true;
            if (!tok.empty() && tok[0] == 'P') hit.post = true;
            break;
        case kColUriQuery:
            hit.query.assign(tok);
            break;
        case kColHost:
            if (settings_.analyseSubDomains && hit.virtualHost.empty()) {
                std::string_view h = tok;
                if (h.size() >= 7 && StartsWith(h, "http://")) h.remove_prefix(7);
                if (!(tok.size() >= 4 && StartsWith(h, "www.")) && !settings_.siteDomain.empty()) {
                    std::size_t at = h.find(settings_.siteDomain);
                    if (at != std::string_view::npos && at > 0) hit.virtualHost.assign(h);
                }
            }
            break;
        case kColServerIp:
            hit.serverAddress.assign(tok);
            break;
        default:
            break;
        }
        if (end == line.size()) break;
    }
    if (!hit.query.empty() && hit.query != "-") {
        hit.url += '?';
        hit.url += hit.query;
    }
    hit.dateText.assign(dateText);
    if (!ParseDateText(dateText, hit.dateTime)) return kParseSkip;
    ParseTimeText(timeText, hit.dateTime);
    ApplyHourOffset(hit.dateTime);
    if (hit.url.empty()) complete = false;
    if (firstRecordTime_ == -1) firstRecordTime_ = GetRecordTime();
    CheckAolClient(hit.clientAddress);
    bytesConsumed_ += lineByteCount_;
    CookieStepW3c();
    return kParseRecord;
}

// ---- cookies --------------------------------------------------------------------------------

void DataLog::ExtractWithSettings(const std::string& text, const char* seps, const std::string& name,
                                  std::string& value, std::string& second, int countOverride) const {
    int start = -1, count = -1;
    std::string_view sepText;
    if (settings_.specCookMode == 2) {
        start = CAtoi(settings_.specCookField1);
        count = settings_.specCookField2;
    } else if (settings_.specCookMode == 1 || settings_.specCookMode == 3) {
        sepText = settings_.specCookField1;
        count = settings_.specCookField2;
    }
    if (countOverride >= 0) count = countOverride;
    bool secondOn = cookies_ && cookies_->secondCookieEnabled;
    ExtractCookieValue(text, seps, name, value, secondOn,
                       secondOn ? cookies_->secondCookieName : std::string(), second, start, count, sepText);
}

void DataLog::TakeCookieValue(const std::string& value, const std::string& name, const std::string& before) {
    hit_->identityCookie = value;
    hit_->cookie = name;
    hit_->cookie += '=';
    hit_->cookie += value;
    if (!firstCookieChecked_) {
        for (char c : value)
            if (!IsDigit(c)) {
                alphanumCookie_ = true;
                break;
            }
        firstCookieChecked_ = true;
    }
    if (name == "__utma") {
        std::string visits, unused;
        ExtractWithSettings(before, "+;&", name, visits, unused, 5);
        if (visits == "1")
            hit_->newVisitor = true;
        else if (!visits.empty())
            hit_->newVisitor = false;
    }
}

void DataLog::CookieStepNcsa() {
    if (!hit_->hasCookie || !cookies_ || cookieNameInUse_.empty()) return;
    const std::string& name = cookieNameInUse_;
    if (hit_->cookie.size() > name.size() &&
        std::string_view(hit_->cookie).substr(name.size() + 1) == lastCookieValue_ &&
        !lastCookieValue_.empty()) {
        hit_->identityCookie = lastCookieValue_;
        return;
    }
    std::string value, second;
    std::string& before = cookieBefore_; // its buffer serves every record
    before.assign(hit_->cookie);
    ExtractWithSettings(before, "+;&", name, value, second, -1);
    if (!value.empty() && value != "-") {
        lastCookieValue_ = value;
        TakeCookieValue(value, name, before);
    } else {
        TakeSecondCookieOnly(second);
    }
}

// Without the identity cookie's value, only the session cookie (when enabled) is kept.
void DataLog::TakeSecondCookieOnly(const std::string& second) {
    if (cookies_->secondCookieEnabled && !second.empty()) {
        hit_->sessionCookieSeen = true;
        hit_->sessionCookie = second;
    }
    hit_->hasCookie = false;
}

void DataLog::CookieStepW3c() {
    if (!hit_->hasCookie || !cookies_) return;
    if (cookieNameInUse_.empty()) cookieNameInUse_ = cookies_->cookieName;
    std::string value, second;
    std::string before = hit_->cookie;
    ExtractWithSettings(before, "+;", cookieNameInUse_, value, second, -1);
    if (!value.empty() && value != "-") {
        TakeCookieValue(value, cookieNameInUse_, before);
    } else {
        TakeSecondCookieOnly(second);
    }
}

void DataLog::CookieStepFallback() {
    if (!hit_->hasCookie) return;
    if (!cookies_) {
        hit_->hasCookie = false;
        return;
    }
    if (cookies_->cookieName.empty()) {
        hit_->hasCookie = false;
        hit_->cookie = "-";
        return;
    }
    std::string value, second;
    std::string before = hit_->cookie;
    ExtractWithSettings(before, "+;&", cookies_->cookieName, value, second, -1);
    if (!value.empty() && value != "-") {
        cookieNameInUse_ = cookies_->cookieName;
        TakeCookieValue(value, cookieNameInUse_, before);
    } else {
        TakeSecondCookieOnly(second);
    }
}

} // namespace quarn
