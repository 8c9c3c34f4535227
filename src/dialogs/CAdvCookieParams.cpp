#include "dialogs/CAdvCookieParams.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "app/GlobalConfig.h"
#include "dialogs/DialogText.h"
#include "dialogs/GlobalConfigWidgets.h"

namespace quarn {

namespace {
const char* kVisitNote = "The visit number comes after the 5 th occurence of the delimitor";
}

CAdvCookieParams::CAdvCookieParams(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QString());
    utma_ = FixedCombo(this, {QStringLiteral("Yes"), QStringLiteral("No")});
    delimiter_ = new QLineEdit(this);
    occurrence_ = new QLineEdit(this);
    occurrence_->setMaxLength(300);
    segmentStart_ = new QLineEdit(this);
    segmentLength_ = new QLineEdit(this);
    visitNote_ = new QLabel(QString::fromLatin1(kVisitNote), this);

    auto* token = new QGroupBox(QStringLiteral("Token: like cookieName=aaa.uniqueId.xxx.yyyy.zzzz"), this);
    auto* tokenGrid = new QGridLayout(token);
    tokenGrid->addWidget(new QLabel(QStringLiteral("Google Analytics Cookie ( __utma )?"), token), 0, 0);
    tokenGrid->addWidget(utma_, 0, 1);
    tokenGrid->addWidget(new QLabel(QStringLiteral("Delimitor (character like '.')"), token), 1, 0);
    tokenGrid->addWidget(delimiter_, 1, 1);
    tokenGrid->addWidget(new QLabel(QStringLiteral("The unique Id comes after the"), token), 2, 0);
    tokenGrid->addWidget(occurrence_, 2, 1);
    tokenGrid->addWidget(new QLabel(QStringLiteral("occurence of the delimitor"), token), 2, 2);
    tokenGrid->addWidget(visitNote_, 3, 0, 1, 3);
    auto* segment = new QGroupBox(
        QStringLiteral("String segment: unique id like 987 in cookieName=111-987aau54100"), this);
    auto* segmentGrid = new QGridLayout(segment);
    segmentGrid->addWidget(new QLabel(QStringLiteral("Segment starts"), segment), 0, 0);
    segmentGrid->addWidget(segmentStart_, 0, 1);
    segmentGrid->addWidget(new QLabel(QStringLiteral("letters after the end of the cookie name"), segment), 0,
                           2);
    segmentGrid->addWidget(new QLabel(QStringLiteral("and has"), segment), 1, 0);
    segmentGrid->addWidget(segmentLength_, 1, 1);
    segmentGrid->addWidget(new QLabel(QStringLiteral("digits"), segment), 1, 2);
    segmentGrid->addWidget(
        new QLabel(
            QStringLiteral(" (in the above example for unique id 987, values are 6 and 3 respectivelly)"),
            segment),
        2, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        WrappedNote(QStringLiteral("If your cookies do not follow the pattern 'mycookie=xxxx'  with a value "
                                   "that has maximum of 35 characters you can use these options:"),
                    this));
    layout->addWidget(WrappedNote(
        QStringLiteral(
            "*tip: by default the algorithm will isolate any string like mycookie=xxx if the delimitors ; + "
            "or && are found at the end or the begining of mycookie=xxxx"),
        this));
    layout->addWidget(token);
    layout->addWidget(new QLabel(QStringLiteral("or...:"), this));
    layout->addWidget(segment);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAdvCookieParams::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const ProjectSettings& s = doc.project.general;
    utmaChosen_ = s.specCookMode == 3;
    utma_->setCurrentIndex(utmaChosen_ ? 0 : 1);
    if (s.specCookMode == 1 || s.specCookMode == 3) {
        delimiter_->setText(AnsiToQt(s.specCookField1));
        occurrence_->setText(QString::number(s.specCookField2));
    } else if (s.specCookMode == 2) {
        segmentStart_->setText(AnsiToQt(s.specCookField1));
        segmentLength_->setText(QString::number(s.specCookField2));
    }
    if (!utmaChosen_) visitNote_->clear();
    connect(utma_, qOverload<int>(&QComboBox::activated), this, &CAdvCookieParams::OnUtmaChange);
}

void CAdvCookieParams::OnUtmaChange(int index) {
    const bool yes = index == 0;
    delimiter_->setText(yes ? QStringLiteral(".") : QString());
    occurrence_->setText(yes ? QStringLiteral("1") : QString());
    utmaChosen_ = utmaChosenNow_ = yes;
    visitNote_->setText(yes ? QStringLiteral("visit number comes after the 5 th occurence of the delimitor")
                            : QString());
}

void CAdvCookieParams::OnOK() {
    closedWithOk_ = true;
    CookieParamsInput input;
    input.delimiter = QtToAnsi(delimiter_->text(), 300);
    input.occurrence = QtToAnsi(occurrence_->text(), 100);
    input.segmentStart = QtToAnsi(segmentStart_->text(), 300);
    input.segmentLength = QtToAnsi(segmentLength_->text(), 100);
    input.utma = utmaChosen_;
    ApplyCookieParams(input, doc_.project.general);
    accept();
}

} // namespace quarn
