#include "config/ReportDefinitions.h"

#include "platform/Messages.h"

namespace quarn {

namespace {

std::string Written(const std::string& text) {
    return text.size() > kMaxWrittenDefinitionText ? text.substr(0, kMaxWrittenDefinitionText) : text;
}

void ReleaseAfterLoadError(DatabaseSlot& slot, const DbError& error) {
    if (slot) slot->Close();
    ShowDaoException(error);
    slot.reset();
}

} // namespace

bool LoadReportDefinitions(DatabaseSlot& slot, ReportDefinitionMap& defs) {
    defs.clear();
    if (!slot || !slot->IsOpen()) {
        ReleaseAfterLoadError(slot, {"Object invalid or no longer set.", kDbErrNotOpen, true});
        return false;
    }
    try {
        DbRecordset rs(*slot, "Select * From [BasicDef]");
        for (int row = 0; !rs.IsEOF() && row < kMaxReportDefinitionRows; rs.MoveNext(), ++row) {
            GlobalReportsDefinition d;
            for (int n = 0; n < GlobalReportsDefinition::kColumnCount; ++n)
                d.SetColumn(n, rs.Text(n));
            defs.emplace(d.ID, std::move(d));
        }
    } catch (const DbException& e) {
        ReleaseAfterLoadError(slot, e.error());
        return false;
    }
    return true;
}

bool SaveReportDefinition(DatabaseSlot& slot, const std::filesystem::path& path, ReportDefinitionMap& defs,
                          std::int32_t id) {
    if (!slot) return false;
    if (!EnsureOpen(*slot, path)) return false;
    auto it = defs.find(id);
    if (it == defs.end()) return false;
    if (!slot->CanUpdate()) return true;
    const GlobalReportsDefinition& d = it->second;

    std::vector<DbStatement> st;
    auto text = [&](const char* column, const std::string& value) {
        st.push_back(
            {std::string("UPDATE [BasicDef] SET ") + column + " = ? WHERE ID = ?", {Written(value), id}});
    };
    auto number = [&](const char* column, std::int32_t value) {
        st.push_back({std::string("UPDATE [BasicDef] SET ") + column + " = ? WHERE ID = ?", {value, id}});
    };
    auto flag = [&](const char* column, bool value) {
        st.push_back({std::string("UPDATE [BasicDef] SET ") + column + " = ? WHERE ID = ?", {value, id}});
    };
    // The stored form has always turned an empty name into a single apostrophe.
    text("name", d.name.empty() ? std::string("'") : d.name);
    text("title_short_screen", d.title_short_screen);
    text("extra_title_screen", d.extra_title_screen);
    flag("excludeSpider", d.excludeSpider);
    flag("excludeHumans", d.excludeHumans);
    flag("excludeAbnormalVisits", d.excludeAbnormalVisits);
    text("excl_spid_screen", d.excl_spid_screen);
    text("incl_spid_screen", d.incl_spid_screen);
    number("defSortCol", d.defSortCol);
    text("HTMLFile", d.HTMLFile);
    text("subtitle1_html", d.subtitle1_html);
    text("subtitle2_html", d.subtitle2_html);
    number("top_display", d.top_display);
    number("subTop_display", d.subTop_display);
    flag("useColNumber", d.useColNumber);
    number("max_number_displayed", d.max_number_displayed);

    if (d.RefererSection) {
        for (const char* column : {"excludeSpider", "excludeHumans", "excludeAbnormalVisits"}) {
            bool value = std::string_view(column) == "excludeSpider"   ? d.excludeSpider
                         : std::string_view(column) == "excludeHumans" ? d.excludeHumans
                                                                       : d.excludeAbnormalVisits;
            st.push_back(
                {std::string("UPDATE [BasicDef] SET ") + column + " = ? WHERE RefererSection = ? AND ID <> ?",
                 {value, true, kReferrerPushExcludedId}});
        }
    }
    if (!ExecuteSave(*slot, st)) return true;

    if (d.RefererSection) {
        const bool spider = d.excludeSpider, humans = d.excludeHumans, abnormal = d.excludeAbnormalVisits;
        for (auto& [otherId, other] : defs) {
            if (!other.RefererSection || otherId == kReferrerPushExcludedId) continue;
            other.excludeSpider = spider;
            other.excludeHumans = humans;
            other.excludeAbnormalVisits = abnormal;
        }
    }
    return true;
}

bool SaveReportOwnerDiscard(DatabaseSlot& slot, const std::filesystem::path& path,
                            const ReportDefinitionMap& defs) {
    if (!slot) return false;
    if (!EnsureOpen(*slot, path)) return false;
    std::vector<DbStatement> st;
    for (const auto& [id, d] : defs) {
        // The switch as the user left it: a removed report stays off through its owner, and
        // reactivating it stores FALSE.
        st.push_back({"UPDATE [BasicDef] SET discard = ? WHERE ID = ?", {d.discard, id}});
        st.push_back({"UPDATE [BasicDef] SET owner = ? WHERE ID = ?", {d.owner, id}});
    }
    ExecuteSave(*slot, st);
    return true;
}

} // namespace quarn
