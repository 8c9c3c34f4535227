#include "clickpath/RowDnsCommand.h"

#include <charconv>
#include <map>

#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace {

constexpr int kHostsNameColumn = 0;
constexpr int kSessionsNameColumn = 1;
constexpr int kSessionsAddressColumn = 2;
constexpr int kSessionsNumberColumn = 10;

int NameField(int reportId) { return reportId == kHostsReport ? 50 : 35; }
int NameOffset(int reportId) { return reportId == kHostsReport ? 4 : 8; }

// Blank or "Unresolved": the row still wants a name.
bool WantsName(const std::string& cell) {
    if (cell == kUnresolvedHost) return true;
    return cell.find_first_not_of(' ') == std::string::npos;
}

// The dotted text of a decimal address number; false when the text is none.
bool DottedFromNumber(const std::string& text, std::string& dotted) {
    std::uint32_t number = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), number);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return false;
    char buf[16];
    dotted.assign(buf, FormatIpv4(buf, number));
    return true;
}

} // namespace

bool IsDottedIpv4Text(std::string_view text) {
    if (text.empty()) return false;
    int dots = 0;
    char previous = 0;
    for (const char c : text) {
        if (c == '.') {
            if (previous == '.') return false;
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
        previous = c;
    }
    return dots == 3;
}

std::string RowDnsCommand::StoredName(std::string_view name, int reportId) {
    std::string out(name.substr(0, static_cast<std::size_t>(NameField(reportId) - 1)));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

RowDnsCommand::RowDnsCommand(DnsSlotPool& pool, std::chrono::milliseconds timeout, NameResolver resolver)
    : pool_(pool), timeout_(timeout), resolver_(std::move(resolver)) {}

RowDnsCommand::~RowDnsCommand() {
    if (batch_) batch_->Wait();
}

int RowDnsCommand::FetchRowsDns(int reportId, std::vector<DnsListRow> selected, DnsStoreTarget store,
                                std::function<void()> onFinished) {
    if (busy_.load()) {
        ShowMessage(kDnsBusyMessage);
        return 0;
    }
    if (selected.empty() || (reportId != kHostsReport && reportId != kSessionsDnsReport)) return 0;
    if (batch_) batch_->Wait();
    batch_.reset();
    reportId_ = reportId;
    rows_ = std::move(selected);
    store_ = std::move(store);
    targets_.clear();
    prepared_.clear();
    changes_.clear();
    finished_ = false;

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto& cells = rows_[i].cells;
        if (reportId == kHostsReport) {
            const std::string cell = cells.empty() ? std::string() : cells[kHostsNameColumn];
            if (!IsDottedIpv4Text(cell)) {
                ShowMessage("Cannot resolve " + AnsiToUtf8(cell) + " since it is not an IP number");
                continue;
            }
            targets_.push_back({cell, i});
            continue;
        }
        if (cells.size() <= kSessionsAddressColumn) continue;
        if (!WantsName(cells[kSessionsNameColumn])) continue; // already resolved
        std::string dotted;
        if (!IsIpv6Text(cells[kSessionsAddressColumn]) && cells.size() > kSessionsNumberColumn &&
            DottedFromNumber(cells[kSessionsNumberColumn], dotted) &&
            dotted != cells[kSessionsAddressColumn]) {
            cells[kSessionsAddressColumn] = dotted;
            prepared_.push_back({rows_[i].primaryKey, kSessionsAddressColumn, dotted});
        }
        targets_.push_back({cells[kSessionsAddressColumn], i});
    }
    if (targets_.empty()) return 0;

    busy_ = true;
    std::vector<std::string> addresses;
    for (const auto& t : targets_)
        addresses.push_back(t.address);
    batch_ = std::make_unique<ReverseDnsBatch>(std::move(addresses), pool_, timeout_, resolver_);
    ReverseDnsBatch* batch = batch_.get();
    const bool started = batch->Start([this, batch, onFinished = std::move(onFinished)] {
        Finish(batch->Results());
        if (onFinished) onFinished();
    });
    if (!started) {
        batch_.reset();
        busy_ = false;
        return 0;
    }
    return 1;
}

void RowDnsCommand::Finish(const std::vector<std::string>& results) {
    std::vector<DnsCellChange> changes;
    PrimKeyPatches patches;
    const int column = reportId_ == kHostsReport ? kHostsNameColumn : kSessionsNameColumn;
    const std::size_t width = static_cast<std::size_t>(NameField(reportId_));
    for (std::size_t k = 0; k < targets_.size() && k < results.size(); ++k) {
        const std::string& result = results[k];
        // Report 3 keeps the address where no name came; report 36 records the failure.
        if (reportId_ == kHostsReport && result == kUnresolvedHost) continue;
        DnsListRow& row = rows_[targets_[k].row];
        const std::string name = StoredName(result, reportId_);
        if (row.cells.size() > static_cast<std::size_t>(column))
            row.cells[static_cast<std::size_t>(column)] = name;
        changes.push_back({row.primaryKey, column, name});
        std::vector<unsigned char> bytes(width, 0);
        std::copy(name.begin(), name.end(), bytes.begin());
        patches[row.primaryKey] = std::move(bytes);
    }
    if (!patches.empty() && !store_.storePath.empty()) {
        DBInterface db;
        const int opened = db.openDatabase(store_.storePath);
        if (opened == 0 || opened == 1) {
            db.updateRecordsWithPrimKey(store_.storePath, "r_" + std::to_string(reportId_), patches,
                                        NameOffset(reportId_), store_.recordLength);
            db.closeDatabase(store_.storePath);
        }
    }
    std::lock_guard lock(changesMutex_);
    changes_ = std::move(changes);
    finished_ = true;
}

std::vector<DnsCellChange> RowDnsCommand::TakeChanges() {
    std::lock_guard lock(changesMutex_);
    if (!finished_) return {};
    finished_ = false;
    busy_ = false;
    return std::move(changes_);
}

} // namespace quarn
