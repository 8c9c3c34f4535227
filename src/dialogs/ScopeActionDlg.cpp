#include "dialogs/ScopeActionDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

#include "dialogs/DialogText.h"
#include "goals/GlobalFilterEditor.h"
#include "platform/Messages.h"
#include "store/Calendar.h"

namespace quarn {

namespace {

QString Amount(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return QString::fromLatin1(text);
}

QString DateText(std::int32_t seconds) {
    std::tm date{};
    SecondsToDate(seconds, date);
    return QStringLiteral("%1/%2/%3").arg(date.tm_year + 1900).arg(date.tm_mon + 1).arg(date.tm_mday);
}

void ShowRuleMessage(const std::string& message) {
    if (!message.empty()) ShowMessage(message, MsgIcon::Information);
}

} // namespace

ScopeActionDlg::ScopeActionDlg(const ScopeValues& values, const std::set<std::string>& referrers, QWidget* parent)
    : QDialog(parent), values_(values), costs_(values.referrerCosts) {
    setWindowTitle(QStringLiteral("Scope (Actions)"));
    firstDate_ = new QLineEdit(this);
    lastDate_ = new QLineEdit(this);
    matchCount_ = new QLineEdit(this);
    delay_ = new QLineEdit(this);
    for (QLineEdit* e : {firstDate_, lastDate_}) e->setMaxLength(10);
    for (QLineEdit* e : {matchCount_, delay_}) {
        e->setValidator(new QIntValidator(0, 99999, e));  // digits only
        e->setMaxLength(5);
    }
    costBasis_ = new QComboBox(this);
    costBasis_->addItems({QStringLiteral("none"), QStringLiteral("per click"), QStringLiteral("per visitor")});
    costType_ = new QComboBox(this);
    costType_->addItems({QStringLiteral("fix amount"), QStringLiteral("url segment like 'cost=..'"),
                         QStringLiteral("Fix amount per referrer"),
                         QStringLiteral("Variable (according to keywords/refer).")});
    costValue_ = new QLineEdit(this);
    revenueType_ = new QComboBox(this);
    revenueType_->addItems({QStringLiteral("fix amount"), QStringLiteral("url segment like 'price=..'")});
    revenueValue_ = new QLineEdit(this);
    for (QLineEdit* e : {costValue_, revenueValue_}) e->setMaxLength(255);

    referrerList_ = new QTableWidget(0, 2, this);
    referrerList_->setHorizontalHeaderLabels({QStringLiteral("referrer"), QStringLiteral("cost/click")});
    referrerList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    referrerList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    referrerList_->verticalHeader()->hide();
    referrerList_->setColumnWidth(0, 350);
    referrerList_->setColumnWidth(1, 70);
    referrerCombo_ = new QComboBox(this);
    // The combo box keeps its names sorted (the set already is).
    for (const std::string& r : referrers) referrerCombo_->addItem(AnsiToQt(r));
    referrerCombo_->setCurrentIndex(-1);
    referrerCost_ = new QLineEdit(QStringLiteral("0.00"), this);
    referrerCost_->setMaxLength(12);
    add_ = new QPushButton(QStringLiteral("Add"), this);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);

    // Layout.
    auto* scope = new QGridLayout;
    scope->addWidget(new QLabel(QStringLiteral("Keep users whose first visit is between:"), this), 0, 0);
    scope->addWidget(firstDate_, 0, 1);
    scope->addWidget(new QLabel(QStringLiteral("YYYY/MM/DD"), this), 0, 2);
    scope->addWidget(lastDate_, 0, 3);
    scope->addWidget(new QLabel(QStringLiteral("YYYY/MM/DD"), this), 0, 4);
    scope->addWidget(new QLabel(QStringLiteral("...and whose conversion occurs no more than"), this), 1, 0);
    scope->addWidget(delay_, 1, 1);
    scope->addWidget(new QLabel(QStringLiteral("days after their first visit"), this), 1, 2, 1, 3);
    scope->addWidget(new QLabel(QStringLiteral("Match a page or file"), this), 2, 0);
    scope->addWidget(matchCount_, 2, 1);
    scope->addWidget(new QLabel(QStringLiteral("times to achieve conversion"), this), 2, 2, 1, 3);

