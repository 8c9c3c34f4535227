#include "dialogs/CLocalConfigDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "app/CDaoViewDoc.h"
#include "app/DocumentUi.h"
#include "dialogs/CLocalFilterPPCDlg.h"
#include "dialogs/ColumnPickerDlg.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "ui/QuarnApplication.h"

namespace quarn {

namespace {

bool OneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

QComboBox* Combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    return combo;
}

QComboBox* YesNo(QWidget* parent, bool yes) {
    QComboBox* combo = Combo(parent);
    combo->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    combo->setCurrentIndex(yes ? 0 : 1);
    return combo;
}

QString ShownText(const std::string& text) { return text == "NULL" ? QString() : AnsiToQt(text); }

// An emptied text that stood for "unset" stays "NULL".
std::string StoredText(const QString& text, const std::string& before, std::size_t limit = 0) {
    if (text.isEmpty() && before == "NULL") return before;
    return QtToAnsi(text, limit);
}

const GlobalReportsDefinition& CurrentDefinition(const CDaoViewDoc& doc) {
    return doc.project.reportDefinitions.at(doc.currentReportId);
}

constexpr char kTargetedPage[] = "Targeted Page";
constexpr char kExternalReferrerUrl[] = "Extern. Referrer URL";

} // namespace

// ---- page 1 ------------------------------------------------------------------------------------

