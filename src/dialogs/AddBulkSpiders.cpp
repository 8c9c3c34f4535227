#include "dialogs/AddBulkSpiders.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"
#include "platform/Messages.h"
#include "ui/gxListCtrl.h"

namespace quarn {

bool SaveSpiderChanges(CDaoViewDoc& doc, const std::list<SpiderDefinition>& added,
                       const std::list<SpiderDefinition>& removed) {
    std::string message;
    if (SettingsFileWritable(doc.ConfPath(), message) && doc.SaveSpiderNames(added, removed)) return true;
    ShowMessage(message.empty() ? "The spiders could not be saved in " + doc.ConfPath().string() + "."
                                : message);
    return false;
}

AddBulkSpiders::AddBulkSpiders(const std::vector<ProposedSpiderRange>& rows, CDaoViewDoc& doc,
                               QWidget* parent)
    : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Adding several spiders"));
    list_ = new gxListCtrl(QStringLiteral("Some Text"), this);
    list_->SetColumns({QStringLiteral("Spider name"), QStringLiteral("first ip"), QStringLiteral("last ip")});
    list_->SetAllColumnsEditable(true);
    list_->setShowGrid(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const ProposedSpiderRange& r : rows)
        list_->AddItemWithTwoSubItems(list_->Model().rowCount(), AnsiToQt("robot_" + r.naming),
                                      AnsiToQt(r.first), AnsiToQt(r.last));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        WrappedNote(QStringLiteral("Change the spider's names or the ip ranges if necessary. For a more "
                                   "accurate name, you can reverse the DNS or get the organisation with "
                                   "online tools on the Web."),
                    this));
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddBulkSpiders::OnAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddBulkSpiders::reject);
    resize(620, 360);
}

void AddBulkSpiders::OnAdd() {
    std::vector<BulkSpiderRow> rows;
    for (int r = 0; r < list_->Model().rowCount(); ++r)
        rows.push_back({QtToAnsi(list_->ItemText(r, 0), 1023), QtToAnsi(list_->ItemText(r, 1), 1023),
                        QtToAnsi(list_->ItemText(r, 2), 1023)});
    std::list<SpiderDefinition> added, removed;
    std::string message;
    if (!MergeBulkSpiders(rows, doc_.Config().spiders.userSpiders, added, removed, message)) {
        ShowMessage(message);
        return;
    }
    if (!SaveSpiderChanges(doc_, added, removed)) return;
    ShowMessage(kBulkSpidersDoneMessage, MsgIcon::Information);
    accept();
}

void AddBulkSpiders::reject() {
    cancelled_ = true;
    CResizingDialog::reject();
}

} // namespace quarn
