#include "dialogs/CPagesAliasDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

#include "app/CDaoViewDoc.h"
#include "app/PageAliasEditing.h"
#include "clickpath/HttpExchanges.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "reports/ResultReader.h"
#include "ui/WebLookupCommands.h"
#include "ui/gxListCtrl.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

constexpr std::int32_t kPagesReport = 6;
constexpr std::size_t kMaxListedPages = 1000;

std::filesystem::path AliasFolder(const CDaoViewDoc& doc) {
    return PageAliasesFolder(doc.resultFolder, doc.GetProjectFolder());
}

} // namespace

std::string PageFetchUrl(const std::string& siteDomain, const std::string& page) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "http://www." + siteDomain;
    for (unsigned char c : page) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("-._~/?=&%:@!$'()*+,;").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

CPagesAliasDlg::CPagesAliasDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Pages Aliases"));
    list_ = new gxListCtrl(QString(), this);
    list_->SetColumns({QStringLiteral("Page or File full name"), QStringLiteral("Page alias to use")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setShowGrid(true);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setColumnWidth(0, 330);

    start_ = new QLineEdit(QStringLiteral("<title>"), this);
    end_ = new QLineEdit(QStringLiteral("</title>"), this);
    occurrence_ = new QLineEdit(QStringLiteral("1"), this);
    occurrence_->setValidator(new QIntValidator(1, 999, occurrence_));
    start_->setMinimumWidth(100);
    end_->setMinimumWidth(100);
    occurrence_->setMaximumWidth(50);
    prefix_ = new QLineEdit(this);
    filter_ = new QLineEdit(QStringLiteral("*.*"), this);

    auto* fetchBox = new QGroupBox(
        QStringLiteral(
            "You can fetch the initial aliases from the Internet for the selected items (can be slow)"),
        this);
    auto* fetchForm = new QFormLayout(fetchBox);
    auto* tags = new QHBoxLayout;
    tags->addWidget(start_);
    tags->addWidget(end_);
    tags->addWidget(new QLabel(QStringLiteral("at"), this));
    tags->addWidget(occurrence_);
    tags->addWidget(new QLabel(QStringLiteral("th occurence"), this));
    fetchForm->addRow(QStringLiteral("Search page titles between the following HTML tags:"), tags);
    fetchForm->addRow(
        QStringLiteral("(Optional) add the following prefix  before the result of the line  below: "),
        prefix_);
    auto* fetch = new QPushButton(QStringLiteral("fetch"), this);
    fetchForm->addRow(fetch);
    auto* redisplay = new QPushButton(QStringLiteral("Redisplay"), this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(
        new QLabel(QStringLiteral("Redisplay pages with the following extensions (like *.php,*.pl):"), this));
    filterRow->addWidget(filter_);
    filterRow->addWidget(redisplay);

    auto* tip = new QLabel(QStringLiteral("Tip: select the rows that you want with your mouse and correct "
                                          "manually the second column or change the "
                                          "HTML tags if the fetch doesn't give acceptable results. Even with "
                                          "php pages you can make a good guess if you "
                                          "use the view+source option in your browser"),
                           this);
    tip->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPagesAliasDlg::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPagesAliasDlg::reject);
    connect(fetch, &QPushButton::clicked, this, &CPagesAliasDlg::OnFetch);
    connect(redisplay, &QPushButton::clicked, this, &CPagesAliasDlg::OnRedisplay);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(filterRow);
    layout->addWidget(fetchBox);
    layout->addWidget(tip);
    layout->addWidget(new QLabel(QStringLiteral("F1 HELP"), this));
    layout->addWidget(buttons);
    resize(760, 560);

    fetchText = [](const std::string& url, const std::string& start, const std::string& end, int occurrence,
                   std::string& text) {
        return FetchUrlBetweenMarkers(url, start, end, static_cast<std::int16_t>(occurrence), text);
    };
    runInBackground = [this](const std::function<void(const std::atomic<bool>&)>& work) {
        WebLookupProgress progress(QStringLiteral("Fetching the page titles..."), this);
        return progress.Run(work);
    };

    LoadPageAliases(aliases_, AliasFolder(doc_));
    FillList("*.*");
}

void CPagesAliasDlg::FillList(const std::string& filter) {
    const auto def = doc_.project.reportDefinitions.find(kPagesReport);
    ReadResult<ResultReader> reader =
        ResultReader::Open(doc_.resultStorePath, kPagesReport,
                           def == doc_.project.reportDefinitions.end() ? nullptr : &def->second);
    // A missing or unreadable store keeps the rows the list has.
    if (!reader) return;
    ReadResult<ResultRows> rows = reader->ReadAllRows();
    if (!rows) return;
    std::optional<std::size_t> pageColumn;
    for (std::size_t c = 0; c < reader->Columns().size(); ++c)
        if (reader->Columns()[c].field == 1) pageColumn = c;
    if (!pageColumn) return;
    // The report's own order: its sort field, numbers from the largest, texts in byte order.
    std::vector<std::size_t> order(rows->size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (def != doc_.project.reportDefinitions.end()) {
        std::optional<std::size_t> sortColumn;
        for (std::size_t c = 0; c < reader->Columns().size(); ++c)
            if (reader->Columns()[c].field == def->second.defSortCol) sortColumn = c;
        if (sortColumn) {
            const std::size_t sc = *sortColumn;
            const ResultRows& r = *rows;
            const CellKind kind = reader->Columns()[sc].kind;
            if (kind == CellKind::Text) {
                std::stable_sort(order.begin(), order.end(),
                                 [&](std::size_t a, std::size_t b) { return r.Text(a, sc) < r.Text(b, sc); });
            } else {
                auto value = [&](std::size_t i) {
                    return kind == CellKind::Real ? r.Real(i, sc) : static_cast<double>(r.Number(i, sc));
                };
                std::stable_sort(order.begin(), order.end(),
                                 [&](std::size_t a, std::size_t b) { return value(b) < value(a); });
            }
        }
    }
    QStandardItemModel& model = list_->Model();
    model.removeRows(0, model.rowCount());
    std::size_t listed = 0;
    for (std::size_t i : order) {
        if (listed == kMaxListedPages) break;
        const std::string page(rows->Text(i, *pageColumn));
        if (!PageShownByFilter(page, filter)) continue;
        const std::u16string* alias = FindPageAlias(aliases_, page);
        model.appendRow({new QStandardItem(AnsiToQt(page)),
                         new QStandardItem(alias ? QString::fromStdU16String(*alias) : QString())});
        ++listed;
    }
}

void CPagesAliasDlg::OnRedisplay() { FillList(QtToAnsi(filter_->text())); }

void CPagesAliasDlg::OnFetch() {
    QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        ShowMessage("No record selected!", MsgIcon::Exclamation);
        return;
    }
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    struct Job {
        int row;
        std::string url;
        std::string text;
        int result = -1;
    };
    std::vector<Job> jobs;
    const std::string site = CurrentSite().siteDomain;
    for (const QModelIndex& index : selected)
        jobs.push_back({index.row(), PageFetchUrl(site, QtToAnsi(list_->ItemText(index.row(), 0))), {}, -1});
    const std::string start = QtToAnsi(start_->text());
    const std::string end = QtToAnsi(end_->text());
    const int occurrence = std::max(1, occurrence_->text().toInt());
    auto fetch = fetchText;
    const bool done =
        runInBackground([&jobs, fetch, start, end, occurrence](const std::atomic<bool>& cancel) {
            for (Job& job : jobs) {
                if (cancel.load()) break;
                job.result = fetch(job.url, start, end, occurrence, job.text);
            }
        });
    if (!done) return;
    const QString prefix = prefix_->text();
    for (const Job& job : jobs) {
        // Fetched text is data: it is decoded and shown as plain text, never as markup.
        const QString alias =
            job.result == 0 ? prefix + QString::fromStdU16String(DecodeFetchedTitle(job.text)) : QString();
        list_->Model().setItem(job.row, 1,
                               new QStandardItem(alias.left(static_cast<int>(kPageAliasEditLimit))));
    }
}

void CPagesAliasDlg::OnSave() {
    std::vector<PageAliasRow> rows;
    for (int r = 0; r < list_->Model().rowCount(); ++r)
        rows.push_back({QtToAnsi(list_->ItemText(r, 0)), list_->ItemText(r, 1).toStdU16String()});
    PageAliasMap merged = aliases_;
    MergePageAliasRows(merged, rows);
    const std::filesystem::path folder = AliasFolder(doc_);
    if (!SavePageAliases(merged, folder)) {
        ShowMessage("Cannot write the page aliases into " + (folder / "aliases").string(),
                    MsgIcon::Exclamation);
        return;
    }
    aliases_ = std::move(merged);
    accept();
}

void CPagesAliasDlg::reject() {
    cancelled_ = true;
    QDialog::reject();
}

} // namespace quarn
