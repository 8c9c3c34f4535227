// The splitting of search phrases (8-bit texts) into significant words, plain words and the
// word sets that the search-phrase reports count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Appends the significant words of the phrase in phrase order: the first 512 characters without
// the control codes 0 to 30, with '"', '(', ')' and ',' as blanks, split at blanks, keeping the
// words that IsSignificantWord accepts.
void ExtractKeywordList(std::string_view phrase, std::vector<std::string>& words);
// Appends the phrase's words in phrase order: a blank or a '+' ends a word, '"' is left out.
void SplitPhraseWords(std::string_view phrase, std::vector<std::string>& words);
// Appends the word sets of the phrase's words: the triples of consecutive words that start at
// the first four words, then every pair of consecutive words, then every word, each joined by
// single blanks.
void BuildWordSets(std::string_view phrase, std::vector<std::string>& sets);

} // namespace quarn