    auto* cost = new QGroupBox(QStringLiteral("Cost"), this);
    auto* costGrid = new QGridLayout(cost);
    costGrid->addWidget(new QLabel(QStringLiteral("Type 1:"), this), 0, 0);
    costGrid->addWidget(costBasis_, 0, 1);
    costGrid->addWidget(new QLabel(QStringLiteral("Type 2:"), this), 1, 0);
    costGrid->addWidget(costType_, 1, 1);
    costGrid->addWidget(new QLabel(QStringLiteral("Value:"), this), 2, 0);
    costGrid->addWidget(costValue_, 2, 1);
    costGrid->addWidget(new QLabel(QStringLiteral("($ or variable's name)"), this), 3, 1);
    auto* revenue = new QGroupBox(QStringLiteral("Revenue"), this);
    auto* revenueGrid = new QGridLayout(revenue);
    revenueGrid->addWidget(new QLabel(QStringLiteral("Type"), this), 0, 0);
    revenueGrid->addWidget(revenueType_, 0, 1);
    revenueGrid->addWidget(new QLabel(QStringLiteral("Value"), this), 1, 0);
    revenueGrid->addWidget(revenueValue_, 1, 1);
    revenueGrid->addWidget(new QLabel(QStringLiteral("($ or variable's name)"), this), 2, 1);
    revenueGrid->setRowStretch(3, 1);
    auto* perReferrer = new QGroupBox(QStringLiteral("Cost per referrer"), this);
    auto* referrerGrid = new QGridLayout(perReferrer);
    referrerGrid->addWidget(referrerList_, 0, 0, 1, 5);
    referrerGrid->addWidget(referrerCombo_, 1, 0);
    referrerGrid->addWidget(new QLabel(QStringLiteral("cost:"), this), 1, 1);
    referrerGrid->addWidget(referrerCost_, 1, 2);
    referrerGrid->addWidget(add_, 1, 3);
    referrerGrid->addWidget(delete_, 1, 4);
    referrerGrid->setColumnStretch(0, 1);
    auto* commerce = new QGroupBox(QStringLiteral("E-commerce"), this);
    auto* commerceGrid = new QGridLayout(commerce);
    commerceGrid->addWidget(cost, 0, 0);
    commerceGrid->addWidget(revenue, 0, 1);
    commerceGrid->addWidget(perReferrer, 1, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ScopeActionDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("F1 = Help"), this));
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scope);
    layout->addWidget(commerce, 1);
    layout->addLayout(bottom);
    resize(760, 560);

    // Initial state.
    for (const auto& [referrer, hundredths] : costs_) {
        referrerList_->insertRow(0);  // each at the top: the rows stand in reverse order
        referrerList_->setItem(0, 0, new QTableWidgetItem(AnsiToQt(referrer)));
        auto* costItem = new QTableWidgetItem(QString::fromLatin1(HundredthsText(hundredths).c_str()));
        costItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        referrerList_->setItem(0, 1, costItem);
    }
    if (costs_.empty())
        EnableReferrerControls(false);
    else
        costValue_->setEnabled(false);
    matchCount_->setText(QString::number(values_.matchCount));
    if (values_.delay > 0) delay_->setText(QString::number(values_.delay));
    if (values_.firstVisitStart > 0) {
        firstDate_->setText(DateText(values_.firstVisitStart));
        lastDate_->setText(DateText(values_.firstVisitEnd));
    }
    costBasis_->setCurrentIndex(std::clamp<int>(values_.costBasis, 0, 2));
    costType_->setCurrentIndex(std::clamp<int>(values_.costValueType, 0, 3));
    costType_->setEnabled(values_.costBasis != kCostNone);
    revenueType_->setCurrentIndex(std::clamp<int>(values_.revenueType, 0, 1));
    costValue_->setText(values_.costValueType == kCostUrlSegment ? AnsiToQt(values_.costVariable)
                                                                 : Amount(values_.costValue));
    revenueValue_->setText(values_.revenueType == 1 ? AnsiToQt(values_.revenueVariable) : Amount(values_.revenueValue));
    if (values_.costBasis == kCostNone) {
        revenueType_->setEnabled(false);
        costValue_->setEnabled(false);
        revenueValue_->setEnabled(false);
    }

    connect(costBasis_, qOverload<int>(&QComboBox::activated), this, &ScopeActionDlg::OnCostBasisChanged);
    connect(costType_, qOverload<int>(&QComboBox::activated), this, &ScopeActionDlg::OnValueTypeChanged);
    connect(costValue_, &QLineEdit::textEdited, this, &ScopeActionDlg::OnCostTextEdited);
    connect(revenueValue_, &QLineEdit::textEdited, this, &ScopeActionDlg::OnRevenueTextEdited);
    connect(add_, &QPushButton::clicked, this, &ScopeActionDlg::OnAdd);
    connect(delete_, &QPushButton::clicked, this, &ScopeActionDlg::OnDelete);
}

void ScopeActionDlg::EnableReferrerControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{referrerList_, referrerCost_, add_, delete_, referrerCombo_})
        w->setEnabled(on);
}

