#include "config/ProjectSettingTables.h"

#include "platform/AsciiText.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

constexpr std::size_t kListTextMax = 511;

std::string ReadText(const DbRecordset& rs, int col) {
    std::string s = rs.Ansi(col);
    if (s.size() > kListTextMax) s.resize(kListTextMax);
    return s;
}

// Opens the document's database for a loader and remembers whether this load opened it, so
// that a silent read failure can leave the database as the load found it.
class LoadTarget {
  public:
    LoadTarget(DatabaseSlot& slot, const std::filesystem::path& path) : slot_(slot) {
        if (!slot_) return;
        openedHere_ = !slot_->IsOpen();
        ok_ = EnsureOpen(*slot_, path);
    }
    bool ok() const { return ok_; }
    SettingsDatabase& db() { return *slot_; }
    void CloseIfOpenedHere() {
        if (openedHere_ && slot_) slot_->Close();
    }

  private:
    DatabaseSlot& slot_;
    bool openedHere_ = false;
    bool ok_ = false;
};

// Whether table can be read; rows tells whether it holds at least one row.
bool ProbeTable(SettingsDatabase& db, const std::string& table, bool* rows = nullptr) {
    try {
        DbRecordset rs(db, "Select * From [" + table + "]");
        if (rows) *rows = !rs.IsEOF();
        return true;
    } catch (const DbException&) {
        return false;
    }
}

// Makes sure a list table exists before its save; shows "Cannot create table <name>" when it
// can be neither read nor created.
bool EnsureListTable(SettingsDatabase& db, const std::string& table, const char* create,
                     bool* rows = nullptr) {
    if (rows) *rows = false;
    if (ProbeTable(db, table, rows)) return true;
    if (db.TryExecute(create)) return true;
    ShowMessage("Cannot create table " + table, MsgIcon::Exclamation);
    return false;
}

constexpr const char* kCreateCustReport =
    "CREATE TABLE CustReport (date1 Text(10), date2 Text(10), cond Text(2), target Text(254))";
constexpr const char* kCreateInternSEngine = "CREATE TABLE InternSEngine (location Text(250), cond Text(20), "
                                             "cond2 Text(20), sep Text(3), link Text(1))";
constexpr const char* kCreateQueryExt =
    "CREATE TABLE QueryExt (type Text(1), page Text(150), queries Text(50))";
constexpr const char* kCreateFtpParams =
    "CREATE TABLE FTPParams (remote_site Text(80), user_name Text(50), pwd Text(50), remote_dir Text(120), "
    "port Integer, firewall Integer, remote_file Text(50), local_dir Text(120))";
constexpr const char* kCreateOtherPpcSrc =
    "CREATE TABLE OtherPPCSrc (source Text(60), type Text(60), tag Text(100))";
constexpr const char* kCreateListVhosts = "CREATE TABLE list_vhosts (vhost Text(180), rpath Text(200))";

// What the pwd column holds once the password lives in the secret store: the single blank
// an empty password has always been stored as.
constexpr char16_t kBlankPassword[] = u" ";

bool IsClearPassword(const std::u16string& stored) {
    return !stored.empty() && stored != kBlankPassword && stored != u"NULL";
}

void ReadVirtualHosts(SettingsDatabase& db, VirtualHostMap& hosts) {
    DbRecordset rs(db, "SELECT * from [list_vhosts]");
    for (; !rs.IsEOF(); rs.MoveNext())
        hosts.emplace(ReadText(rs, 0), ReadText(rs, 1));
}

std::vector<DbStatement> VirtualHostStatements(const VirtualHostMap& hosts) {
    std::vector<DbStatement> st;
    st.push_back({"DELETE FROM [list_vhosts]", {}});
    for (const auto& [host, rpath] : hosts)
        st.push_back({"INSERT INTO [list_vhosts] (vhost, rpath) VALUES (?, ?)", {host, rpath}});
    return st;
}

} // namespace

// ---- secrets ------------------------------------------------------------------------------

bool KeyringWithSessionFallback::Store(const std::string& key, const std::u16string& secret) {
    if (keyring_ && keyring_->Store(key, secret)) {
        session_.Remove(key);
        return true;
    }
    if (!warned_) {
        warned_ = true;
        ShowMessage(kNoKeyringMessage, MsgIcon::Information);
    }
    return session_.Store(key, secret);
}

