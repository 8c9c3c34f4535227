#include "dialogs/CClickFraudReportDlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/AtomicFile.h"
#include "ppc/ClickAbuseLayout.h"

namespace quarn {

namespace {

class FontMeasurer : public TextMeasurer {
  public:
    explicit FontMeasurer(const QFont& font) : metrics_(font) {}
    int Width(std::string_view text) const override {
        return metrics_.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

  private:
    QFontMetrics metrics_;
};

} // namespace

CClickFraudReportDlg::CClickFraudReportDlg(QWidget* parent) : CResizingDialog(parent) {
    setWindowTitle(QStringLiteral("Click Abuse Pattern"));
    viewBox_ = new QComboBox(this);
    for (std::size_t i = 0; i < kClickAbuseViewCount; ++i)
        viewBox_->addItem(QString::fromLatin1(ClickAbuseViewNames(static_cast<ClickAbuseView>(i)).caption));
    formatBox_ = new QComboBox(this);
    formatBox_->addItems({QStringLiteral("Excel (csv)"), QStringLiteral("HTML format")});
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Cells are padded to their column's width; a tab then only has to add one blank.
    text_->setTabStopDistance(QFontMetricsF(text_->font()).horizontalAdvance(QLatin1Char(' ')));
    save_ = new QPushButton(QStringLiteral("Save To File"), this);
    exit_ = new QPushButton(QStringLiteral("Exit"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Choose Report:"), this));
    top->addWidget(viewBox_, 1);
    top->addWidget(formatBox_);
    top->addWidget(save_);
    top->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(text_, 1);
    layout->addWidget(new QLabel(
        QStringLiteral("F1: Press F1 to get tips on how to detect click fraud with these reports"), this));
    resize(900, 600);

    connect(viewBox_, &QComboBox::currentIndexChanged, this, &CClickFraudReportDlg::ShowView);
    connect(save_, &QPushButton::clicked, this, &CClickFraudReportDlg::Save);
    connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
    chooser_ = [this](bool html) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save To File"), QString(),
                                            html ? QStringLiteral("HTML (*.html *.htm)")
                                                 : QStringLiteral("Excel (csv) (*.csv)"));
    };
}

void CClickFraudReportDlg::SetReport(ClickAbuseReport report) {
    report_ = std::move(report);
    ShowView(viewBox_->currentIndex());
}

void CClickFraudReportDlg::ShowView(int index) {
    if (index < 0 || index >= static_cast<int>(kClickAbuseViewCount)) return;
    // The "All" view always lays out its first two tables like the visitor views.
    if (index == static_cast<int>(ClickAbuseView::All)) tableCounter_ = 1;
    const FontMeasurer measure(text_->font());
    const std::string shown = LayoutReportText(report_.views[static_cast<std::size_t>(index)].text,
                                               LayoutModeOfView(index), tableCounter_, measure);
    text_->setPlainText(QString::fromStdString(shown));
    text_->moveCursor(QTextCursor::Start);
}

void CClickFraudReportDlg::Save() {
    const bool html = formatBox_->currentIndex() == 1;
    const QString file = chooser_ ? chooser_(html) : QString();
    if (file.isEmpty()) return;
    const int index = viewBox_->currentIndex();
    const std::string bytes = ClickAbuseFileBytes(report_.views[static_cast<std::size_t>(index)], html);
    if (!ReplaceFileContents(std::filesystem::path(file.toStdU16String()), bytes))
        QMessageBox::warning(this, QString(), QStringLiteral("Cannot write the file ") + file);
}

} // namespace quarn
