#include "goals/GlobalFilterEditor.h"

#include <algorithm>
#include <cstdio>

#include "goals/ActionClasses.h"
#include "goals/DateRangeFilter.h"
#include "goals/InputParsers.h"
#include "platform/Ansi.h"
#include "visitors/GeoIpDatabases.h"
#include "visitors/PaidClickSources.h"

namespace quarn {

namespace {

constexpr const char* kFileKindNames[] = {"Pages", "Files", "Resources"};

std::string_view TextLabel(int id) {
    switch (id) {
    case 10: case 15: case 19: return "Directory (like /subRoot/):";
    case 29: case 16: case 18: return "File (like /subRoot/file.html):";
    case 6: return "File extension (like '.pdf' ):";
    case 21: case 20: return "Query segment (like 'section=56' ):";
    case 1: return "Entry page (like /index.html ):";
    case 4: return "Refering URL (like theirDomain.com):";
    case 12: return "Browser name (in part or in full):";
    case 17: return "                      User ID:";
    default: return {};
    }
}

bool IsOneTextType(int id) { return !TextLabel(id).empty(); }

// Types that need no value.
bool NeedsNoValue(int id) { return id == 13 || id == 14 || (id >= 22 && id <= 28); }

bool IsAddressType(int id) { return id == 4 || id == 10 || id == 15 || id == 16 || id == 18 || id == 19 || id == 29; }
bool IsSiteAddressType(int id) { return id == 10 || id == 15 || id == 19 || id == 29; }

// The bound of a one-text value: the shorter buffer of some types, else the column width.
std::size_t TextBound(int id) {
    return (id == 1 || id == 6 || id == 12 || id == 20 || id == 21) ? 199 : kFilterTextMax;
}

int TypeOfRow(int row) {
    return row >= 0 && row < kOfferedFilterTypeRows ? GlobalFilterTypes()[static_cast<std::size_t>(row)].type : -1;
}

void DropWww(std::string& text) {
    if (text.starts_with("www.")) text.erase(0, 4);
}

constexpr const char* kNoSlashWarning =
    "You typed an URL without the '/' prefix. In most log files, the target page is written without any other "
    "prefix than '/' ('/' being the root directory). The URL that you type should match the standard in your log "
    "file. Please verify in your log file if the prefix that you typed for this filter is correct";

const char* At(const std::vector<std::string>& list, int pos) {
    return pos >= 0 && pos < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(pos)].c_str() : nullptr;
}

std::string HourText(int hour) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d:00%s", hour, hour < 12 ? " AM" : " PM");
    return text;
}

} // namespace

bool ToWesternText(std::u16string_view text, std::string& out) {
    out = Utf16ToAnsi(text);
    const std::u16string back = AnsiToUtf16(out);
    return back == text;
}

const std::vector<std::string>& FilterStatusEntries() {
    static const std::vector<std::string> kEntries = {
        "100 -Continue", "101 -Switching Protocols", "2XX -All the 200-299 codes", "200 -OK", "201 -Created",
        "202 -Accepted", "203 -Non-Authoritative Information", "204 -No Content", "205 -Reset Content",
        "206 -Partial Content (the file was just partially downloaded)", "3XX -All the 300-399 codes",
        "300 -Multiple Choices", "301 -Moved Permanently", "302 -Found", "303 -See Other", "304 -Not Modified",
        "305 -Use Proxy", "307 -Temporary Redirect", "4XX- All the 400-499 codes",
        "400 -Bad Request (malformed syntax)", "401 -Unauthorized (authentication required)",
        "402 -Payment Required", "403 -Forbidden", "404 -Not Found", "405 -Method Not Allowed",
        "406 -Not Acceptable", "407 -Proxy Authentication Required", "408 -Request Timeout",
        "409 -Conflict (following a put request)", "410 -Gone", "411 -Length Required", "412 -Precondition Failed",
        "413 -Request Entity Too Large", "414 -Request-URI Too Long", "415 -Unsupported Media Type",
        "416 -Requested Range Not Satisfiable", "417 -Expectation Failed", "5XX- All the 500-599 codes",
        "500 Internal Server Error", "502 Bad Gateway", "503 Service Unavailable", "504 Gateway Timeout",
        "505 HTTP Version Not Supported"};
    return kEntries;
}

const std::vector<std::string>& FilterHourEntries() {
    static const std::vector<std::string> kHours = [] {
        std::vector<std::string> hours;
        for (int h = 0; h < 24; ++h) hours.push_back(HourText(h));
        return hours;
    }();
    return kHours;
}

const std::vector<std::string>& FilterOperatingSystems() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (std::int32_t code = 1; code <= 16; ++code) names.emplace_back(OperatingSystemName(code));
        return names;
    }();
    return kNames;
}

