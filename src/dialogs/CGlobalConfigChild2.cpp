#include "dialogs/CGlobalConfigChild2.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"
#include "platform/Messages.h"

namespace quarn {

namespace {
QStringList Languages() {
    return {QStringLiteral("All"),        QStringLiteral("English"), QStringLiteral("French"),
            QStringLiteral("Spanish"),    QStringLiteral("German"),  QStringLiteral("Italian"),
            QStringLiteral("Portuguese"), QStringLiteral("Arabic"),  QStringLiteral("Others")};
}
} // namespace

CGlobalConfigChild2::CGlobalConfigChild2(CDaoViewDoc& doc, QWidget* parent)
    : QWidget(parent), doc_(doc), rows_(EngineRows(doc.GetSearchEngines())),
      builtin_(doc.GetBuiltinEngineCount()) {
    list_ = MakeReportList(this,
                           {QStringLiteral("Status"), QStringLiteral("Search Engine"),
                            QStringLiteral("Search Pattern"), QStringLiteral("Before Keywords"),
                            QStringLiteral("Language")},
                           {60, 180, 180, 100, 70});
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    filter_ = FixedCombo(this, Languages());
    name_ = new QLineEdit(this);
    pattern_ = new QLineEdit(this);
    keywords_ = new QLineEdit(this);
    language_ = FixedCombo(this, Languages());
    language_->setCurrentIndex(-1);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    deactivate_ = new QAction(QStringLiteral("Deactivate"), this);
    reactivate_ = new QAction(QStringLiteral("Reactivate"), this);
    ShowRows();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Engines to Keep According to  Language:"), this));
    top->addWidget(filter_);
    top->addStretch();
    top->addWidget(remove);
    auto* group = new QGroupBox(QStringLiteral("Add a Search Engine"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Search Engine's Name:"), name_);
    form->addRow(QStringLiteral("Search Pattern To Use:"), pattern_);
    form->addRow(QStringLiteral("KeyWords Preceeded By:"), keywords_);
    form->addRow(QStringLiteral("Language:"), language_);
    form->addRow(add);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(top);
    layout->addWidget(group);

    connect(filter_, qOverload<int>(&QComboBox::activated), this, &CGlobalConfigChild2::OnLanguageFilter);
    connect(add, &QPushButton::clicked, this, &CGlobalConfigChild2::OnAddEngine);
    connect(remove, &QPushButton::clicked, this, &CGlobalConfigChild2::OnDeleteEngine);
    connect(deactivate_, &QAction::triggered, this, &CGlobalConfigChild2::ToggleSelected);
    connect(reactivate_, &QAction::triggered, this, &CGlobalConfigChild2::ToggleSelected);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!PrepareMenu()) return;
        QMenu menu(this);
        menu.addActions({deactivate_, reactivate_});
        menu.exec(list_->viewport()->mapToGlobal(at));
    });
}

bool CGlobalConfigChild2::EnginesChanged() const {
    return quarn::EnginesChanged(rows_, doc_.GetSearchEngines());
}

void CGlobalConfigChild2::AppendRow(const SearchEngineEntry& row) {
    AppendListRow(list_, {QString::fromLatin1(EngineStatusText(row.enabled)), AnsiToQt(row.name),
                          AnsiToQt(row.pattern), AnsiToQt(EngineKeywordText(row)),
                          AnsiToQt(EngineLanguageText(row))});
    list_->item(list_->rowCount() - 1, 4)->setTextAlignment(Qt::AlignCenter);
}

void CGlobalConfigChild2::ShowRows() {
    list_->setRowCount(0);
    for (const SearchEngineEntry& row : rows_)
        if (row.listed) AppendRow(row);
}

int CGlobalConfigChild2::RowAtListPosition(int position) const {
    int shown = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].listed && ++shown == position) return static_cast<int>(i);
    return -1;
}

void CGlobalConfigChild2::OnLanguageFilter(int index) {
    const std::string language = QtToAnsi(filter_->itemText(index));
    for (SearchEngineEntry& row : rows_)
        row.listed = language == "All" || row.language == language || row.language == "All";
    ShowRows();
}

bool CGlobalConfigChild2::PrepareMenu() {
    const std::vector<int> selected = SelectedListRows(list_);
    if (selected.empty()) return false;
    const int row = RowAtListPosition(selected.front());
    if (row < 0) return false;
    deactivate_->setEnabled(rows_[static_cast<size_t>(row)].enabled);
    reactivate_->setEnabled(!rows_[static_cast<size_t>(row)].enabled);
    return true;
}

void CGlobalConfigChild2::ToggleSelected() {
    const std::vector<int> selected = SelectedListRows(list_);
    if (selected.empty()) return;
    const int row = RowAtListPosition(selected.front());
    if (row < 0) return;
    SearchEngineEntry& e = rows_[static_cast<size_t>(row)];
    e.enabled = !e.enabled;
    list_->item(selected.front(), 0)->setText(QString::fromLatin1(EngineStatusText(e.enabled)));
}

void CGlobalConfigChild2::OnAddEngine() {
    const std::string pattern = QtToAnsi(pattern_->text(), 300);
    const std::string keywords = QtToAnsi(keywords_->text(), 300);
    const std::string name = QtToAnsi(name_->text(), 300);
    if (pattern.size() < 2) return ShowMessage("Please Enter the search pattern");
    if (keywords.empty())
        return ShowMessage("Please Enter the particle that preceeds the keywords (like q=,query=...");
    if (name.size() < 2) return ShowMessage("Please Enter the name of the engine to add");
    if (language_->currentIndex() < 0)
        return ShowMessage("Please Select the language of your search engine in the combo box");
    bool googleAnswered = false;
    if (IsCountryGoogle(name) && !rows_.empty() && rows_.front().enabled) {
        if (Messages().Show(
                "Google is already defined for every countries. If you add google for a specific country "
                "any other search with google.* will be disabled. Do you wish to disable google.* ?",
                "", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
            return;
        rows_.front().enabled = false;
        // The first engine's own cell, when the filter shows it (always list row 0 then).
        if (rows_.front().listed) list_->item(0, 0)->setText(QString::fromLatin1(EngineStatusText(false)));
        googleAnswered = true;
    }
    const int similar = SimilarEngine(rows_, name, googleAnswered);
    if (similar >= 0 &&
        Messages().Show("An engine with the name:" + rows_[static_cast<size_t>(similar)].name +
                            " seems to already exist in the list. Do you wish to add this one anyway?",
                        "", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    SearchEngineEntry row;
    row.enabled = true;
    row.listed = true;
    row.name = name;
    row.pattern = pattern;
    row.language = QtToAnsi(language_->currentText());
    std::tie(row.param1, row.param2) = SplitKeywordText(keywords);
    rows_.push_back(row);
    AppendRow(row);
    pattern_->clear();
    name_->clear();
    keywords_->clear();
    language_->setCurrentIndex(-1);
}

void CGlobalConfigChild2::OnDeleteEngine() {
    const std::vector<int> selected = SelectedListRows(list_);
    if (selected.empty()) return;
    const int row = RowAtListPosition(selected.front());
    if (row < 0) return;
    if (row < builtin_) {
        ShowMessage("You can only delete the search engines that you added yourself! Please use your mouse "
                    "rigth buton "
                    "and try the option 'disable' with the other ones.");
        return;
    }
    rows_.erase(rows_.begin() + row);
    ShowRows();
}

} // namespace quarn
