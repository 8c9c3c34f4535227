#include "dialogs/CInternalSEngine.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "goals/GlobalFilterEditor.h"
#include "platform/Messages.h"

namespace quarn {

CInternalSEngine::CInternalSEngine(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Internal Search Engine"));
    location_ = new QLineEdit(this);
    cond_ = new QLineEdit(this);
    sep_ = new QLineEdit(this);
    cond2_ = new QLineEdit(this);
    // Each field holds what its [InternSEngine] column does: the database would not refuse more.
    location_->setMaxLength(250);
    cond_->setMaxLength(20);
    cond2_->setMaxLength(20);
    sep_->setMaxLength(3);
    link_ = new QComboBox(this);
    link_->addItems({QStringLiteral("OR"), QStringLiteral("AND")});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Location:"), this), 0, 0);
    grid->addWidget(location_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("The location is the path of the search engine's page on your site "
                                              "(like '/search/search.php')"),
                               this),
                    1, 1, 1, 3);
    grid->addWidget(
        new QLabel(QStringLiteral("String before keywords (like 'title=' , up to two variables are allowed)"), this), 2,
        0, 1, 4);
    grid->addWidget(cond_, 3, 0);
    grid->addWidget(link_, 3, 1);
    grid->addWidget(cond2_, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Separator between keywords:"), this), 4, 0);
    grid->addWidget(sep_, 4, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInternalSEngine::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(560, 220);
}

bool CInternalSEngine::Edit(InternalSearchEngine& values) {
    saved_ = false;
    values_ = values;
    location_->setText(AnsiToQt(values.location));
    cond_->setText(AnsiToQt(values.cond));
    cond2_->setText(AnsiToQt(values.cond2));
    sep_->setText(AnsiToQt(values.sep));
    link_->setCurrentIndex(values.link == 1 ? 1 : 0);
    if (runDialog)
        runDialog(*this);
    else
        exec();
    if (saved_) values = values_;
    return saved_;
}

void CInternalSEngine::OnSave() {
    InternalSearchEngine v;
    const std::pair<QLineEdit*, std::string*> fields[] = {
        {location_, &v.location}, {cond_, &v.cond}, {cond2_, &v.cond2}, {sep_, &v.sep}};
    for (const auto& [edit, text] : fields) {
        // Refused rather than stored as "?".
        if (!ToWesternText(edit->text().toStdU16String(), *text)) {
            ShowMessage(kWesternOnlyMessage, MsgIcon::Information);
            return;
        }
        text->resize(std::min<std::size_t>(text->size(), static_cast<std::size_t>(edit->maxLength())));
    }
    v.link = link_->currentIndex() == 1 ? 1 : 0;
    values_ = v;
    saved_ = true;
    accept();
}

void RunInternalSearchEngine(CDaoViewDoc& doc, QWidget* parent, const std::function<void(CInternalSEngine&)>& runDialog) {
    doc.LoadInternalSearchEngine();
    CInternalSEngine dialog(parent);
    dialog.runDialog = runDialog;
    doc.SaveInternalSearchEngine(false, dialog);
}

} // namespace quarn
