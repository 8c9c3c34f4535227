#include "reports/WorkFileEscaping.h"

#include "platform/AtomicFile.h"
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Messages.h"

namespace quarn {
namespace {

constexpr std::size_t kPiecesBuffer = 256 * 1024;

bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '\\' || c == ',' || c == '{' || c == '}';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool WriteAll(std::FILE* f, std::span<const std::string_view> pieces) {
    bool ok = true;
    for (const std::string_view piece : pieces)
        ok = ok && (piece.empty() || std::fwrite(piece.data(), 1, piece.size(), f) == piece.size());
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
    std::size_t slash = text.find('\\');
    if (slash == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // The plain runs between escapes are copied whole.
    for (; slash != std::string_view::npos; slash = text.find('\\', from)) {
        out.append(text.substr(from, slash - from));
        const int hi = slash + 2 < text.size() ? HexValue(text[slash + 1]) : -1;
        const int lo = hi >= 0 ? HexValue(text[slash + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            from = slash + 3;
        } else {
            out += '\\';
            from = slash + 1;
        }
    }
    out.append(text.substr(from));
    return out;
}

bool RewriteWorkFile(const std::filesystem::path& path, std::string_view content) {
    return ReplaceFileContents(path, content);
}

bool AppendWorkFile(const std::filesystem::path& path, std::string_view content) {
    return AppendWorkFile(path, std::span<const std::string_view>(&content, 1));
}

bool AppendWorkFile(const std::filesystem::path& path, std::span<const std::string_view> pieces) {
    std::error_code ec;
    const bool existed = std::filesystem::is_regular_file(path, ec);
    const std::uintmax_t before = existed ? std::filesystem::file_size(path, ec) : 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    // Many short pieces go out in few large writes.
    if (pieces.size() > 1) std::setvbuf(f, nullptr, _IOFBF, kPiecesBuffer);
    if (WriteAll(f, pieces)) return true;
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
    // One read of the size the file has, then whatever it grew by meanwhile.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(size));
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in) text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
