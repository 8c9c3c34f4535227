#include "config/ProjectDatabase.h"

#include <climits>

#include "platform/Messages.h"

namespace quarn {

namespace {

constexpr std::size_t kGeneralTextMax = 511;

std::string Cut(std::string s, std::size_t max) {
    if (s.size() > max) s.resize(max);
    return s;
}

const char* SwitchText(bool on) { return on ? "1" : "0"; }

// Drops the document's database object after a load failure: closed, released.
void ReleaseSlot(DatabaseSlot& slot) {
    if (slot) slot->Close();
    slot.reset();
}

// A database object for one save: the document's, or one made (and later released) for it.
class SaveTarget {
  public:
    SaveTarget(DatabaseSlot& slot, const std::filesystem::path& path) : slot_(slot) {
        if (!slot_) {
            slot_ = std::make_unique<SettingsDatabase>();
            created_ = true;
        }
        ok_ = EnsureOpen(*slot_, path);
    }
    ~SaveTarget() {
        if (created_) ReleaseSlot(slot_);
    }
    bool ok() const { return ok_; }
    SettingsDatabase& db() { return *slot_; }

  private:
    DatabaseSlot& slot_;
    bool created_ = false;
    bool ok_ = false;
};

// One group of the [General] upgrade: its statements and what it sets in the document.
enum UpgradeGroup { kGroupA, kGroupB, kGroupC, kGroupD, kGroupE, kGroupF, kGroupG, kGroupH };

void AddGroupStatements(UpgradeGroup g, const ProjectSettings& s, std::vector<DbStatement>& out) {
    auto alter = [&](const char* column, const char* type) {
        out.push_back({std::string("ALTER TABLE [General] ADD COLUMN ") + column + " " + type, {}});
    };
    auto set = [&](const char* column, DbValue v) {
        out.push_back({std::string("UPDATE [General] SET ") + column + " = ? WHERE id = 1", {std::move(v)}});
    };
    switch (g) {
    case kGroupA:
        alter("clickpath", "Text(1)");
        set("clickpath", SwitchText(s.clickPath));
        break;
    case kGroupB:
        alter("cookieName", "Text(50)");
        alter("alphanumCookie", "Text(1)");
        alter("sessionCookieName", "Text(50)");
        // The cookie values held now (the program-wide ones) go into the project. Only the
        // columns this group adds are written: the advanced-cookie columns come later.
        out.push_back({"UPDATE [General] SET cookieName = ?", {s.cookieName}});
        out.push_back({"UPDATE [General] SET sessionCookieName = ?", {s.sessionCookieName}});
        out.push_back({"UPDATE [General] SET alphanumCookie = ?", {SwitchText(s.alphanumCookie)}});
        break;
    case kGroupC:
        alter("filter_scope", "Text(1)");
        break;
    case kGroupD:
        alter("b_unicode", "Text(1)");
        alter("spec_cook_mode", "Text(1)");
        alter("spec_cook_field1", "Text(6)");
        alter("spec_cook_field2", "Text(6)");
        alter("is_arabic", "Text(1)");
        set("b_unicode", "0");
        set("is_arabic", "0");
        set("spec_cook_mode", "0");
        break;
    case kGroupE:
        alter("filter_or", "Text(1)");
        set("filter_or", "0");
        break;
    case kGroupF:
        alter("iDiscardQueries", "Text(1)");
        set("iDiscardQueries", "1");
        break;
    case kGroupG:
        alter("tracking_file", "Text(80)");
        set("tracking_file", "");
        break;
    case kGroupH:
        alter("sub_domain", "Text(1)");
        set("sub_domain", "0");
        break;
    }
}

void ApplyGroupDefaults(UpgradeGroup g, ProjectSettings& s) {
    switch (g) {
    case kGroupD:
        s.unicode = false;
        s.specCookMode = 0;
        s.arabic = false;
        break;
    case kGroupE:
        s.filterOr = false;
        break;
    case kGroupF:
        s.discardQueries = kDefaultQueryPolicy;
        break;
    case kGroupG:
        s.trackingFile.clear();
        break;
    case kGroupH:
        s.subDomain = false;
        break;
    default:
        break;
    }
}

// The groups a failed read at position selects; empty for a position without groups.
std::vector<UpgradeGroup> GroupsFor(int position) {
    switch (position) {
    case 4:
        return {kGroupA};
    case 5:
        return {kGroupB};
    case 9:
        return {kGroupC, kGroupD, kGroupE, kGroupF, kGroupG, kGroupH};
    case 10:
        return {kGroupD, kGroupE, kGroupF, kGroupG, kGroupH};
    case 15:
        return {kGroupE, kGroupF, kGroupG, kGroupH};
    case 16:
        return {kGroupF, kGroupG, kGroupH};
    case 17:
        return {kGroupG, kGroupH};
    case 18:
        return {kGroupH};
    default:
        return {};
    }
}

void SetGeneralValue(ProjectSettings& s, int position, const std::string& text) {
    switch (position) {
    case 0:
    case 1:
    case 2:
    case 3:
        s.configDefinitions.SetField(position, text);
        break;
    case 4:
        s.clickPath = ProjectSwitch(text);
        break;
    case 5:
        s.cookieName = (text == "NULL") ? std::string() : text;
        break;
    case 6:
        s.alphanumCookie = ProjectSwitch(text);
        break;
    case 7:
        s.sessionCookieName = text;
        break;
    case 9:
        s.filterScope = ProjectNumber(text, 0, 1, 0);
        break;
    case 10:
        s.unicode = ProjectSwitch(text);
        break;
    case 11:
        s.specCookMode = ProjectNumber(text, 0, 3, 0);
        break;
    case 12:
        s.specCookField1 = text;
        break;
    case 13:
        s.specCookField2 = ProjectNumber(text, INT_MIN, INT_MAX, 0);
        break;
    case 14:
        s.arabic = ProjectSwitch(text);
        break;
    case 15:
        s.filterOr = ProjectSwitch(text);
        break;
    case 16:
        s.discardQueries = ProjectNumber(text, kKeepQueries, kKeepListedQueries, kDefaultQueryPolicy);
        break;
    case 17:
        s.trackingFile = text;
        break;
    case 18:
        s.subDomain = ProjectSwitch(text);
        break;
    default:
        break; // position 8 comes with the template and is not used
    }
}

constexpr int kGeneralPositions = 19;

} // namespace

bool ExecuteSave(SettingsDatabase& db, const std::vector<DbStatement>& statements, bool showStatement) {
    if (!db.CanUpdate() || statements.empty()) return true;
    DbBatchFailure failure;
    if (ExecuteInTransaction(db, statements, &failure)) return true;
    ShowMessage(failure.error.description, MsgIcon::Exclamation);
    if (showStatement && failure.index < statements.size())
        ShowMessage(statements[failure.index].sql, MsgIcon::Exclamation);
    return false;
}

bool EnsureOpen(SettingsDatabase& db, const std::filesystem::path& path) {
    if (db.IsOpen()) return true;
    try {
        db.Open(path);
        return true;
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
}

bool OpenReportsDef(DatabaseSlot& slot, const std::filesystem::path& path) {
    if (!EnsureProjectDatabase(path)) return false; // the box is shown
    auto db = std::make_unique<SettingsDatabase>();
    try {
        db->Open(path);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
    if (slot) slot->Close();
    slot = std::move(db);
    return true;
}

bool LoadProjectGeneral(DatabaseSlot& slot, ProjectSettings& settings) {
    if (!slot || !slot->IsOpen()) {
        ShowDaoException({"Object invalid or no longer set.", kDbErrNotOpen, true});
        slot.reset();
        return false;
    }
    SettingsDatabase& db = *slot;
    int failedAt = -1;
    try {
        DbRecordset rs(db, "Select * From [General]");
        for (; !rs.IsEOF() && failedAt < 0; rs.MoveNext()) {
            for (int pos = 0; pos < kGeneralPositions; ++pos) {
                std::string text;
                try {
                    text = Cut(rs.Ansi(pos), kGeneralTextMax);
                } catch (const DbException& e) {
                    if (e.error().code != kDbErrNoSuchColumn) throw;
                    failedAt = pos;
                    break;
                }
                SetGeneralValue(settings, pos, text);
            }
        }
    } catch (const DbException& e) {
        db.Close();
        ShowDaoException(e.error());
        slot.reset();
        return false;
    }

    if (failedAt >= 0) {
        std::vector<UpgradeGroup> groups = GroupsFor(failedAt);
        if (groups.empty()) {
            db.Close();
            ShowDaoException(
                {"Item not found in this collection. (column " + std::to_string(failedAt) + " of [General])",
                 kDbErrNoSuchColumn, true});
            slot.reset();
            return false;
        }
        if (db.CanUpdate()) {
            // All groups in one transaction: a failure leaves the row as it was, still
            // openable, and the next load tries again.
            std::vector<DbStatement> statements;
            for (UpgradeGroup g : groups)
                AddGroupStatements(g, settings, statements);
            ExecuteSave(db, statements, true);
            for (UpgradeGroup g : groups)
                ApplyGroupDefaults(g, settings);
        }
    }
    settings.UpdateDerived();
    return true;
}

bool SaveClickPathMode(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                       bool clickPath) {
    settings.clickPath = clickPath;
    SaveTarget target(slot, path);
    if (!target.ok()) return false;
    return target.db().CanUpdate() &&
           ExecuteSave(target.db(),
                       {{"UPDATE [General] SET clickpath = ? WHERE id = 1", {SwitchText(clickPath)}}});
}

bool SaveDiscardQueries(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                        int policy) {
    settings.discardQueries = policy;
    SaveTarget target(slot, path);
    if (!target.ok()) return false;
    return target.db().CanUpdate() &&
           ExecuteSave(target.db(),
                       {{"UPDATE [General] SET iDiscardQueries = ? WHERE id = 1", {std::to_string(policy)}}});
}

bool SaveTrackingFile(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                      std::string_view page) {
    settings.trackingFile = std::string(page);
    settings.UpdateDerived();
    SaveTarget target(slot, path);
    if (!target.ok()) return false;
    return target.db().CanUpdate() &&
           ExecuteSave(target.db(),
                       {{"UPDATE [General] SET tracking_file = ? WHERE id = 1", {settings.trackingFile}}});
}

bool SaveCookieSettings(DatabaseSlot& slot, const std::filesystem::path& path,
                        const ProjectSettings& settings, bool reopen) {
    if (!slot) return false;
    SettingsDatabase& db = *slot;
    if (reopen) {
        db.Close();
        if (!EnsureOpen(db, path)) return false;
    } else if (!db.IsOpen()) {
        return false;
    }
    std::vector<DbStatement> st;
    st.push_back({"UPDATE [General] SET cookieName = ?", {settings.cookieName}});
    st.push_back({"UPDATE [General] SET sessionCookieName = ?", {settings.sessionCookieName}});
    st.push_back({"UPDATE [General] SET alphanumCookie = ?", {SwitchText(settings.alphanumCookie)}});
    st.push_back({"UPDATE [General] SET spec_cook_mode = ?", {std::to_string(settings.specCookMode)}});
    if (settings.specCookMode > 0) {
        st.push_back({"UPDATE [General] SET spec_cook_field1 = ?", {settings.specCookField1}});
        st.push_back(
            {"UPDATE [General] SET spec_cook_field2 = ?", {std::to_string(settings.specCookField2)}});
    }
    if (reopen) {
        st.push_back({"UPDATE [General] SET b_unicode = ?", {SwitchText(settings.unicode)}});
        st.push_back({"UPDATE [General] SET is_arabic = ?", {SwitchText(settings.arabic)}});
    }
    const bool written = db.CanUpdate() && ExecuteSave(db, st);
    if (reopen) db.Close();
    return written;
}

namespace {

bool WriteSubDomain(SettingsDatabase& db, ProjectSettings& settings, bool subDomain, VirtualHostMap& hosts) {
    settings.subDomain = subDomain;
    if (!db.CanUpdate()) return false;
    if (!ExecuteSave(db, {{"UPDATE [General] SET sub_domain = ?", {SwitchText(subDomain)}}}, true))
        return false;
    if (!subDomain && db.TryExecute("DELETE FROM [list_vhosts]")) hosts.clear();
    return true;
}

} // namespace

bool SaveSubDomain(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                   bool subDomain, VirtualHostMap& hosts) {
    if (!slot) return false;
    if (!EnsureOpen(*slot, path)) return false;
    return WriteSubDomain(*slot, settings, subDomain, hosts);
}

void SaveSubDomainTo(const std::filesystem::path& otherPath, ProjectSettings& settings, bool subDomain,
                     VirtualHostMap& hosts) {
    SettingsDatabase db;
    if (!EnsureOpen(db, otherPath)) return;
    WriteSubDomain(db, settings, subDomain, hosts);
    hosts.clear();
    db.Close();
}

bool UpgradeProjectDatabase(DatabaseSlot& slot, const std::filesystem::path& path, int configVersion) {
    constexpr int kExcludeSpiderVersion = 162;
    constexpr int kFilterScopeVersion = 121;
    if (configVersion >= kExcludeSpiderVersion) return false;
    try {
        SettingsDatabase own;
        own.Open(path);
        if (own.CanUpdate()) own.Execute("UPDATE [BasicDef] SET excludeSpider = ? WHERE ID = ?", {true, 39});
        own.Close();
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
    if (configVersion >= kFilterScopeVersion) return false;

    auto db = std::make_unique<SettingsDatabase>();
    try {
        db->Open(path);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
    if (slot) slot->Close();
    slot = std::move(db);
    try {
        if (slot->CanUpdate()) {
            // A project that already has the column (made from a newer template) only gets
            // its value.
            std::vector<std::string> columns = slot->ColumnNames("General");
            bool has = false;
            for (const auto& c : columns)
                has = has || c == "filter_scope";
            DbTransaction tx(*slot);
            if (!has) slot->Execute("ALTER TABLE [General] ADD COLUMN filter_scope Text(1)");
            slot->Execute("UPDATE [General] SET filter_scope = '0'");
            tx.Commit();
        }
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        ReleaseSlot(slot);
        return false;
    }
    slot->Close();
    return true;
}

} // namespace quarn
