#include "ppc/AdAccountImport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "store/UrlFunctions.h"

namespace quarn {

namespace {

constexpr std::size_t kMaxFieldChars = 500;

const char16_t* const kSetA[] = {
    u"Gregorian date", u"Account name", u"Ad group",     u"Ad distribution", u"Language", u"Website URL",
    u"Campaign name",  u"Impressions",  u"Clicks",       u"CTR",             u"Average CPC", u"Spend",
    u"Avg. position",  u"Conversions",  u"Conversion rate (%)", u"CPA"};
const char16_t* const kSetB[] = {u"Placement state", u"Placement", u"Criteria Display Name", u"Campaign",
                                 u"Ad group",        u"Status",    u"Max. CPC",              u"Clicks",
                                 u"Impressions",     u"CTR",       u"Avg. CPC",              u"Avg. CPM",
                                 u"Cost",            u"Destination URL"};
const char16_t* const kSetC[] = {u"Placement state", u"Site",     u"Nom d'affichage des crit\u00e8res", u"Campagne",
                                 u"Groupe d'annonces", u"Status", u"Max. CPC",  u"Clics",
                                 u"Impressions",     u"CTR",      u"CPC moy.",  u"CPM moy.",
                                 u"Co\u00fbt",       u"Destination URL"};

std::u16string Decode(std::string_view bytes)
{
    std::u16string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    text.reserve(bytes.size());
    for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

using Row = std::vector<std::u16string>;

std::u16string CleanField(std::u16string field)
{
    if (!field.empty() && field.back() == u'\r') field.pop_back();
    if (!field.empty() && field.front() == u'"') field.erase(0, 1);
    if (!field.empty() && field.back() == u'"') field.pop_back();
    CollapseSpacesW(field);
    return field;
}

// Lines of fields; false when a field is too long or no line ends.
bool SplitLines(const std::u16string& text, char16_t separator, std::vector<Row>& lines)
{
    Row row;
    std::u16string field;
    bool quoted = false;
    bool lineEnd = false;
    for (char16_t c : text) {
        if (c == u'"' && separator == u',') quoted = !quoted;
        if ((c == separator && !quoted) || c == u'\n') {
            // The last field of a line counts also without a separator after it.
            if (c == separator || !CleanField(field).empty()) row.push_back(CleanField(field));
            field.clear();
            if (c == u'\n') {
                lineEnd = true;
                quoted = false;
                lines.push_back(std::move(row));
                row.clear();
            }
            continue;
        }
        field += c;
        if (field.size() > kMaxFieldChars) return false;
    }
    if (!field.empty() && !CleanField(field).empty()) row.push_back(CleanField(field));
    if (!row.empty()) lines.push_back(std::move(row));
    return lineEnd;
}

std::int32_t Saturated(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Counts beyond 32 bits are held at the largest count.
std::int32_t WholeNumber(const std::u16string& field)
{
    const std::string text = Utf16ToAnsi(field);
    return Saturated(std::strtoll(text.c_str(), nullptr, 10));
}

std::int32_t Hundredths(const std::u16string& field)
{
    const std::string text = Utf16ToAnsi(field);
    const float x = std::strtof(text.c_str(), nullptr) * 100.0f;
    if (!std::isfinite(x) || std::fabs(x) > 2.0e9f) return 0;
    float whole = 0;
    const float fraction = std::modf(x, &whole);
    return static_cast<std::int32_t>(whole) + (fraction >= 0.5f ? 1 : 0);
}

std::string CleanSite(std::string site)
{
    if (site.size() <= 2) return site;
    const std::size_t colons = site.find("::");
    if (colons != std::string::npos) site.resize(colons);
    if (!site.empty() && site.front() == '"') site.erase(0, 1);
    if (!site.empty() && site.front() == ' ') site.erase(0, 1);
    if (site.size() >= 8 && site.compare(0, 7, "http://") == 0) site.erase(0, 7);
    if (site.size() > 4 && site.compare(0, 4, "www.") == 0) site.erase(0, 4);
    return site;
}

bool Is(const std::u16string& field, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* name : names)
        if (field == name) return true;
    return false;
}

} // namespace

AdFileResult ReadAdAccountExport(std::string_view bytes, AdAccountFigures& figures, bool& costFound)
{
    costFound = false;
    const std::u16string text = Decode(bytes);
    int scoreBC = 0, scoreA = 0;
    for (int k = 0; k < 14; ++k)
        if (text.find(kSetB[k]) != std::u16string::npos || text.find(kSetC[k]) != std::u16string::npos) ++scoreBC;
    for (const char16_t* name : kSetA)
        if (text.find(name) != std::u16string::npos) ++scoreA;
    std::size_t tabs = 0;
    for (char16_t c : text) tabs += c == u'\t';
    const char16_t separator = tabs >= 10 ? u'\t' : u',';

    std::vector<Row> lines;
    if (!SplitLines(text, separator, lines) || lines.size() < 2) return AdFileResult::Unrecognized;
    bool anyField = false;
    for (const Row& row : lines) anyField = anyField || !row.empty();
    if (!anyField) return AdFileResult::Unrecognized;

    Row header = lines[1];
    std::size_t firstData = 2;
    bool setA = false;
    if (scoreA > scoreBC && header.size() != 14 && lines.size() >= 3) {
        // This export puts more title lines before its header: the header is gathered from the
        // lines after the third until more than two header fields are known.
        setA = true;
        header.clear();
        std::size_t i = 3;
        while (i < lines.size() && header.size() <= 2) {
            header.insert(header.end(), lines[i].begin(), lines[i].end());
            ++i;
        }
        firstData = i;
    }
    if (scoreA < 2 && scoreBC < 2 && header.size() != 14) return AdFileResult::NotAnExport;

    std::size_t site = 1, clicks = 7, impressions = 8, cost = 10;
    bool siteFound = false, clicksFound = false, impressionsFound = false;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::u16string& h = header[k];
        if (setA ? Is(h, {u"Website URL"}) : Is(h, {u"Placement", u"Site", u"Domain", u"Domaine"}))
            site = k, siteFound = true;
        if (setA ? Is(h, {u"Clicks"}) : Is(h, {u"Clicks", u"Clics"})) clicks = k, clicksFound = true;
        if (Is(h, {u"Impressions"})) impressions = k, impressionsFound = true;
        if (setA ? Is(h, {u"Average CPC"}) : Is(h, {u"Avg. CPC", u"CPC moy."})) cost = k, costFound = true;
    }
    if (header.size() != 14 && !(siteFound && clicksFound)) return AdFileResult::Read;