ClocalConfigChild1::ClocalConfigChild1(CDaoViewDoc& doc, std::vector<ReportFilterDef> filterRows,
                                       QWidget* parent)
    : QWidget(parent), doc_(doc), definition_(CurrentDefinition(doc)),
      manager_(ColumnManager::ForCurrentReport(doc)), filterRows_(std::move(filterRows)) {
    const auto& cols = definition_.columns;
    title_ = new QLabel(AnsiToQt(" **** " + definition_.name + " ****"), this);
    title_->setTextFormat(Qt::PlainText);

    firstColumn_ = Combo(this);
    if (!cols.empty()) firstColumn_->addItem(AnsiToQt(ShownCaption(cols.front())));
    firstColumn_->setEnabled(false);
    subGroup_ = Combo(this);
    if (definition_.ID == 30) {
        subGroup_->addItems({QString::fromLatin1(kTargetedPage), QString::fromLatin1(kExternalReferrerUrl)});
        subGroup_->setCurrentIndex(cols.size() > 1 && ShownCaption(cols[1]) == kExternalReferrerUrl ? 1 : 0);
    } else {
        subGroup_->addItem(SubGroup() && cols.size() > 1 ? AnsiToQt(ShownCaption(cols[1]))
                                                         : QStringLiteral("none"));
        subGroup_->setEnabled(false);
    }
    excludeSpider_ = YesNo(this, definition_.excludeSpider);
    excludeHumans_ = YesNo(this, definition_.excludeHumans);
    exclTitle_ = new QLineEdit(ShownText(definition_.excl_spid_screen), this);
    inclTitle_ = new QLineEdit(ShownText(definition_.incl_spid_screen), this);
    for (QLineEdit* e : {exclTitle_, inclTitle_})
        e->setMaxLength(static_cast<int>(GlobalReportsDefinition::kMaxText));
    maxRows_ = new QLineEdit(AnsiToQt(RowLimitText(definition_.max_number_displayed)), this);
    sort_ = Combo(this);
    columns_ = new QListWidget(this);
    insert_ = new QPushButton(QStringLiteral("Insert Column"), this);
    delete_ = new QPushButton(QStringLiteral("Delete Column"), this);
    defineAction_ = new QPushButton(QStringLiteral("Define Action"), this);
    filters_ = new QListWidget(this);
    filters_->setFont(QFont(QStringLiteral("Monospace")));
    // The numbered captions and the fixed-width filter rows must show whole.
    columns_->setMinimumWidth(260);
    filters_->setMinimumWidth(400);
    defineFilter_ = new QPushButton(QStringLiteral("Define Filter"), this);
    deleteFilter_ = new QPushButton(QStringLiteral("Delete Filter"), this);

    // Layout.
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("First Column Name:"), firstColumn_);
    top->addRow(QStringLiteral("Sub Group to Use:"), subGroup_);
    auto* spiders = new QGroupBox(QStringLiteral("Spiders and Robots"), this);
    auto* spiderForm = new QFormLayout(spiders);
    spiderForm->addRow(QStringLiteral("Exclude Spiders and Robots?"), excludeSpider_);
    spiderForm->addRow(QStringLiteral("Exclude Human Visitors?"), excludeHumans_);
    auto* warnings = new QGroupBox(QStringLiteral("Title Warnings:"), spiders);
    auto* warningForm = new QFormLayout(warnings);
    warningForm->addRow(QStringLiteral("If Exclude Spiders:"), exclTitle_);
    warningForm->addRow(QStringLiteral("If Include Spiders:"), inclTitle_);
    spiderForm->addRow(warnings);
    auto* limits = new QFormLayout;
    limits->addRow(QStringLiteral("Maximum Number of Rows Displayed (Screen):"), maxRows_);
    limits->addRow(QStringLiteral("Sorted By:"), sort_);
    auto* columnsBox = new QGroupBox(QStringLiteral("Report's Columns"), this);
    auto* columnsLayout = new QGridLayout(columnsBox);
    columnsLayout->addWidget(new QLabel(QStringLiteral("Columns:"), columnsBox), 0, 0);
    columnsLayout->addWidget(columns_, 1, 0, 4, 1);
    columnsLayout->addWidget(insert_, 1, 1);
    columnsLayout->addWidget(delete_, 2, 1);
    columnsLayout->addWidget(defineAction_, 3, 1);
    columnsLayout->setRowStretch(4, 1);
    auto* filtersBox = new QGroupBox(QStringLiteral("LocaL Filters"), this);
    auto* filtersLayout = new QGridLayout(filtersBox);
    filtersLayout->addWidget(filters_, 0, 0, 3, 1);
    filtersLayout->addWidget(defineFilter_, 0, 1);
    filtersLayout->addWidget(deleteFilter_, 1, 1);
    filtersLayout->setRowStretch(2, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(spiders);
    left->addLayout(limits);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(columnsBox, 2);
    right->addWidget(filtersBox, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addLayout(body);

    // Contents.
    sortKind_ = SortKindAt(manager_->GetColumns(), definition_.defSortCol);
    EnableByReportKind();
    for (const ReportFilterDef& row : filterRows_) {
        const auto column = std::find_if(cols.begin(), cols.end(), [&](const FieldReportsDefinition& c) {
            return c.fieldCode == row.filterID;
        });
        filters_->addItem(AnsiToQt(
            FilterRowText(column == cols.end() ? "" : ShownCaption(*column), row.operand, row.target)));
    }
    FillColumnList();
    FillSortCombo();
    const bool networkReport = definition_.ID == 39;
    defineFilter_->setEnabled(networkReport);
    deleteFilter_->setEnabled(networkReport);
    if (networkReport && doc_.run.filters.networkContent.defined) {
        std::string text;
        DescribeNetworkFilter(doc_.run.filters.networkContent, text);
        filters_->addItem(AnsiToQt(text));
    }
    if (definition_.flag_col29 || definition_.text_col16 == "WORDS") {
        insert_->setEnabled(false);
        delete_->setEnabled(false);
        defineAction_->setEnabled(false);
    }
    if (!doc_.Ui().CommandHandler(ViewCommand::GlobalActions)) defineAction_->setEnabled(false);

    connect(insert_, &QPushButton::clicked, this, &ClocalConfigChild1::OnInsertColumn);
    connect(delete_, &QPushButton::clicked, this, &ClocalConfigChild1::OnDeleteColumn);
    connect(defineAction_, &QPushButton::clicked, this, &ClocalConfigChild1::OnDefineAction);
    connect(defineFilter_, &QPushButton::clicked, this, &ClocalConfigChild1::OnDefineFilter);
    connect(deleteFilter_, &QPushButton::clicked, this, &ClocalConfigChild1::OnDeleteFilter);
    connect(maxRows_, &QLineEdit::editingFinished, this, &ClocalConfigChild1::OnKillFocusMaxRows);
    connect(excludeSpider_, &QComboBox::currentIndexChanged, this,
            &ClocalConfigChild1::OnSpiderChoiceChanged);
    connect(excludeHumans_, &QComboBox::currentIndexChanged, this,
            &ClocalConfigChild1::OnSpiderChoiceChanged);
    connect(sort_, &QComboBox::currentIndexChanged, this, &ClocalConfigChild1::OnSortColumnChanged);
    connect(subGroup_, &QComboBox::currentIndexChanged, this, &ClocalConfigChild1::OnSubGroupChanged);
    connect(columns_, &QListWidget::currentRowChanged, this, &ClocalConfigChild1::OnColumnListSelChange);
}

void ClocalConfigChild1::EnableByReportKind() {
    if (definition_.columns.empty()) return;
    const int f = definition_.columns.front().fieldCode;
    const std::int32_t id = definition_.ID;
    if (OneOf(f, {80, 77, 89, 115, 82, 86, 6}) || OneOf(id, {12, 13, 38}) || definition_.flag_col29) {
        for (QWidget* w : std::initializer_list<QWidget*>{subGroup_, maxRows_, defineFilter_, deleteFilter_})
            w->setEnabled(false);
        if (f == 80 || f == 77 || id == 38)
            for (QWidget* w :
                 std::initializer_list<QWidget*>{excludeSpider_, excludeHumans_, exclTitle_, inclTitle_})
                w->setEnabled(false);
        if (OneOf(f, {8, 2, 4})) maxRows_->setEnabled(true);
    }
    if (f == 105 || id == 36) maxRows_->setEnabled(true);
    if (SubGroup()) maxRows_->setEnabled(false);
    if (OneOf(f, {89, 115, 82})) subGroup_->setEnabled(false);
}

void ClocalConfigChild1::FillColumnList() {
    filling_ = true;
    columns_->clear();
    for (const std::string& row : ColumnListRows(manager_->GetColumns()))
        columns_->addItem(AnsiToQt(row));
    if (columns_->count() > 0) columns_->setCurrentRow(columns_->count() - 1);
    filling_ = false;
}

void ClocalConfigChild1::FillSortCombo() {
    filling_ = true;
    sort_->clear();
    const SortChoices choices = MakeSortChoices(manager_->GetColumns(), sortKind_);
    for (std::size_t i = 0; i < choices.captions.size(); ++i)
        sort_->addItem(AnsiToQt(choices.captions[i]), choices.columns[i]);
    sort_->setCurrentIndex(choices.selected);
    manager_->sortKind = sortKind_;
    filling_ = false;
}

void ClocalConfigChild1::OnInsertColumn() {
    const int row = columns_->currentRow();
    if (row < 0) {
        ShowMessage("Please, select in the list after which field you wish to insert your column!");
        return;
    }
    const ColumnList candidates = manager_->ComputeUnusedColumns();
    ColumnPickerDlg picker(candidates, this);
    if (runPicker)
        runPicker(picker);
    else
        picker.exec();
    if (picker.result() != QDialog::Accepted || !picker.Chosen()) return;
    const std::string& cookie = doc_.Settings().identityCookieName;
    const InsertContext context{SubGroup(), cookie.empty() || cookie == "NULL", &doc_.run.goals};
    if (!InsertChosenColumn(manager_->GetColumns(), row, *picker.Chosen(), context)) return;
    FillColumnList();
    FillSortCombo();
}

void ClocalConfigChild1::OnDeleteColumn() {
    if (!DeleteListedColumn(manager_->GetColumns(), columns_->currentRow(), SubGroup())) return;
    FillColumnList();
    FillSortCombo();
}

void ClocalConfigChild1::OnDefineAction() {
    const ViewCommandHandler handler = doc_.Ui().CommandHandler(ViewCommand::GlobalActions);
    if (!handler) return;
    handler(definition_.ID);
    // The goals may have changed: the list shows what the manager now holds.
    if (!manager_->ResetColumns(doc_)) return;
    FillColumnList();
    FillSortCombo();
}

void ClocalConfigChild1::OnDefineFilter() {
    CLocalFilterPPCDlg dialog(doc_.run.filters.networkContent, this);
    if (runFilter)
        runFilter(dialog);
    else
        dialog.exec();
    if (!dialog.saved) return;
    filter_.token = dialog.substring;
    filter_.page_ref = dialog.pageField ? 0 : 1;
    filter_.excl_incl = dialog.exclude ? 1 : 0;
    filter_.keep_default = dialog.keepDefault;
    filter_.defined = true;
    filters_->clear();
    std::string text;
    DescribeNetworkFilter(filter_, text);
    filters_->addItem(AnsiToQt(text));
    filterChanged_ = true;
}

void ClocalConfigChild1::OnDeleteFilter() {
    filters_->clear();
    filter_.defined = false;
    filterChanged_ = true;
}

void ClocalConfigChild1::OnKillFocusMaxRows() {
    if (IsRowLimitText(QtToAnsi(maxRows_->text()))) return;
    maxRows_->setText(QStringLiteral("All"));
    ShowMessage("Max Number of rows displayed should be set to 'All' or a positive number");
}

void ClocalConfigChild1::OnSpiderChoiceChanged() {
    if (!definition_.RefererSection || definition_.ID == 39 || TheReportConfigFlags().sharedSpiderExplained)
        return;
    ShowMessage(
        "This field is shared by all the reports in the referer section (sub-sections 'Referers vs Entry "
        "Pages','External Referers' and 'Search Engines'). If you save your modifications this filter will "
        "be "
        "changed for those sections too.");
    TheReportConfigFlags().sharedSpiderExplained = true;
}

void ClocalConfigChild1::OnSortColumnChanged(int entry) {
    if (filling_ || entry < 0) return;
    const int index = sort_->itemData(entry).toInt();
    const ColumnList& columns = manager_->GetColumns();
    if (index < 0 || index >= static_cast<int>(columns.size())) return;
    sortKind_ = std::next(columns.begin(), index)->fieldCode;
    manager_->sortKind = sortKind_;
}

void ClocalConfigChild1::OnSubGroupChanged(int entry) {
    if (definition_.ID != 30 || entry < 0) return;
    // The switch stays in the page until Save: Cancel leaves the document's definition alone.
    definition_ = CurrentDefinition(doc_);
    if (definition_.columns.size() < 2) return;
    definition_.columns[1] = entry == 0 ? FieldReportsDefinition(kSubGroupPageKind, kTargetedPage)
                                        : FieldReportsDefinition(kSubGroupReferrerKind, kExternalReferrerUrl);
    const ReportDefinitionMap switched{{definition_.ID, definition_}};
    manager_ = ColumnManager::Make(switched, definition_.ID, doc_.run.goals.goals);
    FillColumnList();
    FillSortCombo();
    subGroupChanged_ = true;
}

void ClocalConfigChild1::OnColumnListSelChange(int row) {
    if (filling_ || row != 0 || !SubGroup() || columns_->count() < 2) return;
    ShowMessage("You can just add a new column after the second one for this kind of report!");
    columns_->setCurrentRow(1);
}

void ClocalConfigChild1::Collect(ReportConfigEdits& edits) {
    GlobalReportsDefinition d = definition_;
    const std::int32_t rows = ParseRowLimit(QtToAnsi(maxRows_->text()));
    edits.maxRowsChanged = rows != d.max_number_displayed;
    d.max_number_displayed = rows;
    d.excludeSpider = excludeSpider_->currentIndex() == 0;
    d.excludeHumans = excludeHumans_->currentIndex() == 0;
    d.excl_spid_screen =
        StoredText(exclTitle_->text(), d.excl_spid_screen, GlobalReportsDefinition::kMaxText);
    d.incl_spid_screen =
        StoredText(inclTitle_->text(), d.incl_spid_screen, GlobalReportsDefinition::kMaxText);
    if (sort_->currentIndex() >= 0) d.defSortCol = sort_->currentIndex() + 1;
    edits.definition = d;
    edits.columns = manager_->GetColumns();
    edits.subGroupChanged = subGroupChanged_;
    edits.filterChanged = filterChanged_;
    edits.filter = filter_;
}

// ---- page 2 ------------------------------------------------------------------------------------

CLocalConfigChild2::CLocalConfigChild2(CDaoViewDoc& doc, QWidget* parent)
    : QWidget(parent), definition_(CurrentDefinition(doc)) {
    const auto& titles = doc.Config().pageTitles;
    const auto title = titles.find(definition_.HTMLFile);
    outputFile_ = new QLineEdit(AnsiToQt(definition_.HTMLFile), this);
    outputFile_->setMaxLength(1000);
    fileTitle_ = new QLineEdit(title == titles.end() ? QString() : AnsiToQt(title->second), this);
    fileTitle_->setMaxLength(800);
    title1_ = new QLineEdit(AnsiToQt(definition_.subtitle1_html), this);
    title1_->setMaxLength(600);
    title2_ = new QLineEdit(ShownText(definition_.subtitle2_html), this);
    title2_->setMaxLength(600);
    top_ = new QLineEdit(AnsiToQt(RowLimitText(definition_.top_display)), this);
    subTop_ = new QLineEdit(this);
    if (HasSubGroup(definition_))
        subTop_->setText(AnsiToQt(RowLimitText(definition_.subTop_display)));
    else
        subTop_->setEnabled(false);
    colNumber_ = YesNo(this, definition_.useColNumber);

    auto* records = [this](QLineEdit* edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Display a maximum of"), this));
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("Records"), this));
        row->addStretch();
        return row;
    }(top_);
    auto* titlesForm = new QFormLayout;
    titlesForm->addRow(QStringLiteral("Report Title1:"), title1_);
    titlesForm->addRow(QStringLiteral("Report Title2:"), title2_);
    auto* within = new QGroupBox(QStringLiteral("Within Subgroup (second column)"), this);
    auto* withinRow = new QHBoxLayout(within);
    withinRow->addWidget(new QLabel(QStringLiteral("Display a maximum of"), within));
    withinRow->addWidget(subTop_);
    withinRow->addWidget(new QLabel(QStringLiteral("Records"), within));
    withinRow->addStretch();
    auto* numbers = new QFormLayout;
    numbers->addRow(QStringLiteral("Put column number?"), colNumber_);
    auto* exportForm = new QFormLayout;
    exportForm->addRow(QStringLiteral("Output File:"), outputFile_);
    exportForm->addRow(QStringLiteral("File Title:"), fileTitle_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titlesForm);
    layout->addLayout(records);
    layout->addWidget(within);
    layout->addLayout(numbers);
    layout->addWidget(new QLabel(QStringLiteral("Parameters regarding an export to an HTML file"), this));
    layout->addLayout(exportForm);
    layout->addStretch();
}

