// The comments users attach to visitors in the one-visitor window: one file for the whole
// installation, records of UTF-16 code units "key TAB comment LF".
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace quarn {

// Longest comment the window's edit takes; a comment is kept at that length when read back.
inline constexpr std::size_t kVisitorCommentMax = 599;

using VisitorCommentMap = std::map<std::string, std::u16string>;

// The data folder's "db/comments".
std::filesystem::path VisitorCommentsFile(const std::filesystem::path& dataFolder);

// The key of a visitor: its registered user name when it is neither empty nor "none", else its
// cookie value; empty when it has neither.
std::string VisitorCommentKey(const std::string& registeredUser, const std::string& cookie);

// Adds the file's records to comments (the first record of a key stays); nothing when the file
// is missing or unreadable.
void ReadVisitorComments(const std::filesystem::path& file, VisitorCommentMap& comments);

// Replaces the file by the entries with a comment. Tabs and line feeds inside a comment are
// stored as blanks so that they cannot split the record. False when it cannot be written.
bool WriteVisitorComments(const std::filesystem::path& file, const VisitorCommentMap& comments);

} // namespace quarn