void ScopeActionDlg::OnCostBasisChanged(int basis) {
    if (costBasis_->currentIndex() != basis) costBasis_->setCurrentIndex(basis);
    if (basis == kCostNone) {
        for (QWidget* w : std::initializer_list<QWidget*>{costType_, revenueType_, costValue_, revenueValue_})
            w->setEnabled(false);
        EnableReferrerControls(false);
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{costType_, revenueType_, revenueValue_, costValue_})
        w->setEnabled(true);
    const int type = costType_->currentIndex();
    if (type != kCostPerReferrer) {
        EnableReferrerControls(false);
        costValue_->setEnabled(true);
    }
    if (type == kCostFixAmount) OnValueTypeChanged(kCostVariable);
}

void ScopeActionDlg::OnValueTypeChanged(int type) {
    if (costType_->currentIndex() != type) costType_->setCurrentIndex(type);
    costValue_->clear();
    if (type == kCostPerReferrer) {
        if (values_.targetReport == kExternalReferrersReport) {
            EnableReferrerControls(true);
            costValue_->setEnabled(false);
            return;
        }
        ShowMessage(kCostPerReferrerReportMessage, MsgIcon::Information);
        type = kCostVariable;
        costType_->setCurrentIndex(type);
    }
    EnableReferrerControls(false);
    costValue_->setEnabled(type != kCostVariable);
}

void ScopeActionDlg::OnCostTextEdited() {
    const int type = costType_->currentIndex();
    ShowRuleMessage(ScopeValueMessage(QtToAnsi(costValue_->text()), type, false, costs_.empty()));
    if (type == kCostVariable) {
        costValue_->clear();
        costValue_->setEnabled(false);
    } else if (type == kCostFixAmount && costValue_->text().isEmpty()) {
        costValue_->setText(Amount(values_.costValue));
    }
}

void ScopeActionDlg::OnRevenueTextEdited() {
    ShowRuleMessage(ScopeValueMessage(QtToAnsi(revenueValue_->text()), revenueType_->currentIndex(), false, false));
}

void ScopeActionDlg::OnAdd() {
    const int pos = referrerCombo_->currentIndex();
    if (pos < 0) return;
    const std::string referrer = QtToAnsi(referrerCombo_->itemText(pos));
    std::int32_t hundredths = 0;
    const std::string typed = QtToAnsi(referrerCost_->text());
    if (!MoneyToHundredths(typed, hundredths)) {
        ShowMessage("The cost should be an integer or a decimal only", MsgIcon::Information);
        return;
    }
    // A referrer already listed keeps its cost; the row shows the cost that stands.
    const std::int32_t cost = costs_.emplace(referrer, hundredths).first->second;
    const int row = referrerList_->rowCount();
    referrerList_->insertRow(row);
    referrerList_->setItem(row, 0, new QTableWidgetItem(AnsiToQt(referrer)));
    auto* costItem = new QTableWidgetItem(QString::fromLatin1(HundredthsText(cost).c_str()));
    costItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    referrerList_->setItem(row, 1, costItem);
    referrerCombo_->setCurrentIndex(-1);
    referrerCost_->setText(QStringLiteral("0.00"));
}

void ScopeActionDlg::OnDelete() {
    const QModelIndexList rows = referrerList_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    int first = rows.front().row();
    for (const QModelIndex& i : rows) first = std::min(first, i.row());
    costs_.erase(QtToAnsi(referrerList_->item(first, 0)->text(), 100));
    referrerList_->removeRow(first);
}

void ScopeActionDlg::OnOK() {
    ScopeInputs in;
    std::string texts[6];
    QLineEdit* edits[6] = {firstDate_, lastDate_, matchCount_, delay_, costValue_, revenueValue_};
    for (int i = 0; i < 6; ++i) {
        if (!ToWesternText(edits[i]->text().toStdU16String(), texts[i])) {
            ShowMessage(kWesternOnlyMessage, MsgIcon::Information);
            return;
        }
    }
    in.firstDate = texts[0];
    in.lastDate = texts[1];
    in.matchCount = texts[2];
    in.delay = texts[3];
    in.costText = texts[4];
    in.revenueText = texts[5];
    in.costBasis = costBasis_->currentIndex();
    in.costValueType = costType_->currentIndex();
    in.revenueType = revenueType_->currentIndex();
    in.referrerCosts = costs_;
    ScopeValues out;
    bool changed = false;
    std::string message;
    if (!BuildScopeValues(in, values_, out, changed, message)) {
        ShowMessage(AnsiToUtf8(message), MsgIcon::Information);
        return;
    }
    values_ = std::move(out);
    changed_ = changed;
    accept();
}

} // namespace quarn
