#include "util/FileTypeClassifier.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "util/UrlFunctions.h"

namespace quarn {
namespace {

constexpr std::size_t kMaxLookedUpExtension = 5;

// The extension of p after position d, cut at the given stop characters when it is long, and
// lower-cased into buf (room for kMaxLookedUpExtension) when short enough to be looked up.
std::string_view LongExtensionCut(std::string_view e, std::string_view stops) {
    if (e.size() > kMaxLookedUpExtension) {
        const std::size_t cut = e.find_first_of(stops);
        if (cut != std::string_view::npos) e = e.substr(0, cut);
    }
    return e;
}

} // namespace

FileTypeClassifier::PackedKey FileTypeClassifier::Pack(std::string_view ext) {
    // Up to five bytes and the length above them, so that every short text has its own key.
    PackedKey key = static_cast<PackedKey>(ext.size()) << 40;
    for (std::size_t i = 0; i < ext.size(); ++i)
        key |= static_cast<PackedKey>(static_cast<unsigned char>(ext[i])) << (8 * i);
    return key;
}

void FileTypeClassifier::Index(std::string_view ext, std::uint8_t bit) {
    if (ext.size() > kMaxLookedUpExtension) return; // never looked up
    const PackedKey key = Pack(ext);
    auto at = std::lower_bound(shortKinds_.begin(), shortKinds_.end(), key,
                               [](const auto& entry, PackedKey k) { return entry.first < k; });
    if (at == shortKinds_.end() || at->first != key) at = shortKinds_.insert(at, {key, 0});
    at->second |= bit;
}

std::uint8_t FileTypeClassifier::KindsOf(std::string_view ext) const {
    const PackedKey key = Pack(ext);
    const auto at = std::lower_bound(shortKinds_.begin(), shortKinds_.end(), key,
                                     [](const auto& entry, PackedKey k) { return entry.first < k; });
    return at != shortKinds_.end() && at->first == key ? at->second : 0;
}

void FileTypeClassifier::AddFileType(std::string_view ext, std::string_view kind) {
    if (kind == "PAGE") {
        pages_.emplace(ext);
        Index(ext, kPageBit);
    } else if (kind == "RESOURCE") {
        resources_.emplace(ext);
        Index(ext, kResourceBit);
    } else if (kind == "FILE") {
        files_.emplace(ext);
        Index(ext, kFileBit);
    }
}

void FileTypeClassifier::Clear() {
    resources_.clear();
    pages_.clear();
    files_.clear();
    shortKinds_.clear();
}

const std::string& FileTypeClassifier::GetUrlExtension(std::string_view url, bool& isResource, bool& isPage,
                                                       bool& isFile) const {
    // Per thread, so that the scan worker and the user-interface thread never share it.
    thread_local std::string work;
    if (url.size() == 1) {
        isPage = true;
        work.clear();
        return work;
    }
    if (url.empty()) {
        isResource = true;
        work.clear();
        return work;
    }
    const std::string_view head = url.substr(0, 80);
    const std::size_t pathStart = std::min(head.find_first_not_of('?'), head.size());
    std::string_view p = head.substr(pathStart);
    p = p.substr(0, p.find('?'));

    std::size_t s = url.size() - 1;
    while (true) {
        const std::size_t d = p.rfind('.', s);
        if (d == std::string_view::npos) {
            isPage = true;
            work.clear();
            return work;
        }
        const std::string_view e = LongExtensionCut(p.substr(d + 1), "#&?");
        work.assign(e);
        MakeLowerAscii(work);
        if (work.empty()) {
            isPage = true;
            return work;
        }
        if (work.size() <= kMaxLookedUpExtension) {
            const std::uint8_t kinds = KindsOf(work);
            if (kinds & kResourceBit)
                isResource = true;
            else if (!isResource && (kinds & kPageBit))
                isPage = true;
            else if (!isResource && !isPage && (kinds & kFileBit))
                isFile = true;
        }
        if (isResource || isPage || isFile) return work;
        if (d <= 1) return work;
        s = d - 1;
    }
}

void FileTypeClassifier::ClassifyUrl(std::string_view url, bool& isResource, bool& isPage,
                                     bool& isFile) const {
    if (url.empty()) return;
    std::size_t s = url.size() - 1;
    char lower[kMaxLookedUpExtension];
    while (true) {
        const std::size_t d = url.rfind('.', s);
        if (d == std::string_view::npos) {
            isPage = true;
            return;
        }
        const std::string_view e = LongExtensionCut(url.substr(d + 1), "#?");
        if (e.empty()) {
            isPage = true;
            return;
        }
        if (e.size() <= kMaxLookedUpExtension) {
            for (std::size_t i = 0; i < e.size(); ++i)
                lower[i] = AsciiLower(e[i]);
            const std::uint8_t kinds = KindsOf(std::string_view(lower, e.size()));
            if (kinds & kResourceBit) isResource = true;
            if (kinds & kPageBit) isPage = true;
            if (kinds & kFileBit) isFile = true;
        }
        if (isResource || isPage || isFile) return;
        if (d <= 1) return;
        s = d - 1;
    }
}

FileTypeClassifier& TheFileTypeClassifier() {
    static FileTypeClassifier classifier;
    return classifier;
}

const std::vector<std::string_view>& CommonWords() {
    static const std::vector<std::string_view> words = {
        "de",  "the", "of",   "la",   "in",  "en",  "el",  "a",  "del", "los", "que", "and", "y",
        "der", "von", "las",  "o",    "des", "to",  "for", "di", "on",  "le",  "e",   "die", "und",
        "les", "il",  "est",  "se",   "du",  "un",  "es",  "et", "or",  "i",   "no",  "an",  "was",
        "per", "che", "\xE0", "\xE9", "zu",  "zur", "vom", "um", "den", "im",  "by",  "au",  "das"};
    return words;
}

bool IsSignificantWord(std::string_view word) {
    if (word.size() > 4) return true;
    static const std::string joined = [] {
        std::string j;
        for (std::string_view w : CommonWords()) {
            j.append(w);
            j.push_back(' ');
        }
        return j;
    }();
    return joined.find(word) == std::string::npos;
}

void ExtractKeywords(std::string_view phrase, std::vector<std::string>& words) {
    if (phrase.empty()) return;
    std::string text(phrase.substr(0, 512));
    for (char& c : text)
        if (c == '"' || c == ',' || c == '(' || c == ')') c = ' ';
    CollapseSpaces(text);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) blank = text.size();
        const std::string_view word = std::string_view(text).substr(start, blank - start);
        if (IsSignificantWord(word)) words.emplace_back(word);
        start = blank + 1;
    }
}

} // namespace quarn
