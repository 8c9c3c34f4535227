#include "config/OrganisationNames.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "config/SettingsSave.h"
#include "platform/AsciiText.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

OrganisationNames::OrganisationNames() : slots_(new char[static_cast<size_t>(kCount) * kSlotSize]()) {}

void OrganisationNames::Set(int number, std::string_view name) {
    // A number outside the table would address memory outside the array: such rows are skipped.
    if (number < 1 || number > kCount) return;
    char* slot = slots_.get() + static_cast<size_t>(number - 1) * kSlotSize;
    const size_t n = std::min(name.size(), kSlotSize - 1);
    std::memcpy(slot, name.data(), n);
    std::memset(slot + n, 0, kSlotSize - n);
}

std::string_view OrganisationNames::Get(int number) const {
    if (number < 1 || number > kCount) return {};
    const char* slot = slots_.get() + static_cast<size_t>(number - 1) * kSlotSize;
    return std::string_view(slot, ::strnlen(slot, kSlotSize));
}

bool LoadOrganisations(const std::filesystem::path& orgMdb, std::unique_ptr<OrganisationNames>& out) {
    out.reset();
    std::error_code ec;
    if (!std::filesystem::exists(orgMdb, ec)) return false;
    out = std::make_unique<OrganisationNames>();
    SettingsDatabase db;
    try {
        db.Open(orgMdb);
    } catch (const DbException& e) {
        ShowDaoException(e.error());
        return false;
    }
    try {
        DbRecordset rs(db, "SELECT * from  [organis];");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const std::string number = NarrowColumn(rs, 0, 512);
            const std::string name = NarrowColumn(rs, 1, 512);
            // A number text that is no number reads as 0 and is skipped with the others.
            out->Set(CAtoi(number), name);
        }
    } catch (const DbException&) {
        // Unreadable rows: the names read so far stay, silently.
    }
    db.Close();
    return true;
}

} // namespace quarn
