// The text rule shared by the pay-per-click work files ("long_browsers", "referers_ppc",
// "extref_usrs", "keywords_usrs" and the three no-image files) and their safe writing.
//
// Escaping rule (every writer and every reader of these files uses it):
//   The separators of the formats are the tab, the line break, ',', '{' and '}'. A text taken
//   from a log (address, cookie, referrer, click id, user agent, landing page) is written with
//   each byte below 0x20, 0x7F, '\\', ',', '{' and '}' replaced by '\\' and its two upper-case
//   hex digits ("a,b" -> "a\2Cb", a tab -> "\09", '\\' -> "\5C"). A written line therefore
//   holds separators only where the format puts them: a reader first splits the line at the
//   raw separators, then unescapes each field. '\\' followed by anything but two hex digits is
//   read as it stands. Numbers and fixed words ("none") need no escaping.
//   A text in the last field of a line whose reader splits only at the separators before it
//   ("long_browsers") escapes only the line breaks and '\\' (EscapeFieldText): a user agent
//   keeps its ", like Gecko". The referrer dictionaries keep the full rule: the click-abuse
//   engine reads them too. Readers unescape a field before they cut it to its length.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

std::string EscapeWorkFileText(std::string_view text);
std::string UnescapeWorkFileText(std::string_view text);
// The narrow form of the same rule, for a field that only its own separators, a line break or
// the escape character itself could shift: those bytes alone are escaped ("\\" and two hex
// digits), so UnescapeWorkFileText reads the field back and every other byte stays as it is.
std::string EscapeFieldText(std::string_view text, std::string_view separators);

// Writes content to a file beside path and renames it over path, so a failed write leaves the
// former file as it was. False when anything failed.
bool RewriteWorkFile(const std::filesystem::path& path, std::string_view content);
// Appends content to path (created when missing). On a failed write the file is cut back to
// its former size. False when anything failed.
bool AppendWorkFile(const std::filesystem::path& path, std::string_view content);
// The same with the content given in pieces, appended one after the other as one content, so
// that a caller need not join megabytes of them first.
bool AppendWorkFile(const std::filesystem::path& path, std::span<const std::string_view> pieces);

// Takes a work file's replacement to write beside the steps that follow, where nothing reads the
// file again: a replacement of a file that stands there is flushed before its rename, which can
// wait long for a busy disk. `write` returns false when it failed; `failed` then tells it.
using WorkFileReplaceBeside = std::function<void(std::function<bool()> write, std::function<void()> failed)>;

// Calls onLine(std::string_view) for every line of text, without its "\n" (or "\r\n").
template <typename F> void ForEachWorkFileLine(std::string_view text, F&& onLine) {
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        onLine(line);
    }
}

// Reads the whole file; false when it is missing or unreadable (text left empty).
bool ReadWorkFile(const std::filesystem::path& path, std::string& text);

// The lines of a work file that parse(std::string_view, Line&) accepts, in file order; none when
// the file is missing or unreadable.
template <typename Line, typename Parse>
std::vector<Line> ReadWorkFileLines(const std::filesystem::path& path, Parse&& parse) {
    std::vector<Line> lines;
    std::string content;
    if (!ReadWorkFile(path, content)) return lines;
    ForEachWorkFileLine(content, [&](std::string_view text) {
        Line line;
        if (parse(text, line)) lines.push_back(std::move(line));
    });
    return lines;
}

// One message for the work files a step could not write; nothing when the list is empty.
void ReportWorkFileFailures(const std::vector<std::filesystem::path>& paths);
void ReportWorkFileFailure(const std::filesystem::path& path);

} // namespace quarn
