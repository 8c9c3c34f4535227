#include "dialogs/GlobalFiltersDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "store/SiteContext.h"

namespace quarn {

namespace {

void Fill(QComboBox* combo, const std::vector<std::string>& entries) {
    combo->clear();
    for (const std::string& e : entries) combo->addItem(AnsiToQt(e));
    combo->setCurrentIndex(-1);
}

void ShowAnsiMessage(const std::string& ansi) { ShowMessage(AnsiToUtf8(ansi), MsgIcon::Information); }

} // namespace

// ---- the editor --------------------------------------------------------------------------------

FilterEditorContext GlobalFilterStringRangeDlg::ContextOf(CDaoViewDoc& doc) {
    FilterEditorContext c;
    const std::set<std::string>& zones = doc.GetZoneNames();
    c.zoneNames.assign(zones.begin(), zones.end());
    c.cityDatabaseOpen = doc.run.geoIp.CityOpen();
    c.otherPpcSources = !doc.project.otherPpcSources.rows.empty();
    c.siteDomain = CurrentSite().siteDomain;
    return c;
}

GlobalFilterStringRangeDlg::GlobalFilterStringRangeDlg(FilterEditorContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
    setWindowTitle(QStringLiteral("Filter"));
    type_ = new QComboBox(this);
    for (int row = 0; row < kOfferedFilterTypeRows; ++row) {
        const std::string_view name = GlobalFilterTypes()[static_cast<std::size_t>(row)].name;
        type_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    type_->setCurrentIndex(-1);
    // Each button in its own group: the dialog keeps one of them checked itself.
    include_ = new QRadioButton(QStringLiteral("Include only"), this);
    exclude_ = new QRadioButton(QStringLiteral("Exclude"), this);
    include_->setAutoExclusive(false);
    exclude_->setAutoExclusive(false);
    include_->setChecked(true);
    connect(include_, &QRadioButton::clicked, this, [this] {
        include_->setChecked(true);
        exclude_->setChecked(false);
    });
    connect(exclude_, &QRadioButton::clicked, this, [this] {
        exclude_->setChecked(true);
        include_->setChecked(false);
    });

    edit1_ = new QLineEdit(this);
    edit2_ = new QLineEdit(this);
    for (QLineEdit* e : {edit1_, edit2_}) e->setMaxLength(static_cast<int>(kFilterTextMax));
    list1_ = new QComboBox(this);
    list2_ = new QComboBox(this);
    label1_ = new QLabel(this);
    label2_ = new QLabel(this);
    for (QLabel* l : {label1_, label2_}) l->setMinimumWidth(220);

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(label1_, 0, 0);
    grid->addWidget(edit1_, 0, 1);
    grid->addWidget(list1_, 0, 1);
    grid->addWidget(label2_, 1, 0);
    grid->addWidget(edit2_, 1, 1);
    grid->addWidget(list2_, 1, 1);
    grid->setColumnStretch(1, 1);

    auto* modes = new QHBoxLayout;
    modes->addWidget(include_);
    modes->addWidget(exclude_);
    modes->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &GlobalFilterStringRangeDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("F1 Help"), this));
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(type_);
    layout->addLayout(modes);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(bottom);
    resize(560, 300);

    ShowOnly(false, false, false, false);
    connect(type_, qOverload<int>(&QComboBox::activated), this, &GlobalFilterStringRangeDlg::OnTypeChanged);
    connect(list1_, qOverload<int>(&QComboBox::activated), this, &GlobalFilterStringRangeDlg::OnCountryChanged);
}

void GlobalFilterStringRangeDlg::ShowOnly(bool e1, bool e2, bool l1, bool l2) {
    edit1_->setVisible(e1);
    edit1_->setEnabled(e1);
    edit2_->setVisible(e2);
    edit2_->setEnabled(e2);
    list1_->setVisible(l1);
    list1_->setEnabled(l1);
    list2_->setVisible(l2);
    list2_->setEnabled(l2);
}

