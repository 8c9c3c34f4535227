#include "clickpath/TrailTexts.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "platform/Ansi.h"
#include "util/ArabicDecoding.h"
#include "util/Calendar.h"
#include "util/PercentDecoding.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

std::string TimePart(std::int32_t t, bool sameDay, bool endPart) {
    std::tm d{};
    SecondsToDate(t, d);
    char buf[64];
    if (sameDay)
        std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d]-", d.tm_hour, d.tm_min, d.tm_sec);
    else
        std::snprintf(buf, sizeof buf, "[%d/%02d/%02d-%02d:%02d:%02d]%s", d.tm_year + 1900, d.tm_mon + 1,
                      d.tm_mday, d.tm_hour, d.tm_min, d.tm_sec, endPart ? "" : "-");
    return buf;
}

// The percent decoding reads lower-case escapes (as the lowered page texts of roots hold).
std::u16string DecodedLower(std::string text) {
    MakeLower(text);
    return DecodePercentUtf8(text).units;
}

const std::string* Find(const std::map<std::int32_t, std::string>& table, std::int32_t id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

} // namespace

std::optional<std::u16string> TrailItemText(const PAGE_TREE& node, bool root, const TrailTextContext& c) {
    const VisitTables& tables = *c.tables;
    const std::string* page = Find(node.fromReferrer ? tables.refererPages : tables.pages, node.pageId);
    if (!page) return std::nullopt;
    std::string head;
    if (node.timeIn == -1)
        head = node.fromReferrer ? "[?]-" : "*** in cache [?]-";
    else
        head = TimePart(node.timeIn, c.sameDay, false);
    head += node.timeOut == -1 ? "[?]" : TimePart(node.timeOut, c.sameDay, true);
    if (!root && node.cached) head += "  ** (cached):";
    if (node.fromReferrer) head += "  ** (referer):";
    std::u16string text = AnsiToUtf16(head);

    const std::u16string* alias = c.aliasMode && c.aliases ? FindPageAlias(*c.aliases, *page) : nullptr;
    if (alias) {
        text += *alias;
    } else if (c.unicode) {
        text += root ? DecodedLower(*page) : DecodePercentUtf8(*page).units;
    } else {
        text += u" " + AnsiToUtf16(*page);
    }

    if (node.queryId != -1) {
        if (const std::string* query = Find(tables.queries, node.queryId)) {
            std::string q = *query;
            if (c.unicode) {
                if (!root) UnescapeUrl(q);
                text += u"?" + (root ? DecodedLower(q) : DecodePercentUtf8(q).units);
            } else {
                text += u"?" + AnsiToUtf16(q);
            }
        }
    }
    std::string tail;
    char buf[32];
    if (!root || node.code != 0) {
        std::snprintf(buf, sizeof buf, " code: %d ", node.code);
        tail += buf;
    }
    if (node.headMethod && !node.cached) tail += " (head method) ";
    if (!root && node.postMethod && !node.cached) tail += " (POST METHOD) ";
    return text + AnsiToUtf16(tail);
}

std::vector<TrailItem> LayOutTrail(const std::vector<std::unique_ptr<PAGE_TREE>>& roots,
                                   const TrailTextContext& context) {
    std::vector<TrailItem> items;
    // (node, parent item): a stack that visits children in list order.
    std::vector<std::pair<const PAGE_TREE*, std::int32_t>> pending;
    for (const auto& root : roots) {
        pending.emplace_back(root.get(), -1);
        while (!pending.empty()) {
            auto [node, parent] = pending.back();
            pending.pop_back();
            auto text = TrailItemText(*node, parent == -1, context);
            if (!text) continue;
            items.push_back({parent, std::move(*text)});
            const auto self = static_cast<std::int32_t>(items.size() - 1);
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.emplace_back(it->get(), self);
        }
    }
    return items;
}

} // namespace quarn
