#include "ppc/ClickAbuseReference.h"

#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "ppc/WebServiceLink.h"
#include "store/Calendar.h"
#include "store/ClientAddress.h"

namespace quarn {

namespace {

std::vector<std::string_view> SplitDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

// Decimal value of an address part; false for a part that is not all digits.
bool PartNumber(std::string_view part, std::int32_t& value)
{
    if (part.empty()) return false;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    return ec == std::errc() && end == part.data() + part.size();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Parts 1 to 3 of the address at the start of text, digits only; the count of parts found.
int CollectParts(std::string_view text, std::size_t& pos, std::string (&parts)[3])
{
    int part = 0;
    for (; pos < text.size() && !IsBlank(text[pos]); ++pos) {
        const char c = text[pos];
        if (c == '.') {
            ++part;
            continue;
        }
        if (c >= '0' && c <= '9' && part < 3) parts[part] += c;
    }
    int found = 0;
    for (const std::string& p : parts)
        if (!p.empty()) ++found;
    return found;
}

std::string StripLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file, bool& opened)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    opened = static_cast<bool>(in);
    std::string line;
    while (opened && std::getline(in, line))
        lines.push_back(StripLineEnd(std::move(line)));
    return lines;
}

std::string Dotted(std::uint32_t number)
{
    char buf[16];
    return std::string(buf, FormatIpv4(buf, number));
}

} // namespace

void SharedDialupRanges::Load(const std::vector<std::string>& rangeTexts)
{
    for (const std::string& text : rangeTexts) {
        std::size_t pos = 0;
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        std::string first[3];
        CollectParts(text, pos, first);
        if (first[0].empty() || first[1].empty()) continue;
        octets_.emplace(first[0], first[1]);
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos >= text.size()) continue;
        std::string second[3];
        CollectParts(text, pos, second);
        std::int32_t low = 0, high = 0;
        if (PartNumber(first[2], low) && PartNumber(second[2], high))
            third_.emplace(second[0] + "." + second[1], std::make_pair(low, high));
    }
}

bool SharedDialupRanges::Contains(std::string_view text) const
{
    if (text.empty()) return false;
    if (!(text.front() >= '0' && text.front() <= '9') && text.size() > 6 && !domain_.empty() &&
        text.size() >= domain_.size() && text.substr(text.size() - domain_.size()) == domain_)
        return true;
    if (text.find(':') != std::string_view::npos) return false;
    const std::vector<std::string_view> parts = SplitDots(text);
    if (parts.size() < 2) return false;
    const auto [begin, end] = octets_.equal_range(std::string(parts[0]));
    for (auto it = begin; it != end; ++it) {
        if (it->second != parts[1]) continue;
        const auto bounds = third_.find(it->first + "." + it->second);
        if (bounds == third_.end()) return true;
        std::int32_t third = 0;
        if (parts.size() > 2 && PartNumber(parts[2], third) && bounds->second.first <= third &&
            third <= bounds->second.second)
            return true;
    }
    return false;
}

void TranslatorRanges::Load(const std::vector<TranslatorRange>& rows)
{
    for (const TranslatorRange& row : rows)
        ranges_.emplace(row.first, row);
}

bool TranslatorRanges::Find(std::string_view address, std::string& label) const
{
    label.clear();
    if (address.find(':') != std::string_view::npos) return false;
    const std::vector<std::string_view> parts = SplitDots(address);
    std::int32_t third = 0, fourth = 0;
    if (parts.size() != 4 || !PartNumber(parts[2], third) || !PartNumber(parts[3], fourth)) return false;
    const auto [begin, end] = ranges_.equal_range(std::string(parts[0]));
    for (auto it = begin; it != end; ++it) {
        const TranslatorRange& r = it->second;
        if (r.second == parts[1] && r.low3 <= third && third <= r.high3 && r.low4 <= fourth && fourth <= r.high4) {
            label = r.label;
            return true;
        }
    }
    return false;
}

void AddProxyListLine(std::string_view line, ProxyAddresses& out)
{
    if (line.empty()) return;
    if (line.back() != '*') {
        out.emplace(std::string(line), kUnknownProxyType);
        return;
    }
    if (line.find(':') != std::string_view::npos) return;
    std::string prefix(line.substr(0, line.size() - 1));
    // "a.b.c*" and "a.b.c.*" name the same 256 addresses.
    if (!prefix.empty() && prefix.back() == '.') prefix.pop_back();
    if (prefix.empty()) return;
    for (int last = 0; last < 256; ++last)
        out.emplace(prefix + "." + std::to_string(last), kUnknownProxyType);
}

bool ParseProxyTypeLine(std::string_view line, std::string& address, std::int16_t& type)
{
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    address.assign(line.substr(0, end));
    bool ok = false;
    std::string ipv6;
    ParseIpAddress(address, ok, ipv6);
    if (!ok || !ipv6.empty() || address.find(':') != std::string::npos) return false;
    std::size_t pos = end;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    std::string_view rest = line.substr(pos);
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    if (rest.empty()) {
        type = kUnknownProxyType;
        return true;
    }
    const auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), type);
    return ec == std::errc() && p == rest.data() + rest.size();
}