std::optional<std::u16string> KeyringWithSessionFallback::Load(const std::string& key) {
    if (auto s = session_.Load(key)) return s;
    if (keyring_) return keyring_->Load(key);
    return std::nullopt;
}

bool KeyringWithSessionFallback::Remove(const std::string& key) {
    bool removed = session_.Remove(key);
    if (keyring_ && keyring_->Remove(key)) removed = true;
    return removed;
}

// ---- custom report ------------------------------------------------------------------------

bool LoadCustReport(DatabaseSlot& slot, const std::filesystem::path& path, CustReportSettings& s) {
    LoadTarget target(slot, path);
    if (!target.ok()) return false;
    try {
        DbRecordset rs(target.db(), "Select * From [CustReport]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            s.date1 = ReadText(rs, 0);
            s.date2 = ReadText(rs, 1);
            s.cond = CAtoi(ReadText(rs, 2));
            s.target = ReadText(rs, 3);
        }
    } catch (const DbException&) {
        return false;
    }
    return true;
}

void SaveCustReport(DatabaseSlot& slot, const std::filesystem::path& path, CustReportSettings& s,
                    bool tableExists) {
    (void)tableExists; // probed below: an existing table without its row needs the row too
    if (!slot || !EnsureOpen(*slot, path)) return;
    SettingsDatabase& db = *slot;
    if (!db.CanUpdate()) return;
    bool hasRow = false;
    if (!EnsureListTable(db, "CustReport", kCreateCustReport, &hasRow)) return;
    // The first save stores the condition the user chose, like every later one.
    std::vector<DbStatement> st;
    if (!hasRow)
        st.push_back({"INSERT INTO [CustReport] (date1, date2, cond, target) VALUES (?, ?, ?, ?)",
                      {s.date1, s.date2, std::to_string(s.cond), s.target}});
    st.push_back({"UPDATE [CustReport] SET date1 = ?, date2 = ?, cond = ?, target = ?",
                  {s.date1, s.date2, std::to_string(s.cond), s.target}});
    ExecuteSave(db, st);
}

// ---- internal search engine ---------------------------------------------------------------

bool LoadInternalSearchEngine(DatabaseSlot& slot, const std::filesystem::path& path,
                              InternalSearchEngine& s) {
    LoadTarget target(slot, path);
    if (!target.ok()) return false;
    try {
        DbRecordset rs(target.db(), "Select * From [InternSEngine]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            s.location = ReadText(rs, 0);
            s.cond = ReadText(rs, 1);
            s.cond2 = ReadText(rs, 2);
            s.sep = ReadText(rs, 3);
            s.link = CAtoi(ReadText(rs, 4));
        }
    } catch (const DbException&) {
        return false;
    }
    return true;
}

void SaveInternalSearchEngine(DatabaseSlot& slot, const std::filesystem::path& path, InternalSearchEngine& s,
                              bool tableExists, InternalSearchEngineEditor& editor) {
    (void)tableExists; // probed below, as for the custom report
    if (!slot || !EnsureOpen(*slot, path)) return;
    SettingsDatabase& db = *slot;
    if (!db.CanUpdate()) return;
    InternalSearchEngine edited = s;
    if (!editor.Edit(edited)) return;
    bool hasRow = false;
    if (!EnsureListTable(db, "InternSEngine", kCreateInternSEngine, &hasRow)) return;
    const DbParams values = {edited.location, edited.cond, edited.cond2, edited.sep,
                             std::to_string(edited.link)};
    std::vector<DbStatement> st;
    if (!hasRow)
        st.push_back({"INSERT INTO [InternSEngine] (location, cond, cond2, sep, link) VALUES (?, ?, ?, ?, ?)",
                      values});
    st.push_back({"UPDATE [InternSEngine] SET location = ?, cond = ?, cond2 = ?, sep = ?, link = ?", values});
    ExecuteSave(db, st);
    LoadInternalSearchEngine(slot, path, s);
}

// ---- query lists --------------------------------------------------------------------------

std::vector<std::string> SplitQueryNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            names.emplace_back(text.substr(start));
            return names;
        }
        names.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

