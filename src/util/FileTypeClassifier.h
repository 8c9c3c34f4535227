// The process-wide file-type classifier (page, file or resource by a URL's extension), the hit
// kind, and the common-word list that decides which search-phrase words are significant.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Kind of a hit: 2 also for an extension in no set.
enum class HitKind : int { Page = 1, File = 2, Resource = 3 };

class FileTypeClassifier {
  public:
    using ExtensionSet = std::set<std::string, std::less<>>;

    // Adds ext to the set of kind "PAGE", "RESOURCE" or "FILE" (exact); other kinds do nothing.
    void AddFileType(std::string_view ext, std::string_view kind);
    // Empties the three sets (the global configuration replaces them whole while no job runs).
    void Clear();

    // The extension of url (lower-cased) and the flags; only ever sets flags to true. The result
    // refers to a per-thread work text, valid until this thread's next call.
    const std::string& GetUrlExtension(std::string_view url, bool& isResource, bool& isPage,
                                       bool& isFile) const;
    // Same search on the whole URL, every set holding the extension sets its flag.
    void ClassifyUrl(std::string_view url, bool& isResource, bool& isPage, bool& isFile) const;

    const ExtensionSet& ResourceExtensions() const { return resources_; }
    const ExtensionSet& PageExtensions() const { return pages_; }
    const ExtensionSet& FileExtensions() const { return files_; }

  private:
    // Which sets hold an extension short enough to be looked up, by its packed bytes: one search
    // of a small sorted vector per dot instead of up to three searches of string trees.
    enum KindBit : std::uint8_t { kResourceBit = 1, kPageBit = 2, kFileBit = 4 };
    using PackedKey = std::uint64_t;
    static PackedKey Pack(std::string_view ext);
    std::uint8_t KindsOf(std::string_view ext) const;
    void Index(std::string_view ext, std::uint8_t bit);

    ExtensionSet resources_;
    ExtensionSet pages_;
    ExtensionSet files_;
    std::vector<std::pair<PackedKey, std::uint8_t>> shortKinds_; // sorted by key
};

// The one classifier of the process.
FileTypeClassifier& TheFileTypeClassifier();

// The 52 common words, in list order.
const std::vector<std::string_view>& CommonWords();
// True for words longer than 4 characters and for shorter ones found nowhere in the joined
// common words (so "he" and "nd" are not significant, nor the empty word).
bool IsSignificantWord(std::string_view word);
// Appends the significant words of the phrase (first 512 characters; '"', ',', '(' and ')' count
// as blanks) in phrase order.
void ExtractKeywords(std::string_view phrase, std::vector<std::string>& words);

} // namespace quarn