bool CLocalConfigChild2::Collect(ReportConfigEdits& edits) {
    for (QLineEdit* e : {outputFile_, title1_, title2_, fileTitle_})
        if (!IsWesternText(e->text().toStdU16String(), static_cast<std::size_t>(e->maxLength())))
            return false;
    GlobalReportsDefinition& d = edits.definition;
    d.HTMLFile = QtToAnsi(outputFile_->text());
    d.subtitle1_html = QtToAnsi(title1_->text());
    d.subtitle2_html = StoredText(title2_->text(), definition_.subtitle2_html);
    d.top_display = ParseRowLimit(QtToAnsi(top_->text()));
    d.subTop_display = definition_.subTop_display;
    if (subTop_->isEnabled() && !subTop_->text().isEmpty())
        ParseSubGroupLimit(QtToAnsi(subTop_->text()), d.subTop_display);
    d.useColNumber = colNumber_->currentIndex() == 0;
    edits.pageTitle = QtToAnsi(fileTitle_->text());
    return true;
}

// ---- the dialog --------------------------------------------------------------------------------

CLocalConfigDlg::CLocalConfigDlg(CDaoViewDoc& doc, std::vector<ReportFilterDef> filterRows, QWidget* parent)
    : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Defining Configuration"));
    tabs_ = new QTabWidget(this);
    page1_ = new ClocalConfigChild1(doc, std::move(filterRows), tabs_);
    page2_ = new CLocalConfigChild2(doc, tabs_);
    tabs_->addTab(page1_, QStringLiteral("Screen Configuration"));
    tabs_->addTab(page2_, QStringLiteral("HTML Configuration"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLocalConfigDlg::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("F1 Help"), this));
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(bottom);
}

void CLocalConfigDlg::OnSave() {
    ReportConfigEdits edits;
    page1_->Collect(edits);
    if (!page2_->Collect(edits)) return;
    if (SaveReportConfiguration(doc_, std::move(edits)) == ReportConfigSave::Saved) accept();
}

bool OnCurrentReportConfig(CDaoViewDoc& doc, QWidget* parent,
                           const std::function<void(CLocalConfigDlg&)>& run) {
    if (!CanConfigureCurrentReport(doc)) return false;
    CLocalConfigDlg dialog(doc, CurrentReportFilters(doc), parent);
    if (run)
        run(dialog);
    else
        dialog.exec();
    return true;
}

void InstallReportConfigCommand(QuarnStartup& startup) {
    CDaoViewDoc* doc = startup.document();
    if (!doc) return;
    startup.OfferCommand(ViewCommand::CurrentReportConfig, [doc, &startup](std::int32_t) {
        OnCurrentReportConfig(*doc, startup.mainWindow());
    });
}

} // namespace quarn