void GlobalFilterStringRangeDlg::OnTypeChanged(int row) {
    regionMode_ = false;
    if (row < 0) return;
    if (type_->currentIndex() != row) type_->setCurrentIndex(row);
    list1_->clear();
    list2_->clear();
    label1_->clear();
    label2_->clear();
    const FilterInputs in = FilterInputsOfRow(row, context_);
    label1_->setText(AnsiToQt(in.label1));
    label2_->setText(AnsiToQt(in.label2));
    Fill(list1_, in.list1);
    Fill(list2_, in.list2);
    switch (in.kind) {
    case FilterInputKind::kNone: ShowOnly(false, false, false, false); break;
    case FilterInputKind::kOneText: ShowOnly(true, false, false, false); break;
    case FilterInputKind::kTwoTexts: ShowOnly(true, true, false, false); break;
    case FilterInputKind::kOneList: ShowOnly(false, false, true, false); break;
    case FilterInputKind::kTwoLists:
        ShowOnly(false, false, true, true);
        list1_->setCurrentIndex(0);
        list2_->setCurrentIndex(0);
        break;
    case FilterInputKind::kCountry:
        ShowOnly(false, false, true, false);
        regionMode_ = true;
        break;
    }
}

void GlobalFilterStringRangeDlg::OnCountryChanged(int position) {
    if (!regionMode_) return;
    if (list1_->currentIndex() != position) list1_->setCurrentIndex(position);
    list2_->clear();
    list2_->setVisible(false);
    list2_->setEnabled(false);
    label2_->clear();
    if (!context_.cityDatabaseOpen || position < 0 || position >= static_cast<int>(context_.zoneNames.size())) return;
    const std::vector<std::string> regions = FilterRegionList(context_.zoneNames[static_cast<std::size_t>(position)]);
    if (regions.empty()) return;
    list2_->setVisible(true);
    list2_->setEnabled(true);
    label2_->setText(QStringLiteral("Choose the state/province:"));
    Fill(list2_, regions);
    list2_->setCurrentIndex(0);
}

void GlobalFilterStringRangeDlg::OnOK() {
    FilterEditorInput in;
    in.row = type_->currentIndex();
    in.exclude = exclude_->isChecked();
    in.text1 = edit1_->text().toStdU16String();
    in.text2 = edit2_->text().toStdU16String();
    in.choice1 = list1_->isHidden() ? -1 : list1_->currentIndex();
    in.choice2 = list2_->isHidden() ? -1 : list2_->currentIndex();
    FilterEditorResult r = BuildGlobalFilter(in, context_);
    if (r.noRow) return;
    for (const std::string& warning : r.warnings) ShowAnsiMessage(warning);
    if (!r.accepted) {
        if (r.clearFirstText) edit1_->clear();
        ShowAnsiMessage(r.message);
        return;
    }
    edit1_->clear();
    edit2_->clear();
    result_ = std::move(r);
    accepted_ = true;
    accept();
}

// ---- the list ----------------------------------------------------------------------------------

