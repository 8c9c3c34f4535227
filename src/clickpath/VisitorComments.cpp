#include "clickpath/VisitorComments.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Ansi.h"
#include "platform/AtomicFile.h"

namespace quarn {

std::filesystem::path VisitorCommentsFile(const std::filesystem::path& dataFolder) {
    return dataFolder / "db" / "comments";
}

std::string VisitorCommentKey(const std::string& registeredUser, const std::string& cookie) {
    if (!registeredUser.empty() && registeredUser != "none") return registeredUser;
    return cookie == "none" ? std::string() : cookie;
}

void ReadVisitorComments(const std::filesystem::path& file, VisitorCommentMap& comments) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    std::size_t start = 0;
    while (start < units.size()) {
        std::size_t end = units.find(u'\n', start);
        if (end == std::u16string::npos) end = units.size();
        const std::u16string_view line(units.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::size_t tab = line.find(u'\t');
        std::u16string key(line.substr(0, tab));
        std::u16string comment;
        if (tab != std::u16string_view::npos)
            for (char16_t u : line.substr(tab + 1))
                if (u != u'\t') comment.push_back(u);
        if (key.size() > kVisitorCommentMax) key.resize(kVisitorCommentMax);
        if (comment.size() > kVisitorCommentMax) comment.resize(kVisitorCommentMax);
        comments.emplace(Utf8ToAnsi(Utf16ToUtf8(key)), std::move(comment));
    }
}

bool WriteVisitorComments(const std::filesystem::path& file, const VisitorCommentMap& comments) {
    std::string bytes;
    auto put = [&bytes](char16_t u) {
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
    };
    for (const auto& [key, comment] : comments) {
        if (comment.empty()) continue;
        for (char16_t u : AnsiToUtf16(key))
            put(u == u'\t' || u == u'\n' ? u' ' : u);
        put(u'\t');
        for (char16_t u : comment)
            put(u == u'\t' || u == u'\n' ? u' ' : u);
        put(u'\n');
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return ReplaceFileContents(file, bytes);
}

} // namespace quarn
