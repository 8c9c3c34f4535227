#include "util/PhraseWords.h"

#include <algorithm>
#include <cstddef>

#include "util/FileTypeClassifier.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {
constexpr std::size_t kMaxPhraseLength = 512;
constexpr std::size_t kTripleStarts = 4;

std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t count) {
    std::string set = words[from];
    for (std::size_t i = from + 1; i < from + count; ++i) {
        set.push_back(' ');
        set.append(words[i]);
    }
    return set;
}
} // namespace

void ExtractKeywordList(std::string_view phrase, std::vector<std::string>& words) {
    std::string text;
    for (const char c : phrase.substr(0, kMaxPhraseLength)) {
        if (static_cast<unsigned char>(c) <= 30) continue;
        text.push_back(c == '"' || c == '(' || c == ')' || c == ',' ? ' ' : c);
    }
    CollapseSpaces(text);
    if (text.empty()) return;
    const std::string_view rest(text);
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t blank = std::min(rest.find(' ', start), rest.size());
        const std::string_view word = rest.substr(start, blank - start);
        if (IsSignificantWord(word)) words.emplace_back(word);
        start = blank + 1;
    }
}

void SplitPhraseWords(std::string_view phrase, std::vector<std::string>& words) {
    std::string word;
    for (const char c : phrase) {
        if (c == ' ' || c == '+') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else if (c != '"') {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
}

void BuildWordSets(std::string_view phrase, std::vector<std::string>& sets) {
    std::vector<std::string> words;
    SplitPhraseWords(phrase, words);
    const std::size_t n = words.size();
    for (std::size_t i = 0; i < kTripleStarts && i + 3 <= n; ++i)
        sets.push_back(Joined(words, i, 3));
    for (std::size_t i = 0; i + 2 <= n; ++i)
        sets.push_back(Joined(words, i, 2));
    for (const std::string& w : words)
        sets.push_back(w);
}

} // namespace quarn
