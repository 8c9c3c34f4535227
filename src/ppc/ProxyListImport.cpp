#include "ppc/ProxyListImport.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "goals/TypedRangeAndDateChecks.h"
#include "platform/AtomicFile.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace {

std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view NextToken(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
        ++pos;
    return line.substr(start, pos - start);
}

ProxyImportResult Refuse(std::string_view line, const char* why) {
    ProxyImportResult r;
    r.outcome = ProxyImportResult::Outcome::Refused;
    r.message = std::string(line) + why;
    return r;
}

} // namespace

ProxyImportResult ImportProxyAddresses(const std::filesystem::path& listFile, std::string_view importBytes) {
    std::set<std::string> merged;
    {
        std::ifstream in(listFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string existing = s.str();
        // Range lines ("a.b.c*") stay as written: the engine's loader expands them itself.
        for (std::string_view line : Lines(existing))
            if (!line.empty()) merged.emplace(line);
    }

    std::set<std::string> added;
    for (std::string_view line : Lines(importBytes)) {
        std::size_t pos = 0;
        std::string_view first = NextToken(line, pos);
        if (first.find(':') != std::string_view::npos) {
            if (std::count(first.begin(), first.end(), '.') < 2) {
                added.emplace(first); // an IPv6 address
                continue;
            }
            first = first.substr(0, first.find(':')); // a port
        }
        const std::string_view second = NextToken(line, pos);
        if (first.empty()) continue;
        std::int32_t low = 0;
        if (!ParseIpTemplate(first, low)) return Refuse(line, kInvalidProxyAddressText);
        if (second.empty()) {
            added.emplace(first);
            continue;
        }
        std::int32_t high = 0;
        if (!ParseIpTemplate(second, high)) return Refuse(line, kInvalidProxyAddressText);
        const std::uint32_t from = static_cast<std::uint32_t>(low), to = static_cast<std::uint32_t>(high);
        if (to < from) continue;
        if (to - from >= kMaxProxyRange) return Refuse(line, kProxyRangeTooLargeText);
        std::string text;
        for (std::uint64_t a = from; a <= to; ++a) {
            FormatIpAddress(text, static_cast<std::uint32_t>(a), 0, nullptr);
            added.insert(text);
        }
    }

    ProxyImportResult result;
    result.added = added.size();
    if (added.empty()) return result;
    merged.insert(added.begin(), added.end());
    std::string bytes;
    for (const std::string& entry : merged)
        bytes += entry + "\n";
    if (!ReplaceFileContents(listFile, bytes)) {
        result.outcome = ProxyImportResult::Outcome::WriteFailed;
        result.message = "Cannot write " + listFile.string();
        return result;
    }
    result.outcome = ProxyImportResult::Outcome::Written;
    result.message = kProxyImportDoneText;
    return result;
}

} // namespace quarn