bool LoadQueryExt(DatabaseSlot& slot, const std::filesystem::path& path, QueryLists& lists) {
    if (!slot) return false;
    LoadTarget target(slot, path);
    if (!target.ok()) return false;
    lists.discard.clear();
    lists.keep.clear();
    try {
        DbRecordset rs(target.db(), "Select * From [QueryExt]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const bool discard = CAtoi(ReadText(rs, 0)) == 0;
            std::string page = ReadText(rs, 1);
            std::vector<std::string> names = SplitQueryNames(ReadText(rs, 2));
            (discard ? lists.discard : lists.keep).emplace(std::move(page), std::move(names));
        }
    } catch (const DbException&) {
        target.CloseIfOpenedHere();
        return false;
    }
    return true;
}

bool SaveQueryExt(DatabaseSlot& slot, const std::filesystem::path& path, const QueryLists& lists) {
    if (!slot || !EnsureOpen(*slot, path)) return false;
    SettingsDatabase& db = *slot;
    if (!db.CanUpdate()) return false;
    if (!EnsureListTable(db, "QueryExt", kCreateQueryExt)) return false;
    // Only one list is in force at a time; the discard list wins when both hold entries.
    const bool discard = !lists.discard.empty();
    const QueryExtensionList& list = discard ? lists.discard : lists.keep;
    std::vector<DbStatement> st;
    st.push_back({"DELETE FROM QueryExt", {}});
    for (const auto& [page, names] : list) {
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) joined += ',';
            joined += names[i];
        }
        st.push_back({"INSERT INTO [QueryExt] (type, page, queries) VALUES (?, ?, ?)",
                      {discard ? "0" : "1", page, joined}});
    }
    return ExecuteSave(db, st);
}

// ---- FTP settings -------------------------------------------------------------------------

bool LoadFtpParams(DatabaseSlot& slot, const std::filesystem::path& path, FtpSettings& s,
                   SecretStore& secrets, const std::string& secretKey) {
    if (!slot) return false;
    LoadTarget target(slot, path);
    if (!target.ok()) return false;
    std::u16string storedPassword;
    bool read = false;
    try {
        DbRecordset rs(target.db(), "Select * From [FTPParams]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            s.remoteSite = rs.Text(0);
            s.userName = rs.Text(1);
            storedPassword = rs.Text(2);
            s.remoteDir = rs.Text(3);
            s.port = rs.Int(4);
            s.firewall = rs.Int(5);
            s.remoteFile = rs.Text(6);
            s.localDir = rs.Text(7);
            if (s.localDir == u"NULL") s.localDir.clear();
            read = true;
        }
    } catch (const DbException&) {
        target.CloseIfOpenedHere();
        return false;
    }
    if (!read) return true;
    if (IsClearPassword(storedPassword)) {
        // A database written before passwords moved to the secret store: the password moves
        // there now and the column keeps only the blank.
        s.password = storedPassword;
        if (secrets.Store(secretKey, storedPassword) && target.db().CanUpdate()) {
            // Freed space is zeroed, so the old text does not linger in the file.
            target.db().TryExecute("PRAGMA secure_delete = ON");
            ExecuteSave(target.db(), {{"UPDATE [FTPParams] SET pwd = ?", {std::u16string(kBlankPassword)}}});
        }
    } else {
        s.password = secrets.Load(secretKey).value_or(std::u16string());
    }
    return true;
}