GlobalFiltersDlg::GlobalFiltersDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Global Filters"));
    list_ = new QTableWidget(0, 3, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("Incl/Excl"), QStringLiteral("Type"), QStringLiteral("Target")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 60);
    list_->setColumnWidth(1, 220);
    list_->setColumnWidth(2, 220);
    list_->horizontalHeader()->setStretchLastSection(true);

    andOr_ = new QComboBox(this);
    andOr_->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
    andOr_->setCurrentIndex(doc_.project.general.filterOr ? 1 : 0);
    scopeList_ = new QComboBox(this);
    scopeList_->addItems({QStringLiteral("Apply the filter(s) to any user session"),
                          QStringLiteral("Keep users who respect the condition(s) at their first session")});
    scope_ = doc_.project.general.filterScope == 1 ? 1 : 0;
    scopeList_->setCurrentIndex(scope_);
    // The link reaches the document at once, saved or not.
    connect(andOr_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int pos) { doc_.project.general.filterOr = pos == 1; });
    connect(scopeList_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int pos) { scope_ = pos == 1 ? 1 : 0; });

    auto* add = new QPushButton(QStringLiteral("Add Filter"), this);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save->setDefault(true);
    connect(add, &QPushButton::clicked, this, &GlobalFiltersDlg::OnAdd);
    connect(del, &QPushButton::clicked, this, &GlobalFiltersDlg::OnDelete);
    connect(save, &QPushButton::clicked, this, &GlobalFiltersDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &GlobalFiltersDlg::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(del);
    side->addStretch();
    side->addWidget(save);
    side->addWidget(cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto* options = new QGridLayout;
    options->addWidget(new QLabel(QStringLiteral("Link the include filters with:"), this), 0, 0);
    options->addWidget(andOr_, 0, 1);
    options->addWidget(new QLabel(QStringLiteral("Scope"), this), 1, 0);
    options->addWidget(scopeList_, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("F1 Help"), this), 1, 2, Qt::AlignRight);
    options->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(options);
    resize(720, 360);

    doc_.LoadGlobalFilters(filters_);
    for (const GlobalFilter& f : filters_) {
        const std::string_view type = GlobalFilterTypeName(f.type);
        AddRow(f.status ? "Exclude" : "Include", std::string(type), GlobalFilterListTarget(f));
    }
    shownCount_ = initialCount_ = static_cast<int>(filters_.size());
}

void GlobalFiltersDlg::Run() {
    if (runDialog)
        runDialog(*this);
    else
        exec();
}

void GlobalFiltersDlg::AddRow(const std::string& mode, const std::string& type, const std::string& target) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto* modeItem = new QTableWidgetItem(AnsiToQt(mode));
    modeItem->setTextAlignment(Qt::AlignCenter);
    list_->setItem(row, 0, modeItem);
    list_->setItem(row, 1, new QTableWidgetItem(AnsiToQt(type)));
    list_->setItem(row, 2, new QTableWidgetItem(AnsiToQt(target)));
}

void GlobalFiltersDlg::OnAdd() {
    changed_ = true;
    GlobalFilterStringRangeDlg editor(GlobalFilterStringRangeDlg::ContextOf(doc_), this);
    if (runEditor)
        runEditor(editor);
    else
        editor.exec();
    // The limit is tested once the editor has closed.
    if (shownCount_ > static_cast<int>(kMaxGlobalFilters) - 1) {
        ShowMessage("You cannot add more than 25 filters", MsgIcon::Information);
        return;
    }
    if (!editor.accepted()) return;
    const FilterEditorResult& r = editor.result();
    filters_.push_back(r.filter);
    ++shownCount_;
    AddRow(r.modeText, r.typeText, r.valueText);
    added_ = true;
}

void GlobalFiltersDlg::OnDelete() {
    changed_ = true;
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
    if (rows.empty()) {
        ShowMessage("You must select the filter(s) to delete from the list", MsgIcon::Information);
        return;
    }
    std::sort(rows.begin(), rows.end());
    // From the last to the first, so that the positions still to delete stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        list_->removeRow(*it);
        if (*it < static_cast<int>(filters_.size())) filters_.erase(filters_.begin() + *it);
        --shownCount_;
    }
}

void GlobalFiltersDlg::OnSave() {
    for (GlobalFilter& f : filters_) ComputeAddressFilterNumbers(f);
    // Saved before the dialog closes, so that a refused save leaves it open with the edits.
    if (!doc_.SaveGlobalFilter(filters_, "default", scope_, changed_)) return;
    if (added_)
        ShowMessage("A new filter has been defined. Please re-scan your log file(s) to apply the filter. Don't forget "
                    "to remove the filter from this screen when you no longer need it.",
                    MsgIcon::Information);
    accept();
}

void GlobalFiltersDlg::reject() {
    if (static_cast<int>(filters_.size()) < initialCount_)
        ShowMessage("It seems that you have removed one or several filter without saving your work. Your changes will "
                    "not be taken in account",
                    MsgIcon::Information);
    QDialog::reject();
}

} // namespace quarn
