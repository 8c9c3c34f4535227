#include "clickpath/HttpExchanges.h"

#include <charconv>
#include <fstream>
#include <limits>

#include "clickpath/WebServices.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/Request.h"

namespace quarn {

namespace {

// GET of a service path under the given bounds; false (nothing sent) without a service.
bool GetFromService(const std::string& path, const HttpLimits& limits, HttpReply& reply,
                    const std::atomic<bool>* cancel) {
    const std::string url = ServiceUrl(path);
    if (url.empty()) return false;
    return Request::SendRequest(url, nullptr, nullptr, reply, limits, cancel) == 0;
}

// The run of decimal digits right after marker; "" when the marker or the digits are missing.
std::string DigitsAfter(const std::string& text, std::string_view marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return {};
    size_t end = at + marker.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.substr(at + marker.size(), end - at - marker.size());
}

// A digit text as a 64-bit id; false when it does not fit.
bool ParseId(std::string_view digits, std::int64_t& id) {
    id = 0;
    if (digits.empty()) return true;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// The id stored in the file's first line; 0 without the file or when it holds no number.
// False when the file exists but cannot be read.
bool ReadStoredId(const std::filesystem::path& idFile, std::int64_t& id) {
    id = 0;
    std::error_code ec;
    if (!std::filesystem::exists(idFile, ec)) return true;
    if (!std::filesystem::is_regular_file(idFile, ec)) return false;
    std::ifstream in(idFile, std::ios::binary);
    if (!in) return false;
    std::string line(3000, '\0');
    in.getline(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(std::char_traits<char>::length(line.c_str()));
    size_t end = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    if (!ParseId(std::string_view(line).substr(0, end), id)) id = 0;
    return true;
}

} // namespace

std::string ServiceUrl(const std::string& path) {
    std::string base = CurrentWebServiceSettings().serviceAddress;
    if (base.empty()) return {};
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

int FetchUrlBetweenMarkers(const std::string& url, const std::string& startMarker,
                           const std::string& endMarker, std::int16_t n, std::string& out,
                           const std::atomic<bool>* cancel) {
    out.clear();
    HttpReply reply;
    if (Request::SendRequest(url, nullptr, nullptr, reply, CurrentWebServiceSettings().page, cancel) != 0)
        return -1;
    const std::string start = ToLowerAscii(startMarker);
    const std::string end = ToLowerAscii(endMarker);
    const std::string page = ToLowerAscii(reply.body);
    if (start.empty() || n < 1) return 0;
    size_t g = std::string::npos;
    for (int k = 0; k < n; ++k) {
        g = page.find(start, g == std::string::npos ? 0 : g + 1);
        if (g == std::string::npos) return 0;
    }
    const size_t from = g + start.size();
    const size_t stop = end.empty() ? std::string::npos : page.find(end, g + 1);
    if (stop == std::string::npos)
        out = page.substr(from);
    else if (stop > from)
        out = page.substr(from, stop - from);
    return 0;
}

int FetchResultMarker(std::string& out, const std::atomic<bool>* cancel) {
    HttpReply reply;
    if (!GetFromService("/eng/images/google.txt", CurrentWebServiceSettings().markerFile, reply, cancel))
        return -1;
    const size_t at = reply.body.find("st1=");
    if (at != std::string::npos) {
        std::string marker = reply.body.substr(at + 4);
        // The marker is searched for in result pages; a line end ends it, a long one is no marker.
        while (!marker.empty() && (marker.back() == '\n' || marker.back() == '\r'))
            marker.pop_back();
        if (marker.size() <= kMaxResultMarkerLength) out = marker;
    }
    return 0;
}

int UpdateProxyList(std::string& list, const std::filesystem::path& idFile, const std::atomic<bool>* cancel) {
    std::int64_t storedId = 0;
    if (!ReadStoredId(idFile, storedId)) return -1;
    const HttpLimits limits = CurrentWebServiceSettings().proxyList;
    HttpReply first;
    if (!GetFromService("/fetch_list_proxies.php?id=999", limits, first, cancel)) {
        list.clear();
        return -1;
    }
    const std::string digits = DigitsAfter(first.body, "varIdToUse=");
    std::int64_t newId = 0;
    if (!ParseId(digits, newId)) {
        list.clear();
        return -1;
    }
    if (newId == storedId) return 3;
    HttpReply second;
    if (!GetFromService("/fetch_list_proxies.php?id=" + digits, limits, second, cancel)) {
        list.clear();
        return -1;
    }
    list.clear();
    size_t from = 0;
    for (size_t br; (br = second.body.find("<br>", from)) != std::string::npos; from = br + 4)
        list.append(second.body, from, br - from);
    if (list.size() < 100) return 1;
    // Replaced whole: an interrupted write never leaves an id that names no list.
    return ReplaceFileContents(idFile, std::to_string(newId) + "\n") ? 0 : -1;
}

void ReadDisplayNetworkReply(const std::string& reply, std::map<std::string, std::int32_t>& scores) {
    static constexpr std::string_view kOk = "<html><body>OK";
    if (reply.size() < 21 || reply.compare(0, kOk.size(), kOk) != 0) return;
    std::string name;
    std::int64_t number = 0;
    bool inNumber = false;
    bool negative = false;
    size_t read = 0;
    auto insert = [&] {
        if (name.size() > kMaxDisplayNetworkNameBytes) name.resize(kMaxDisplayNetworkNameBytes);
        const std::int64_t v = negative ? -number : number;
        scores.emplace(name, static_cast<std::int32_t>(v)); // a name keeps its first score
        ++read;
        name.clear();
        number = 0;
        negative = false;
        inNumber = false;
    };
    for (size_t i = kOk.size(); i < reply.size() && reply[i] != '<' && read < kMaxDisplayNetworkNames; ++i) {
        const char c = reply[i];
        if (c == '\n') continue;
        if (c == '{') {
            inNumber = true;
            number = 0;
            negative = false;
        } else if (c == '}') {
            insert();
        } else if (inNumber) {
            if (c == '-' && number == 0)
                negative = true;
            else if (c >= '0' && c <= '9' && number < std::numeric_limits<std::int32_t>::max())
                number = number * 10 + (c - '0');
        } else if (name.size() <= kMaxDisplayNetworkNameBytes) {
            name += c;
        }
    }
    if ((!name.empty() || inNumber) && read < kMaxDisplayNetworkNames) insert();
}

int PostDisplayNetworkData(const std::string& form, std::map<std::string, std::int32_t>& scores,
                           const std::string& servicePath, const std::atomic<bool>* cancel) {
    const std::string url = ServiceUrl(servicePath);
    if (url.empty()) return -1;
    static const std::string kHeaders = "Accept: */*\r\nContent-Type: application/x-www-form-urlencoded";
    HttpReply reply;
    if (Request::SendRequest(url, &kHeaders, &form, reply, CurrentWebServiceSettings().displayPost, cancel) ==
        0)
        ReadDisplayNetworkReply(reply.body, scores);
    return -1;
}

} // namespace quarn