bool SaveFtpParams(DatabaseSlot& slot, const std::filesystem::path& path, FtpSettings& s,
                   SecretStore& secrets, const std::string& secretKey) {
    if (!slot || !EnsureOpen(*slot, path)) return false;
    SettingsDatabase& db = *slot;
    if (!db.CanUpdate()) return true;
    bool hasRow = false;
    if (!EnsureListTable(db, "FTPParams", kCreateFtpParams, &hasRow)) return false;
    for (std::u16string* text :
         {&s.remoteSite, &s.userName, &s.password, &s.remoteDir, &s.localDir, &s.remoteFile})
        if (text->empty()) *text = kBlankPassword;
    secrets.Store(secretKey, s.password);
    const DbParams values = {s.remoteSite, s.userName, std::u16string(kBlankPassword),
                             s.remoteDir,  s.port,     s.firewall,
                             s.remoteFile, s.localDir};
    DbStatement st;
    if (hasRow)
        st = {"UPDATE [FTPParams] SET remote_site = ?, user_name = ?, pwd = ?, remote_dir = ?, port = ?, "
              "firewall = ?, remote_file = ?, local_dir = ?",
              values};
    else
        st = {
            "INSERT INTO [FTPParams] (remote_site, user_name, pwd, remote_dir, port, firewall, remote_file, "
            "local_dir) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            values};
    return ExecuteSave(db, {st});
}

// ---- other paid-click sources -------------------------------------------------------------

bool LoadOtherPPCSources(DatabaseSlot& slot, const std::filesystem::path& path, OtherPpcSources& list) {
    list.loaded = false;
    if (!slot) return false;
    LoadTarget target(slot, path);
    if (!target.ok()) return false;
    list.rows.clear();
    try {
        DbRecordset rs(target.db(), "Select * From [OtherPPCSrc]");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            list.rows.push_back({ReadText(rs, 0), ReadText(rs, 1), ReadText(rs, 2)});
            list.loaded = true;
        }
    } catch (const DbException&) {
        target.CloseIfOpenedHere();
        return false;
    }
    return true;
}

bool SaveOtherPPCSources(DatabaseSlot& slot, const std::filesystem::path& path,
                         const std::vector<OtherPpcSource>& list, OtherPpcSources& docList) {
    if (!slot || !EnsureOpen(*slot, path)) return false;
    SettingsDatabase& db = *slot;
    bool saved = db.CanUpdate();
    if (saved) {
        if (!EnsureListTable(db, "OtherPPCSrc", kCreateOtherPpcSrc)) return false;
        std::vector<DbStatement> st;
        st.push_back({"DELETE FROM OtherPPCSrc", {}});
        for (const auto& row : list)
            st.push_back({"INSERT INTO [OtherPPCSrc] (source, type, tag) VALUES (?, ?, ?)",
                          {row.source, row.type, row.tag}});
        saved = ExecuteSave(db, st);
    }
    docList.rows.clear();
    LoadOtherPPCSources(slot, path, docList);
    return saved;
}

// ---- virtual hosts ------------------------------------------------------------------------

bool LoadVirtualHosts(DatabaseSlot& slot, const std::filesystem::path& path, VirtualHostMap& hosts) {
    if (!slot || !EnsureOpen(*slot, path)) return false;
    SettingsDatabase& db = *slot;
    hosts.clear();
    try {
        ReadVirtualHosts(db, hosts);
    } catch (const DbException&) {
        if (db.CanUpdate()) {
            DbError err;
            if (!db.TryExecute(kCreateListVhosts, {}, &err))
                ShowMessage(err.description, MsgIcon::Exclamation);
        }
    }
    return true;
}

bool LoadVirtualHostsFrom(const std::filesystem::path& otherPath, VirtualHostMap& hosts) {
    hosts.clear();
    SettingsDatabase db;
    if (!EnsureOpen(db, otherPath)) return false;
    try {
        ReadVirtualHosts(db, hosts);
    } catch (const DbException&) {
        // Another project's database is only read here, never given a table.
    }
    db.Close();
    return true;
}

namespace {

// A read-only database writes nothing, which the caller must hear about: the virtual hosts
// would otherwise look saved.
bool WriteVirtualHosts(SettingsDatabase& db, const VirtualHostMap& hosts) {
    if (!db.CanUpdate()) {
        ShowMessage("The virtual hosts cannot be saved: " + db.path().string() + " is read-only",
                    MsgIcon::Exclamation);
        return false;
    }
    if (!ProbeTable(db, "list_vhosts")) db.TryExecute(kCreateListVhosts);
    return ExecuteSave(db, VirtualHostStatements(hosts));
}

} // namespace

bool SaveVirtualHosts(DatabaseSlot& slot, const std::filesystem::path& path, const VirtualHostMap& hosts) {
    if (!slot || !EnsureOpen(*slot, path)) return false;
    return WriteVirtualHosts(*slot, hosts);
}

bool SaveVirtualHostsTo(const std::filesystem::path& otherPath, const VirtualHostMap& hosts) {
    SettingsDatabase db;
    if (!EnsureOpen(db, otherPath)) return false;
    const bool written = WriteVirtualHosts(db, hosts);
    db.Close();
    return written;
}

} // namespace quarn
