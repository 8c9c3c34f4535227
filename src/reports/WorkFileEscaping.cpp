#include "reports/WorkFileEscaping.h"

#include "platform/AtomicFile.h"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Messages.h"

namespace quarn {
namespace {

bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '\\' || c == ',' || c == '{' || c == '}';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool WriteAll(std::FILE* f, std::string_view content) {
    bool ok = content.empty() || std::fwrite(content.data(), 1, content.size(), f) == content.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::ferror(f) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

// Each byte escape(c) picks as '\\' and its two upper-case hex digits.
template <typename Pick> std::string EscapeBytes(std::string_view text, Pick escape) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (escape(c)) {
            out += '\\';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::string EscapeWorkFileText(std::string_view text) { return EscapeBytes(text, NeedsEscape); }

std::string EscapeFieldText(std::string_view text, std::string_view separators) {
    return EscapeBytes(text, [separators](unsigned char c) {
        return c == '\\' || c == '\n' || c == '\r' ||
               separators.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

std::string UnescapeWorkFileText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool RewriteWorkFile(const std::filesystem::path& path, std::string_view content) {
    return ReplaceFileContents(path, content);
}

bool AppendWorkFile(const std::filesystem::path& path, std::string_view content) {
    std::error_code ec;
    const bool existed = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t before = existed ? std::filesystem::file_size(path, ec) : 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    if (WriteAll(f, content)) return true;
    // Cut off a partial line so that the earlier runs' lines stay readable.
    if (existed)
        std::filesystem::resize_file(path, before, ec);
    else if (std::filesystem::is_regular_file(path, ec))
        std::filesystem::remove(path, ec);
    return false;
}

bool ReadWorkFile(const std::filesystem::path& path, std::string& text) {
    text.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void ReportWorkFileFailures(const std::vector<std::filesystem::path>& paths) {
    std::string text;
    for (const auto& p : paths) {
        if (!text.empty()) text += '\n';
        text += "Cannot write the file " + p.string();
    }
    if (!text.empty()) ShowMessage(text);
}

void ReportWorkFileFailure(const std::filesystem::path& path) { ReportWorkFileFailures({path}); }

} // namespace quarn
