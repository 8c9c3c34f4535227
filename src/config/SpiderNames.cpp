#include "config/SpiderNames.h"

#include <vector>

#include "config/SettingsSave.h"
#include "platform/AsciiText.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

namespace {

constexpr size_t kBuffer = 512;

bool HasValue(std::string_view s) { return !s.empty() && s != "NULL"; }

struct Octets {
    std::vector<std::string> parts; // at most four
    bool wildcard = false;          // the split ended at '*'
};

Octets SplitOctets(std::string_view bound) {
    Octets o;
    std::string cur;
    bool started = false;
    for (char c : bound) {
        if (o.parts.size() >= 4) break;
        if (c == '*') {
            o.wildcard = true;
            if (!cur.empty()) o.parts.push_back(cur);
            cur.clear();
            started = false;
            break;
        }
        if (c >= '0' && c <= '9') {
            cur += c;
            started = true;
        } else {
            o.parts.push_back(cur);
            cur.clear();
            started = true;
        }
    }
    if (started && !o.wildcard && o.parts.size() < 4) o.parts.push_back(cur);
    return o;
}

// The address of a bound, missing octets taken as fill (0 for a low bound, 255 for a high).
bool WholeAddress(const Octets& o, uint32_t fill, uint32_t& out) {
    out = 0;
    for (size_t i = 0; i < 4; ++i) {
        uint32_t v = fill;
        if (i < o.parts.size() && !o.parts[i].empty()) {
            const long n = CAtol(o.parts[i]);
            if (n < 0 || n > 255) return false;
            v = static_cast<uint32_t>(n);
        }
        out = (out << 8) | v;
    }
    return true;
}

} // namespace

void AddSpiderIpRange(SpiderCollections& spiders, std::string_view ip1, std::string_view ip2,
                      std::string_view name) {
    const Octets lo = SplitOctets(ip1);
    const Octets hi = SplitOctets(HasValue(ip2) ? ip2 : ip1);
    const size_t n = lo.parts.size();
    if (n == 0 || lo.parts[0].empty()) return; // nothing before the first '*': no range
    const std::string hiFirst = hi.parts.empty() ? std::string() : hi.parts[0];
    if (!hiFirst.empty() && hiFirst != lo.parts[0]) {
        // Bounds in different first octets: a whole-address range (the tree cannot hold it).
        Ipv4SpiderRange r;
        if (WholeAddress(lo, 0, r.low) && WholeAddress(hi, 255, r.high)) {
            r.name = std::string(name);
            spiders.ipv4Ranges.push_back(std::move(r));
        }
        return;
    }
    SpiderRangeNode* node = &spiders.ipv4Tree[lo.parts[0]];
    for (size_t i = 1; i < n; ++i) {
        const bool hiHas = i < hi.parts.size();
        const std::string hiText = hiHas ? hi.parts[i] : std::string();
        if (lo.parts[i] != hiText) {
            node->lowest = static_cast<int32_t>(CAtol(lo.parts[i]));
            node->highest = (!hiHas && hi.wildcard) ? 255 : static_cast<int32_t>(CAtol(hiText));
            break;
        }
        node = &node->children[lo.parts[i]];
    }
    node->name = std::string(name);
}

void LoadSpiderNames(SettingsDatabase& db, SpiderCollections& spiders) {
    spiders.Clear();
    try {
        DbRecordset rs(db, "Select * From [SpiderNames]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string pattern = NarrowColumn(rs, 0, kBuffer);
            const std::string name = NarrowColumn(rs, 1, kBuffer);
            const std::string ip1 = NarrowColumn(rs, 2, kBuffer);
            const std::string ip2 = NarrowColumn(rs, 3, kBuffer);
            const std::string added = NarrowColumn(rs, 4, kBuffer);
            if (HasValue(pattern)) spiders.patterns.emplace(pattern, name);
            if (added != "FALSE") {
                SpiderDefinition d;
                d.name = name;
                d.pattern = pattern;
                if (HasValue(ip1)) d.rangeText = ip1 + " - " + ip2;
                d.ip1 = ip1;
                d.ip2 = ip2;
                spiders.userSpiders.push_back(std::move(d));
            }
            if (!HasValue(ip1)) continue;
            if (ip1.find(':') == std::string::npos) {
                AddSpiderIpRange(spiders, ip1, ip2, name);
            } else {
                Ipv6SpiderRange r;
                if (ParseIpv6Template(ip1, &r.range, true, false) &&
                    ParseIpv6Template(ip2, &r.range, true, true)) {
                    r.name = name;
                    spiders.ipv6Ranges.push_back(std::move(r));
                }
            }
        }
    } catch (const DbException& e) {
        ShowDaoException(e.error());
    }
}

void RemoveUserSpiders(SpiderCollections& spiders, const std::list<SpiderDefinition>& removed) {
    for (const SpiderDefinition& r : removed) {
        for (auto it = spiders.userSpiders.begin(); it != spiders.userSpiders.end(); ++it) {
            if (it->name != r.name) continue;
            if ((HasValue(r.pattern) && it->pattern == r.pattern) || (HasValue(r.ip1) && it->ip1 == r.ip1)) {
                spiders.userSpiders.erase(it);
                break;
            }
        }
    }
}

bool WriteSpiderNames(SettingsDatabase& db, const std::list<SpiderDefinition>& added,
                      const std::list<SpiderDefinition>& removed) {
    if (!db.CanUpdate()) return false;
    std::vector<DbStatement> st;
    for (const SpiderDefinition& r : removed) {
        if (HasValue(r.pattern))
            st.push_back({"DELETE FROM [SpiderNames] WHERE search_string = ? AND spiderName = ?",
                          {r.pattern, r.name}});
        else if (HasValue(r.ip1))
            st.push_back(
                {"DELETE FROM [SpiderNames] WHERE search_string = ? AND ip1 = ?", {r.pattern, r.ip1}});
        // A definition with neither a pattern nor an address matches no row: nothing to delete.
    }
    for (const SpiderDefinition& a : added) {
        st.push_back(
            {"INSERT INTO [SpiderNames] (search_string, spiderName, ip1, ip2, new) VALUES (?, ?, ?, ?, TRUE)",
             {a.pattern, a.name, a.ip1 == "NULL" ? std::string() : a.ip1,
              a.ip2 == "NULL" ? std::string() : a.ip2}});
    }
    return st.empty() || RunStatements(db, st, FailureBoxes::Description);
}

} // namespace quarn
