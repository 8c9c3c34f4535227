// URL and referrer text functions shared by every subsystem: equivalent pages, default pages,
// the query policy, internal/external referrers, SQL quotes, blanks, captions, case, label order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Page pattern ("*" or a page text) -> parameter names, ordered by pattern byte by byte.
using QueryExtensionList = std::map<std::string, std::vector<std::string>>;

// Query policies (SiteContext::queryPolicy).
inline constexpr int kQueryKeep = 0;
inline constexpr int kQueryDiscard = 1;
inline constexpr int kQueryDiscardListed = 2;
inline constexpr int kQueryKeepListed = 3;

// True when a and b name the same page (a directory and its default page). The first form reads
// the site default page from CurrentSite().
bool isEquivalentURL(std::string_view a, std::string_view b, bool iis);
bool isEquivalentURL(std::string_view a, std::string_view b, bool iis, std::string_view siteDefaultPage);

// Cuts a trailing default page off the path part (before the first '?'); the '/' stays.
void NormalizeDefaultPage(std::string& url, bool iis);
void NormalizeDefaultPage(std::string& url, bool iis, std::string_view siteDefaultPage);

// Applies the query policy to url and sets query to the query text; list is the list of the
// current policy (may be null for policies 0 and 1). The first form reads the policy and the
// Unicode switch from CurrentSite(). No allocation under policies 0 and 1 once query has room.
void SplitPageAndQuery(std::string& url, bool secondary, std::string& query, const QueryExtensionList* list);
void SplitPageAndQuery(std::string& url, bool secondary, std::string& query, const QueryExtensionList* list,
                       int policy, bool unicodeProject);

// True when the referrer does not belong to the site domain (CurrentSite() in the first form).
bool IsExternalReferrer(std::string_view referrer, bool queryFlag);
bool IsExternalReferrer(std::string_view referrer, bool queryFlag, std::string_view siteDomain);

void EscapeSqlQuotes(std::string& text);
void EscapeSqlQuotesW(std::u16string& text);
// Leading and trailing blanks (code 32 only) removed, inner runs reduced to one; in place.
void CollapseSpaces(std::string& text);
void CollapseSpacesW(std::u16string& text);

// Two-line column captions: the two characters '\\' 'n' near the middle of captions of 12+ characters.
void InsertEscapedLineBreak(std::string& caption);
// Removes the first backslash-n pair; -1 when there is none, else its position.
int RemoveEscapedLineBreak(std::string& caption);

void MakeUpper(std::string& text); // only a-z change
void MakeLower(std::string& text); // only A-Z change
void MakeLowerBeforeQuery(std::string& url);

// Labels from the largest count down; equal counts in falling byte order. Empty for an empty map.
std::vector<std::string> SortLabelsByValue(const std::map<std::string, std::int32_t>& counts);

} // namespace quarn
