#include "ui/ReportListModel.h"

#include <algorithm>
#include <numeric>

#include "platform/Ansi.h"

namespace quarn {

namespace {

QString FromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString FromAnsi(const std::string& s) { return FromUtf8(AnsiToUtf8(s)); }

Qt::Alignment AlignmentOf(ReportListColumn::Align a) {
    switch (a) {
    case ReportListColumn::Align::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case ReportListColumn::Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportListColumn::Align::Right:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The first eight bytes of a key as one number, later bytes zero.
std::uint64_t PrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t b = 0; b < 8; ++b)
        prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
    return prefix;
}

// Keys of one length of at most eight bytes (padded numbers) order as their prefixes: the
// items, given in their places before the sort, go through a stable radix sort with one pass
// per byte that differs among them. False, with nothing done, for other keys.
bool SortShortKeys(const std::vector<ListViewRow>& rows, const std::vector<std::size_t>& top,
                   std::size_t cell, bool ascending, const std::vector<std::uint32_t>& place,
                   std::vector<std::uint32_t>& order) {
    struct Slot {
        std::uint64_t prefix;
        std::uint32_t item;
    };
    std::vector<Slot> byKey(place.size());
    std::size_t length = 0;
    std::uint64_t first = 0, differ = 0; // the bits in which the prefixes differ
    for (std::size_t t = 0; t < byKey.size(); ++t) {
        const std::string_view key = rows[top[t]].SortKey(cell);
        if (t == 0) length = key.size();
        if (key.size() != length || length > 8) return false;
        // Descending is ascending over the complement; the places keep equal keys in order.
        const std::uint64_t prefix = ascending ? PrefixOf(key) : ~PrefixOf(key);
        if (t == 0) first = prefix;
        differ |= prefix ^ first;
        byKey[place[t]] = {prefix, static_cast<std::uint32_t>(t)};
    }
    std::vector<Slot> next(byKey.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differ >> shift) & 0xffu) == 0) continue;
        std::size_t start[257] = {};
        for (const Slot& s : byKey)
            ++start[((s.prefix >> shift) & 0xffu) + 1];
        for (std::size_t d = 1; d < 257; ++d)
            start[d] += start[d - 1];
        for (const Slot& s : byKey)
            next[start[(s.prefix >> shift) & 0xffu]++] = s;
        byKey.swap(next);
    }
    for (std::size_t r = 0; r < byKey.size(); ++r)
        order[r] = byKey[r].item;
    return true;
}

// Any keys: side by side with their first eight bytes as one number, so that most comparisons
// end there without reaching into the rows.
void SortAnyKeys(const std::vector<ListViewRow>& rows, const std::vector<std::size_t>& top, std::size_t cell,
                 bool ascending, const std::vector<std::uint32_t>& place, std::vector<std::uint32_t>& order) {
    struct Entry {
        std::uint64_t prefix;
        std::string_view key;
        std::uint32_t item;
        std::uint32_t place; // the row's place before the sort: equal keys keep their order
    };
    std::vector<Entry> entries(place.size());
    for (std::size_t t = 0; t < entries.size(); ++t) {
        const std::string_view key = rows[top[t]].SortKey(cell);
        entries[t] = {PrefixOf(key), key, static_cast<std::uint32_t>(t), place[t]};
    }
    // Bytes compare as unsigned, as the keys were padded for. Under equal first bytes a key of
    // at most eight bytes is the start of the other one, so the lengths decide without reaching
    // into the rows. The place breaks ties, so an in-place sort gives the order of a stable one
    // without its buffer.
    auto compare = [](const Entry& a, const Entry& b) -> int {
        if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
        if (a.key.size() > 8 && b.key.size() > 8) return a.key.substr(8).compare(b.key.substr(8));
        return a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
    };
    if (ascending)
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : a.place < b.place;
        });
    else
        std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            const int c = compare(a, b);
            return c != 0 ? c > 0 : a.place < b.place;
        });
    for (std::size_t r = 0; r < entries.size(); ++r)
        order[r] = entries[r].item;
}

} // namespace

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportListModel::SetContent(ReportListContent content) {
    beginResetModel();
    content_ = std::make_unique<ReportListContent>(std::move(content));
    order_.resize(content_->topRows.size());
    std::iota(order_.begin(), order_.end(), 0u);
    ascending_.assign(content_->columns.size(), 0);
    if (content_->sorted && content_->sortColumn >= 0 &&
        content_->sortColumn < static_cast<int>(ascending_.size())) {
        ascending_[static_cast<std::size_t>(content_->sortColumn)] = content_->sortAscending ? 1 : 0;
    }
    endResetModel();
    if (content_->sorted && content_->sortColumn >= 0 &&
        content_->sortColumn < static_cast<int>(ascending_.size()))
        SortColumn(content_->sortColumn, content_->sortAscending);
}

