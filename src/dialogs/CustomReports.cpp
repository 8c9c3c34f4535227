#include "dialogs/CustomReports.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "config/StandardReports.h"
#include "dialogs/DialogText.h"
#include "platform/Messages.h"
#include "store/FieldReportsDefinition.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/CProgressDlg.h"
#include "ui/QuarnApplication.h"

namespace fs = std::filesystem;

namespace quarn {

namespace {

constexpr int kTypedTextLimit = 300;
constexpr const char* kNoDetailsMessage = "You must use the option Import User's Details from the main menu "
                                          "before to build a custom report.";

} // namespace

CustomReports::CustomReports(CDaoViewDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Custom Report"));
    from_ = new QLineEdit(this);
    to_ = new QLineEdit(this);
    value_ = new QLineEdit(this);
    for (QLineEdit* edit : {from_, to_, value_})
        edit->setMaxLength(kTypedTextLimit);
    condition_ = new QComboBox(this);
    condition_->addItems(
        {QStringLiteral("Internal Search Engine Query"), QStringLiteral("Previous Match on Page or File"),
         QStringLiteral("Previous Match on Directory"), QStringLiteral("Previous Match on Query Segment")});
    condition_->setCurrentIndex(-1);
    valueLabel_ = new QLabel(QStringLiteral("Filter:"), this);
    columns_ = new QListWidget(this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    delete_ = new QPushButton(QStringLiteral("Delete Column"), this);
    reset_ = new QPushButton(QStringLiteral("Reset Columns"), this);
    build_ = new QPushButton(QStringLiteral("Build Report"), this);
    connect(condition_, &QComboBox::activated, this, &CustomReports::OnConditionChange);
    connect(delete_, &QPushButton::clicked, this, &CustomReports::OnDeleteColumn);
    connect(reset_, &QPushButton::clicked, this, &CustomReports::OnResetColumns);
    connect(save_, &QPushButton::clicked, this, &CustomReports::OnSave);
    connect(build_, &QPushButton::clicked, this, [this] { OnBuildReport(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("Visits Between:"), this), 0, 0);
    dates->addWidget(from_, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("and"), this), 0, 2);
    dates->addWidget(to_, 0, 3);
    dates->addWidget(new QLabel(QStringLiteral("(YYYY/MM/DD)"), this), 1, 1);
    dates->addWidget(new QLabel(QStringLiteral("(YYYY/MM/DD)"), this), 1, 3);
    dates->addWidget(new QLabel(QStringLiteral("Filter:"), this), 2, 0);
    dates->addWidget(condition_, 2, 1, 1, 3);
    dates->addWidget(valueLabel_, 3, 0);
    dates->addWidget(value_, 3, 1, 1, 3);

    auto* group = new QGroupBox(QStringLiteral("Report's Columns"), this);
    auto* columnButtons = new QVBoxLayout;
    columnButtons->addWidget(delete_);
    columnButtons->addWidget(reset_);
    columnButtons->addStretch();
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(columns_, 1);
    groupLayout->addLayout(columnButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(build_);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(460, 430);
}

bool CustomReports::OnInitDialog() {
    rowExisted_ = doc_.LoadCustReport();
    const CustReportSettings& s = doc_.project.custReport;
    from_->setText(AnsiToQt(s.date1));
    to_->setText(AnsiToQt(s.date2));
    value_->setText(AnsiToQt(s.target));
    condition_->setCurrentIndex(s.cond >= 0 && s.cond < condition_->count() ? s.cond : -1);
    value_->setVisible(!s.target.empty());
    valueLabel_->setText(s.target.empty() ? QString() : QStringLiteral("target"));

    offered_ = OfferedCustomColumns(doc_);
    if (offered_.empty()) {
        ShowMessage(kNoDetailsMessage, MsgIcon::Exclamation);
        accept();
        return false;
    }
    shown_ = CustomReportColumns(doc_);
    if (shown_.empty()) shown_ = offered_;
    FillColumns();
    return true;
}

void CustomReports::FillColumns() {
    columns_->clear();
    for (const std::string& name : shown_)
        columns_->addItem(AnsiToQt(name));
    if (columns_->count() > 0) columns_->setCurrentRow(columns_->count() - 1);
}

void CustomReports::OnConditionChange(int index) {
    condition_->setCurrentIndex(index);
    value_->setVisible(true);
    valueLabel_->setText(QStringLiteral("value"));
}

// The built report no longer matches its columns.
void CustomReports::DeleteBuiltReport() {
    std::error_code ec;
    fs::remove(CustomReportStore(doc_), ec);
}

void CustomReports::StoreColumns() {
    std::vector<FieldReportsDefinition> columns = CustomColumnDefinitions(shown_);
    auto d = doc_.project.reportDefinitions.find(kCustomReportId);
    if (d != doc_.project.reportDefinitions.end()) d->second.columns = columns;
    doc_.WriteFieldDescriptions(kCustomReportFieldTable, columns);
}

void CustomReports::OnDeleteColumn() {
    const int row = columns_->currentRow();
    if (row < 0 || !columns_->currentItem() || !columns_->currentItem()->isSelected()) {
        ShowMessage("Please select the field that you wish to delete!", MsgIcon::Exclamation);
        return;
    }
    shown_.erase(shown_.begin() + row);
    columns_->clear();
    for (const std::string& name : shown_)
        columns_->addItem(AnsiToQt(name));
    DeleteBuiltReport();
    StoreColumns();
}

void CustomReports::OnResetColumns() {
    shown_ = offered_;
    FillColumns();
    DeleteBuiltReport();
}

void CustomReports::OnSave() {
    StoreColumns();
    if (showReport) showReport(doc_.currentReportId);
    doc_.UpdateKeyHelpLine();
    CustReportSettings& s = doc_.project.custReport;
    s.date1 = QtToAnsi(from_->text(), kTypedTextLimit);
    s.date2 = QtToAnsi(to_->text(), kTypedTextLimit);
    s.target = QtToAnsi(value_->text(), kTypedTextLimit);
    s.cond = condition_->currentIndex();
    doc_.SaveCustReport(rowExisted_);
    accept();
}

bool CustomReports::OnBuildReport() {
    CustomCondition condition;
    // An empty date is no bound; one that does not read stops the build, the dialog open.
    const std::pair<QLineEdit*, std::int32_t*> dates[] = {{from_, &condition.from}, {to_, &condition.to}};
    for (const auto& [edit, seconds] : dates) {
        const QString text = edit->text().trimmed();
        if (text.isEmpty()) continue;
        if (!ParseDateText(QtToAnsi(text, kTypedTextLimit), edit == to_, *seconds)) {
            ShowMessage("Wrong date format: " + edit->text().toStdString(), MsgIcon::Exclamation);
            return false;
        }
    }
    const int index = condition_->currentIndex();
    if (index < 0) {
        ShowMessage("You must choose a condition from the combo box", MsgIcon::Exclamation);
        return false;
    }
    condition.kind = index + 1;
    condition.value = QtToAnsi(value_->text(), kTypedTextLimit);
    CustomReportRequest request = CustomReportRequestOf(doc_, condition, shown_);
    const fs::path store = CustomReportStore(doc_), refs = CustomReportRefsFile(doc_);

    TheScanProgress().Reset();
    JobRequest job;
    job.hasCustomReport = true;
    job.jobText = "processing";
    CProgressDlg progress(
        job,
        [&](JobKind, JobHost& host) {
            request.cancelled = [&host] { return host.CancelRequested(); };
            request.percent = [&host](int percent) { host.SetPercentage(percent); };
            outcome_ = RunCustomReport(request, store, refs);
        },
        this);
    progress.setWindowTitle(QStringLiteral("processing"));
    progress.Run();
    TheScanProgress().Reset();
    if (outcome_.completed && !outcome_.written)
        ShowMessage("The custom report could not be written to " + store.string(), MsgIcon::Exclamation);
    if (showReport) showReport(kCustomReportId);
    doc_.UpdateKeyHelpLine();
    accept();
    return outcome_.written;
}

void ShowCustomReportsDlg(CDaoViewDoc& doc, QWidget* parent, std::function<void(std::int32_t)> showReport) {
    CustomReports dialog(doc, parent);
    dialog.showReport = std::move(showReport);
    if (dialog.OnInitDialog()) dialog.exec();
}

void InstallCustomReportCommand(QuarnStartup& app) {
    CMainFrameSplitter* frame = app.frame();
    if (!frame) return;
    CDaoListView* list = &frame->List();
    frame->List().SetKeyHandler(KeyAction::CustomReport, [&app, list] {
        ShowCustomReportsDlg(*app.document(), app.mainWindow(),
                             [list](std::int32_t id) { list->ShowReport(id); });
    });
}

} // namespace quarn