std::vector<std::string> FilterRegionList(std::string_view countryName) {
    struct Country {
        std::string_view name;
        std::string_view code;
    };
    static constexpr Country kCountries[] = {
        {"CANADA", "CA"},          {"UNITED STATES", "US"}, {"ANDORRE", "AD"},  {"UNITED ARAB EMIRATES", "AE"},
        {"ARGENTINA", "AR"},       {"AUSTRIA", "AT"},       {"AUSTRALIA", "AU"}, {"BELGIUM", "BE"},
        {"FRANCE", "FR"},          {"UNITED KINGDOM", "GB"}, {"SPAIN", "ES"},   {"RUSSIAN FEDERATION", "RU"},
        {"CHINA", "CN"},           {"GERMANY", "DE"},       {"INDIA", "IN"},    {"BRAZIL", "BR"},
        {"MALAYSIA", "MY"},        {"INDONESIA", "ID"}};
    for (const Country& c : kCountries) {
        if (c.name != countryName) continue;
        std::vector<std::string> list{"All"};
        std::vector<std::string> regions = RegionNamesInCodeOrder(c.code);
        // Two names stand out of code order: each goes right before the name that follows it.
        auto moveBefore = [&regions](std::string_view name, std::string_view before) {
            auto from = std::find(regions.begin(), regions.end(), name);
            if (from == regions.end()) return;
            std::string moved = *from;
            regions.erase(from);
            auto to = std::find(regions.begin(), regions.end(), before);
            regions.insert(to, std::move(moved));
        };
        if (c.code == "CA") moveBefore("Northwest Territories", "Yukon Territory");
        if (c.code == "US") moveBefore("West Virginia", "Wisconsin");
        list.insert(list.end(), regions.begin(), regions.end());
        return list;
    }
    return {};
}

FilterInputs FilterInputsOfRow(int row, const FilterEditorContext& context) {
    FilterInputs in;
    const int id = TypeOfRow(row);
    if (IsOneTextType(id)) {
        in.kind = FilterInputKind::kOneText;
        in.label1 = TextLabel(id);
        return in;
    }
    switch (id) {
    case kFilterAddresses:
        in.kind = FilterInputKind::kTwoTexts;
        in.label1 = "From (Starting IP like 192.11.134.* ):";
        in.label2 = "To (optional):";
        break;
    case kFilterDateRange:
        in.kind = FilterInputKind::kTwoTexts;
        in.label1 = "From (YYYY/MM/DD):";
        in.label2 = "To (YYYY/MM/DD):";
        break;
    case kFilterVisitorFileKinds:
    case kFilterHitFileKinds:
        in.kind = FilterInputKind::kOneList;
        in.label1 = "Choose your file type";
        in.list1.assign(std::begin(kFileKindNames), std::end(kFileKindNames));
        break;
    case 8:
        in.kind = FilterInputKind::kOneList;
        in.label1 = "Choose the error code";
        in.list1 = FilterStatusEntries();
        break;
    case 25:
    case 26:
        in.kind = FilterInputKind::kOneList;
        in.label1 = "Choose the search engine(s) involved";
        for (std::string_view name : kPaidClickSourceNames) in.list1.emplace_back(name);
        break;
    case kFilterCountries:
        in.kind = FilterInputKind::kCountry;
        in.label1 = "Choose the region:";
        in.list1 = context.zoneNames;
        break;
    case 30:
        in.kind = FilterInputKind::kOneList;
        in.label1 = "Choose the operating system";
        in.list1 = FilterOperatingSystems();
        break;
    case kFilterHours:
        in.kind = FilterInputKind::kTwoLists;
        in.label1 = "Starting time:";
        in.label2 = "End Time";
        in.list1 = FilterHourEntries();
        in.list2 = FilterHourEntries();
        break;
    default: break;
    }
    return in;
}