    static const std::u16string kNone;
    for (std::size_t i = firstData; i < lines.size(); ++i) {
        const Row& row = lines[i];
        auto field = [&](std::size_t k) -> const std::u16string& { return k < row.size() ? row[k] : kNone; };
        const std::string name = CleanSite(Utf16ToAnsi(field(site)));
        if (name.empty() || name == kAdTotalSite) continue;
        const auto rowClicks = WholeNumber(field(clicks));
        const auto rowImpressions = impressionsFound ? WholeNumber(field(impressions)) : -1;
        const std::int32_t hundredths = costFound ? Hundredths(field(cost)) : 0;
        // An unknown impression count adds nothing to the totals.
        const std::int32_t added = std::max(rowImpressions, 0);
        const auto known = figures.sites.find(name);
        if (known == figures.sites.end()) {
            figures.totalImpressions += added;
            if (rowClicks > 0) {
                figures.totalClicks += rowClicks;
                figures.sites.emplace(name, SiteAdFigures{hundredths, rowImpressions, rowClicks, 0});
            }
            continue;
        }
        SiteAdFigures& f = known->second;
        if (f.clicks == rowClicks && f.impressions == rowImpressions) continue;
        f.impressions = Saturated(static_cast<std::int64_t>(f.impressions) + added);
        figures.totalImpressions += added;
        if (rowClicks > 0) {
            f.clicks = Saturated(static_cast<std::int64_t>(f.clicks) + rowClicks);
            figures.totalClicks += rowClicks;
        }
    }
    return AdFileResult::Read;
}

void ImportAdAccountFiles(const std::vector<std::filesystem::path>& files, AdAccountFigures& figures,
                          const AdPriceSink& prices)
{
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in && !in.eof()) continue;
        bool costFound = false;
        const AdFileResult result = ReadAdAccountExport(bytes.str(), figures, costFound);
        if (result != AdFileResult::Read) {
            ShowMessage(kAdImportFailedText);
            if (result == AdFileResult::NotAnExport) return;
            continue;
        }
        if (costFound && prices) {
            std::map<std::u16string, float> list;
            for (const auto& [site, f] : figures.sites)
                if (site != kAdTotalSite) list.emplace(AnsiToUtf16(site), static_cast<float>(f.costHundredths) / 100.0f);
            prices(list);
        }
    }
    if (figures.sites.empty()) return;
    const auto clip = [](std::int64_t v) { return Saturated(v); };
    // The totals of every import so far, so that importing a file again changes nothing.
    figures.sites[kAdTotalSite] = {0, clip(figures.totalImpressions), clip(figures.totalClicks),
                                   clip(figures.totalClicks)};
    ShowMessage("The import was successful. You can now click on OK to scan for click fraud", MsgIcon::Information);
}

} // namespace quarn
