#include "dialogs/CGlobalConfigChild3.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"
#include "platform/Messages.h"

namespace quarn {

CGlobalConfigChild3::CGlobalConfigChild3(CDaoViewDoc& doc, bool dialogForm, QWidget* parent)
    : CResizingDialog(parent), definitions_(doc.Config().spiders.userSpiders), dialogForm_(dialogForm) {
    if (!dialogForm) setWindowFlags(Qt::Widget);
    setWindowTitle(dialogForm ? QStringLiteral("Adding a spider") : QString());
    list_ = MakeReportList(
        this, {QStringLiteral("Spider Name"), QStringLiteral("Search String"), QStringLiteral("IP range")},
        {220, 150, 158}, true);
    name_ = new QLineEdit(this);
    pattern_ = new QLineEdit(this);
    first_ = new QLineEdit(this);
    last_ = new QLineEdit(this);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setVisible(!dialogForm);

    auto* group = new QGroupBox(QStringLiteral("Add a Spider definition"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Spider's Name:"), group), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Search Pattern To Use in the Browser Field:"), group), 1, 0);
    grid->addWidget(pattern_, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("...or IP range:"), group), 2, 0);
    grid->addWidget(first_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("to"), group), 2, 2);
    grid->addWidget(last_, 2, 3);
    grid->addWidget(add, 3, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    if (!dialogForm) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(delete_);
        layout->addLayout(row);
    }
    layout->addWidget(group);
    if (dialogForm) {
        layout->addWidget(WrappedNote(
            QStringLiteral(
                "Note:  Adding too many extra spiders can also slow down the parsing of your log file(s)"),
            this));
        layout->addWidget(WrappedNote(
            QStringLiteral(
                "(Please choose a token of less than 15 characters in the above field. Delete completelly "
                "the "
                "string if the above browser string exists also for a legitimate user agent or if you prefer "
                "to use the IP)"),
            this));
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
    connect(add, &QPushButton::clicked, this, &CGlobalConfigChild3::OnAddSpider);
    connect(delete_, &QPushButton::clicked, this, &CGlobalConfigChild3::OnDeleteSpiders);
    ShowDefinitions();
}

void CGlobalConfigChild3::SetProposedSearchPattern(const std::string& text) {
    proposedPattern_ = text;
    patternProposed_ = true;
    ShowProposals();
}
void CGlobalConfigChild3::SetProposedAddress(const std::string& text) {
    proposedAddress_ = text;
    ShowProposals();
}
void CGlobalConfigChild3::SetProposedFirstAddress(const std::string& text) {
    proposedFirst_ = text;
    ShowProposals();
}
void CGlobalConfigChild3::SetProposedLastAddress(const std::string& text) {
    proposedLast_ = text;
    ShowProposals();
}

void CGlobalConfigChild3::ShowProposals() {
    if (dialogForm_) {
        const bool range = !proposedFirst_.empty();
        first_->setText(AnsiToQt(range ? proposedFirst_ : proposedAddress_));
        last_->setText(AnsiToQt(range ? proposedLast_ : proposedAddress_));
    }
    if (patternProposed_) pattern_->setText(AnsiToQt(proposedPattern_));
}

void CGlobalConfigChild3::ShowDefinitions() {
    list_->setRowCount(0);
    for (const SpiderDefinition& d : definitions_)
        AppendListRow(list_, {AnsiToQt(d.name), AnsiToQt(d.pattern), AnsiToQt(d.rangeText)});
}

std::list<SpiderDefinition> CGlobalConfigChild3::GetNewSpiders() const {
    std::list<SpiderDefinition> out;
    for (const SpiderDefinition& d : definitions_)
        if (d.added) out.push_back(d);
    return out;
}

void CGlobalConfigChild3::OnAddSpider() {
    const std::string name = QtToAnsi(name_->text(), 300);
    const std::string pattern = QtToAnsi(pattern_->text(), 300);
    const std::string first = QtToAnsi(first_->text(), 300);
    const std::string last = QtToAnsi(last_->text(), 300);
    if (name.empty()) return ShowMessage(kSpiderNameMessage);
    if (pattern.empty() && first.empty())
        return ShowMessage(
            "You must define either a search string in the browser field or an ip range for this spider");
    SpiderDefinition def;
    if (!pattern.empty()) {
        if (!dialogForm_ && !first.empty()) {
            ShowMessage("Only one methid of detection is allowed for each spider. You can't define a search "
                        "string and "
                        "an ip range both at a time.");
            first_->clear();
            last_->clear();
            return;
        }
        if (patternProposed_ && pattern.size() > 15)
            return ShowMessage("The token that you chose is too long!");
        def = SpiderDefinition{name, pattern, "", 1, "", ""};
    } else {
        std::string message;
        if (!BuildSpiderDefinition(name, first, last, def, message)) return ShowMessage(message);
    }
    definitions_.push_back(def);
    AppendListRow(list_, {AnsiToQt(def.name), AnsiToQt(def.pattern), AnsiToQt(def.rangeText)});
    name_->clear();
    pattern_->clear();
    if (pattern.empty()) {
        first_->clear();
        last_->clear();
    }
    modified_ = true;
    if (dialogForm_) {
        first_->clear();
        last_->clear();
        accept();
    }
}

void CGlobalConfigChild3::OnDeleteSpiders() {
    const std::vector<int> selected = SelectedListRows(list_);
    if (selected.empty()) return;
    int position = 0;
    for (auto it = definitions_.begin(); it != definitions_.end(); ++position) {
        if (std::find(selected.begin(), selected.end(), position) == selected.end()) {
            ++it;
            continue;
        }
        if (!it->added) removed_.push_back(*it);
        it = definitions_.erase(it);
    }
    ShowDefinitions();
}

} // namespace quarn