FilterEditorResult BuildGlobalFilter(const FilterEditorInput& input, const FilterEditorContext& context) {
    FilterEditorResult r;
    const int id = TypeOfRow(input.row);
    if (id < 0) {
        r.noRow = true;
        return r;
    }
    GlobalFilter& f = r.filter;
    f.status = input.exclude;
    f.type = static_cast<std::int16_t>(id);
    r.modeText = input.exclude ? "Exclude" : "Include";
    r.typeText = GlobalFilterTypes()[static_cast<std::size_t>(input.row)].name;

    std::string text1, text2;
    if (!ToWesternText(input.text1, text1) || !ToWesternText(input.text2, text2)) {
        r.message = kWesternOnlyMessage;
        return r;
    }
    auto refuse = [&r](std::string message) {
        r.message = std::move(message);
        return r;
    };
    std::string& value = r.valueText;

    if (IsOneTextType(id)) {
        value = text1.substr(0, TextBound(id));
        if (IsAddressType(id)) {
            DropWww(value);
            const std::size_t scheme = value.find("//");
            if (scheme != std::string::npos && scheme >= 4 && scheme <= 7) {
                value.erase(0, scheme + 2);
                DropWww(value);
            } else {
                // A leading site domain is no part of the address the log records.
                if (IsSiteAddressType(id) && !context.siteDomain.empty()) {
                    const std::size_t slash = value.find('/');
                    if (slash != std::string::npos && value.compare(0, slash, context.siteDomain) == 0) {
                        if (slash + 1 == value.size()) return refuse("Please enter the subdomain without the root prefix");
                        value.erase(0, slash);
                    }
                }
                if (id != 4 && !value.starts_with('/')) r.warnings.push_back(kNoSlashWarning);
            }
        } else if (id == 1 && !value.empty() && !value.starts_with('/')) {
            r.warnings.push_back(kNoSlashWarning);
        } else if (id == 6) {
            if (!value.starts_with('.')) {
                r.clearFirstText = true;
                return refuse("A file type extension must start with a dot");
            }
            if (value.find_first_of(",.;", 1) != std::string::npos) {
                r.clearFirstText = true;
                return refuse("Only one extension is allowed");
            }
        }
        f.target_str1 = value;
    } else {
        switch (id) {
        case kFilterVisitorFileKinds:
        case kFilterHitFileKinds:
            if (input.choice1 >= 0 && input.choice1 < 3) {
                value = kFileKindNames[input.choice1];
                f.target_long1 = input.choice1;
            }
            break;
        case 8:
            if (const char* entry = At(FilterStatusEntries(), input.choice1)) {
                value = entry;
                f.target_str1 = value.substr(0, 3);
            }
            break;
        case 25:
        case 26: {
            const int pos = input.choice1 >= 0 && input.choice1 < 3 ? input.choice1 : 0;
            if (pos == 2 && !context.otherPpcSources)
                r.warnings.push_back("You haven't defined any other ppc source in the global configuration; any "
                                     "filter dealing with ppc clicks from Bing or Yahoo will be ignored");
            value = PaidClickSourceName(pos);
            f.target_long1 = pos;
            break;
        }
        case kFilterDateRange: {
            std::int32_t first = 0, last = 0;
            if (text1.empty()) return refuse("You must enter a starting date in the first box");
            if (!ParseDateYMD(text1, first)) return refuse(text1 + " is not a valid date (YYYY/MM/DD)");
            if (text2.empty()) return refuse("You must enter the final date in the second box");
            if (!ParseDateYMD(text2, last)) return refuse(text2 + " is not a valid date (YYYY/MM/DD)");
            if (last < first) return refuse("first date must be smaller or equal than second date");
            f.target_str1 = text1;
            f.target_str2 = text2;
            f.target_long1 = first;
            f.target_long2 = last + 86399;
            value = "From:" + text1 + " to:" + text2;
            break;
        }
        case kFilterAddresses: {
            text1 = text1.substr(0, kFilterTextMax);
            text2 = text2.substr(0, kFilterTextMax);
            std::int32_t first = 0, last = 0;
            if (text1.empty()) return refuse("You must enter an IP address in the first box");
            if (!ParseIpTemplate(text1, first)) return refuse(text1 + " is not a valid IP address");
            if (!text2.empty()) {
                if (!ParseIpTemplate(text2, last)) return refuse(text2 + " is not a valid IP address");
                if (static_cast<std::uint32_t>(last) < static_cast<std::uint32_t>(first))
                    return refuse("first IP must be smaller or equal than than second IP");
            }
            f.target_str1 = text1;
            f.target_str2 = text2;
            value = text2.empty() ? text1 : "From:" + text1 + " to:" + text2;
            break;
        }
        case kFilterCountries:
            if (const char* name = At(context.zoneNames, input.choice1)) {
                value = name;
                f.target_str1 = value;
                if (context.cityDatabaseOpen) {
                    const std::vector<std::string> regions = FilterRegionList(value);
                    const char* region = At(regions, input.choice2);
                    if (region != nullptr && std::string_view(region) != "All") {
                        f.target_str2 = region;
                        value += ",";
                        value += region;
                    }
                }
            }
            break;
        case 30:
            if (const char* name = At(FilterOperatingSystems(), input.choice1)) {
                value = name;
                f.target_str1 = value;
            }
            break;
        case kFilterHours: {
            const int start = input.choice1, end = input.choice2;
            if (start < 0 || end < 0 || start >= end) return refuse("Last time must be greater than first time");
            f.target_long1 = start;
            f.target_long2 = end;
            char text[64];
            std::snprintf(text, sizeof text, "From %2.2d:00 %s to %2.2d:00 %s", start, start < 12 ? "AM" : "PM", end,
                          end < 12 ? "AM" : "PM");
            value = text;
            break;
        }
        default: break;
        }
    }
    f.name = value;
    if (value.empty() && !NeedsNoValue(id)) {
        r.warnings.clear();
        return refuse("You must type in a value");
    }
    r.accepted = true;
    return r;
}

std::string GlobalFilterListTarget(const GlobalFilter& filter) {
    switch (filter.type) {
    case 25:
    case 26: return std::string(PaidClickSourceName(filter.target_long1));
    case kFilterCountries:
        if (HasFilterText(filter.target_str2)) return "From:" + filter.target_str1 + "," + filter.target_str2;
        return filter.target_str1;
    default: return FilterTargetText(filter);
    }
}

} // namespace quarn
