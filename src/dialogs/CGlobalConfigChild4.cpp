#include "dialogs/CGlobalConfigChild4.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"
#include "platform/Messages.h"
#include "util/UrlFunctions.h"

namespace quarn {

CGlobalConfigChild4::CGlobalConfigChild4(CDaoViewDoc& doc, QWidget* parent) : QWidget(parent) {
    source_ = FixedCombo(this, {QStringLiteral("Yahoo & Bing"), QStringLiteral("Facebook")});
    source_->setCurrentIndex(-1);
    type_ = FixedCombo(
        this, {QStringLiteral("Search Engines (with keywords)"), QStringLiteral("Display/Content Network")});
    type_->setCurrentIndex(-1);
    tag_ = new QLineEdit(this);
    tag_->setMaxLength(600);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    // The rows have no state to switch, so the list has no context menu.
    list_ = MakeReportList(
        this, {QStringLiteral("Source"), QStringLiteral("Type"), QStringLiteral("substring/ppc identifier")},
        {120, 180, 290});

    OtherPpcSources loaded;
    doc.LoadOtherPPCSources(loaded);
    for (const OtherPpcSource& row : loaded.rows)
        AppendListRow(list_, {AnsiToQt(row.source), AnsiToQt(row.type), AnsiToQt(row.tag)});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Source of PPC:"), source_);
    form->addRow(QStringLiteral("Type of PPC:"), type_);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tag_);
    tagRow->addWidget(new QLabel(QStringLiteral("( like src=ppc_bing, ignore the '?' )"), this));
    tagRow->addWidget(add);
    form->addRow(QStringLiteral("Substring to match"), tagRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedNote(
        QStringLiteral(
            "If you pay other referrers that are not part of the Google Network, you can define a unique tag "
            "that helps Quarn to recognize paid clicks from organic searches and check for click fraud. In "
            "your MS Ad Cenrter setup, define your destination URL as"),
        this));
    layout->addWidget(WrappedNote(
        QStringLiteral("https://www.example.com/landing.html?source=yahoo_ppc_search_kw&&campaign=6 (or any "
                       "other variant "
                       "after the '?')"),
        this));
    layout->addWidget(WrappedNote(
        QStringLiteral("The server ignores the query after the '?' while your log file keeps it."), this));
    layout->addLayout(form);
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(remove);
    layout->addLayout(bottom);

    connect(source_, qOverload<int>(&QComboBox::activated), this, &CGlobalConfigChild4::OnSourceChange);
    connect(add, &QPushButton::clicked, this, &CGlobalConfigChild4::OnAddSource);
    connect(remove, &QPushButton::clicked, this, &CGlobalConfigChild4::OnDeleteSource);
}

void CGlobalConfigChild4::OnSourceChange(int index) {
    const bool facebook = source_->itemText(index) == QStringLiteral("Facebook");
    type_->setCurrentIndex(facebook ? 1 : 0);
    type_->setEnabled(!facebook);
}

void CGlobalConfigChild4::OnAddSource() {
    if (source_->currentIndex() < 0) return ShowMessage("You must select a ppc source");
    if (type_->currentIndex() < 0) return ShowMessage("You must select a ppc type");
    std::string tag = QtToAnsi(tag_->text(), 300);
    if (tag.size() < 2)
        return ShowMessage("You must define a valid tag that you use in the query (like source=ppc )");
    const std::string typed = tag;
    MakeLower(tag);
    if (tag != typed)
        ShowMessage("Upper case letters in your log file are already converted by the software. Your query "
                    "segment will "
                    "be converted with lower case letters",
                    MsgIcon::Information);
    AppendListRow(list_, {source_->currentText(), type_->currentText(), AnsiToQt(tag)});
    tag_->clear();
    source_->setCurrentIndex(-1);
    type_->setCurrentIndex(-1);
    type_->setEnabled(true);
}

void CGlobalConfigChild4::OnDeleteSource() {
    const std::vector<int> rows = SelectedListRows(list_);
    if (rows.empty()) return ShowMessage("You must select a row in the list");
    list_->removeRow(rows.front());
}

std::vector<OtherPpcSource> CGlobalConfigChild4::GetSourceRows() const {
    std::vector<OtherPpcSource> rows;
    for (int r = 0; r < list_->rowCount(); ++r)
        rows.push_back({QtToAnsi(list_->item(r, 0)->text()), QtToAnsi(list_->item(r, 1)->text()),
                        QtToAnsi(list_->item(r, 2)->text())});
    return rows;
}

} // namespace quarn
