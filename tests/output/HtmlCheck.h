// A strict reader of the exported pages for the tests: every tag must be one the pages use, every
// '&' an entity, the one script the popup script; it gives the text of every cell and the link
// targets, entities decoded and line breaks removed.
#pragma once

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace quarn::test {

struct ParsedPage {
    bool ok = true;
    std::string error;
    std::vector<std::string> cells;   // text of each TD and TH
    std::vector<std::string> targets; // href and the popup argument of each A
    int scripts = 0;
};

inline std::string DecodeEntities(const std::string& s, bool& ok) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const std::size_t end = s.find(';', i);
        if (end == std::string::npos || end - i > 10) {
            ok = false;
            return out;
        }
        const std::string e = s.substr(i + 1, end - i - 1);
        if (e == "amp")
            out += '&';
        else if (e == "lt")
            out += '<';
        else if (e == "gt")
            out += '>';
        else if (e == "quot")
            out += '"';
        else if (e == "nbsp")
            out += ' ';
        else if (e.size() > 1 && e[0] == '#') {
            const long v = std::strtol(e.c_str() + 1, nullptr, 10);
            if (v < 128)
                out += static_cast<char>(v);
            else
                out += "&#" + std::to_string(v) + ";"; // kept as a mark of a wide character
        } else {
            ok = false;
            return out;
        }
        i = end;
    }
    return out;
}

inline ParsedPage ParsePage(const std::string& html, const std::string& popupScript) {
    static const std::set<std::string> kTags = {
        "html", "head", "script", "meta",  "body",  "center", "h2", "h3", "p", "strong", "font",
        "br",   "a",    "img",    "table", "tbody", "tr",     "th", "td", "b", "i",      "span"};
    ParsedPage page;
    auto fail = [&](const std::string& why) {
        page.ok = false;
        page.error = why;
        return page;
    };
    std::string cell;
    int inCell = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = html.find('<', i);
            const std::string text = html.substr(i, next == std::string::npos ? std::string::npos : next - i);
            bool ok = true;
            const std::string decoded = DecodeEntities(text, ok);
            if (!ok) return fail("bare & in: " + text.substr(0, 80));
            if (text.find('>') != std::string::npos) return fail("bare > in: " + text.substr(0, 80));
            if (inCell) cell += decoded;
            if (next == std::string::npos) break;
            i = next;
            continue;
        }
        const std::size_t end = html.find('>', i);
        if (end == std::string::npos) return fail("unclosed tag");
        const std::string tag = html.substr(i + 1, end - i - 1);
        const bool closing = !tag.empty() && tag[0] == '/';
        std::string name;
        for (std::size_t k = closing ? 1 : 0;
             k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])); ++k)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[k])));
        if (!kTags.count(name)) return fail("unknown tag <" + tag.substr(0, 80) + ">");
        if (tag.find('<') != std::string::npos) return fail("< inside a tag");
        i = end + 1;
        if (name == "script" && !closing) {
            const std::size_t stop = html.find("</script>", i);
            if (stop == std::string::npos) return fail("unclosed script");
            if ("<" + tag + ">" + html.substr(i, stop - i) + "</script>" !=
                popupScript.substr(1, popupScript.size() - 2))
                return fail("a foreign script");
            ++page.scripts;
            i = stop + 9;
            continue;
        }
        if (name == "a" && !closing) {
            for (const char* attr : {"href=\"", "popUsrs('"}) {
                const std::size_t at = tag.find(attr);
                if (at == std::string::npos) continue;
                const std::size_t from = at + std::string(attr).size();
                const std::size_t to = tag.find(attr[0] == 'h' ? '"' : '\'', from);
                bool ok = true;
                page.targets.push_back(DecodeEntities(tag.substr(from, to - from), ok));
                if (!ok) return fail("bare & in a target");
            }
        }
        if (name == "td" || name == "th") {
            if (!closing) {
                ++inCell;
                cell.clear();
            } else if (inCell) {
                --inCell;
                page.cells.push_back(cell);
            }
        }
    }
    return page;
}

} // namespace quarn::test