void ReportListModel::Clear() {
    beginResetModel();
    content_.reset();
    order_.clear();
    ascending_.clear();
    endResetModel();
}

const ListViewRow* ReportListModel::RowAt(int row) const {
    if (!content_ || row < 0 || row >= static_cast<int>(order_.size())) return nullptr;
    return &content_->rows[content_->topRows[order_[static_cast<std::size_t>(row)]]];
}

ListViewRow* ReportListModel::MutableRowAt(int row) { return const_cast<ListViewRow*>(RowAt(row)); }

bool ReportListModel::NextSortAscending(int column) const {
    return column >= 0 && column < static_cast<int>(ascending_.size()) &&
           ascending_[static_cast<std::size_t>(column)];
}

void ReportListModel::SortByHeader(int column) {
    if (!content_ || column < 0 || column >= static_cast<int>(ascending_.size())) return;
    SortColumn(column, ascending_[static_cast<std::size_t>(column)] != 0);
    ascending_[static_cast<std::size_t>(column)] ^= 1;
}

void ReportListModel::SortColumn(int column, bool ascending) {
    if (!content_ || column < 0 || column >= static_cast<int>(content_->columns.size())) return;
    const std::size_t cell = content_->columns[static_cast<std::size_t>(column)].cell;
    const auto& rows = content_->rows;
    const auto& top = content_->topRows;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<std::uint32_t> before;
    before.reserve(static_cast<std::size_t>(persistent.size()));
    for (const QModelIndex& p : persistent)
        before.push_back(order_[static_cast<std::size_t>(p.row())]);
    // The rows are read in the order they lie in memory, not in the shown one: with their
    // places deciding ties the sorts do not depend on the order they are read in.
    std::vector<std::uint32_t> place(order_.size());
    for (std::size_t r = 0; r < order_.size(); ++r)
        place[order_[r]] = static_cast<std::uint32_t>(r);
    if (!SortShortKeys(rows, top, cell, ascending, place, order_))
        SortAnyKeys(rows, top, cell, ascending, place, order_);
    if (!persistent.isEmpty()) {
        std::vector<int> rowOf(order_.size());
        for (std::size_t r = 0; r < order_.size(); ++r)
            rowOf[order_[r]] = static_cast<int>(r);
        QModelIndexList after;
        for (qsizetype k = 0; k < persistent.size(); ++k)
            after.push_back(index(rowOf[before[static_cast<std::size_t>(k)]], persistent[k].column()));
        changePersistentIndexList(persistent, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !content_ ? 0 : static_cast<int>(content_->columns.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    const ListViewRow* row = RowAt(index.row());
    if (row == nullptr || index.column() >= static_cast<int>(content_->columns.size())) return {};
    const ReportListColumn& col = content_->columns[static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return FromUtf8(row->Shown(col.cell));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(col.align));
    case LinkRole:
        return row->HasLinkInColumn(index.column());
    case TotalRowRole:
        return row->CellCount() > 0 && row->Text(0) == "Total";
    case PaidRowRole:
        return row->paidMark;
    case DetailRowRole:
        return row->hasDetail;
    case SortKeyRole: {
        const std::string_view key = row->SortKey(col.cell);
        return QByteArray(key.data(), static_cast<qsizetype>(key.size()));
    }
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !content_ || section < 0 ||
        section >= static_cast<int>(content_->columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const ReportListColumn& col = content_->columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return FromAnsi(col.caption);
    case Qt::ToolTipRole:
        // A goal's description is the user's text: escaped, so it never renders as markup.
        if (col.tooltip.empty()) return {};
        return QStringLiteral("<span>%1</span>").arg(FromAnsi(col.tooltip).toHtmlEscaped());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(col.align));
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

} // namespace quarn