std::vector<std::pair<std::string, std::int16_t>> DecodeCustomProxies(std::string_view bytes)
{
    std::vector<std::pair<std::string, std::int16_t>> out;
    if (bytes.size() < 16) return out;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int64_t total = static_cast<std::int64_t>((bytes.size() - 16) / 4);
    // A damaged head (a negative or too large count) is held to the addresses the file has.
    auto clamp = [total](std::int32_t n) { return std::min<std::int64_t>(std::max<std::int32_t>(n, 0), total); };
    const std::int64_t a = clamp(le::GetI32(data));
    const std::int64_t ab = std::min(total, a + clamp(le::GetI32(data + 4)));
    const std::int64_t abc = std::min(total, ab + clamp(le::GetI32(data + 8)));
    out.reserve(static_cast<std::size_t>(total));
    for (std::int64_t i = 0; i < total; ++i) {
        const unsigned char* p = data + 16 + 4 * i;
        const std::uint32_t number = le::GetU32(p);
        const std::int16_t type = i < a ? 0 : i < ab ? 1 : i < abc ? 2 : 3;
        out.emplace_back(Dotted(number), type);
    }
    return out;
}

void LoadProxyLists(const std::filesystem::path& folder, std::int32_t now, ProxyAddresses& out)
{
    bool opened = false;
    // Without "proxies.lst" the other two files still hold known proxies.
    for (const std::string& line : ReadLines(folder / kProxyListFileName, opened))
        AddProxyListLine(line, out);

    const std::vector<std::string> lines = ReadLines(folder / kNewProxyListFileName, opened);
    if (opened) {
        std::string address;
        std::int16_t type = 0;
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (ParseProxyTypeLine(lines[i], address, type)) out.emplace(address, type);
        return;
    }
    std::ifstream bin(folder / kCustomProxyFileName, std::ios::binary);
    if (!bin) return;
    std::ostringstream bytes;
    bytes << bin.rdbuf();
    const auto entries = DecodeCustomProxies(bytes.str());
    std::string text = std::to_string(static_cast<std::int64_t>(now) + 5184000) + " \n";
    for (const auto& [address, type] : entries) {
        text += address;
        text += ' ';
        text += static_cast<char>('0' + type);
        text += '\n';
        out.emplace(address, type);
    }
    ReplaceFileContents(folder / kNewProxyListFileName, text);
}

std::string KeepProxyEntryLines(std::string_view received)
{
    std::string kept;
    std::string address;
    std::int16_t type = 0;
    std::size_t start = 0;
    while (start < received.size()) {
        std::size_t end = received.find('\n', start);
        if (end == std::string_view::npos) end = received.size();
        std::string_view line = received.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        std::size_t blank = 0;
        while (blank < line.size() && !IsBlank(line[blank])) ++blank;
        // Only "address type" entries: the type must be there.
        if (blank < line.size() && ParseProxyTypeLine(line, address, type)) {
            kept.append(line);
            kept += '\n';
        }
    }
    return kept;
}

ProxyUpdateOutcome OfferProxyListUpdate(const std::filesystem::path& folder, std::int32_t now,
                                        const ProxyUpdateContext& context)
{
    const std::filesystem::path file = folder / kNewProxyListFileName;
    if (context.siteName.empty() || context.link == nullptr) return ProxyUpdateOutcome::NotDue;
    bool opened = false;
    const std::vector<std::string> lines = ReadLines(file, opened);
    if (!opened) return ProxyUpdateOutcome::NotDue;
    std::int64_t last = 0;
    bool known = false;
    if (!lines.empty()) {
        std::string_view first = lines.front();
        while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
        const auto [p, ec] = std::from_chars(first.data(), first.data() + first.size(), last);
        known = ec == std::errc() && p != first.data();
    }
    // An empty or unreadable first line means the list was never updated.
    if (known && static_cast<std::int64_t>(now) - last <= kProxyUpdatePeriod) return ProxyUpdateOutcome::NotDue;

    std::string former;
    for (std::size_t i = 1; i < lines.size(); ++i)
        former += lines[i] + "\n";
    const std::string stamp = std::to_string(now) + "\n";

    if (!AskYesNo("Download an update of the list of proxies from the website " + context.siteName + "?")) {
        ReplaceFileContents(file, stamp + former);
        return ProxyUpdateOutcome::Declined;
    }
    if (context.status)
        context.status("Downloading the most recent list of proxies from the website " + context.siteName +
                       ", please wait");
    std::string received;
    const int result = context.link->UpdateProxyList(received, folder / kProxyQueryIdFileName);
    if (result == 3) {
        ShowMessage("No upgrade available from the website this time", MsgIcon::Information);
        ReplaceFileContents(file, stamp + former);
        return ProxyUpdateOutcome::NoNewerList;
    }
    if (result == 0 && received.size() >= 600 && received.size() <= kMaxProxyListBytes) {
        if (ReplaceFileContents(file, stamp + former + KeepProxyEntryLines(received)))
            return ProxyUpdateOutcome::Updated;
    }
    ShowMessage("The software was unable to fetch the most recent version of the proxy list from the website " +
                context.siteName +
                "; perhaps aren't you connected to the Internet. If so it is preferable to restablish your "
                "connexion before to click OK.");
    return ProxyUpdateOutcome::Failed;
}

std::int32_t CurrentCalendarMinute()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    local.tm_sec = 0;
    return DateToSeconds(local);
}

} // namespace quarn
