#include "dialogs/CDiscardReportsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

namespace quarn {

const std::vector<CDiscardReportsDlg::Entry>& CDiscardReportsDlg::Entries() {
    static const char* const traffic = "General Data - Traffic";
    static const char* const misc = "Miscellaneous";
    static const char* const engines = "Search Engines";
    static const char* const entry = "Referrers vs Entry Pages";
    static const char* const external = "External Referrers";
    static const char* const visitors = "Visitors";
    static const std::vector<Entry> entries = {
        {2, "Summary Visitors", traffic, false},
        {3, "Spiders and Others", traffic, false},
        {4, "Daily Activity", traffic, false},
        {5, "Hourly Activity", traffic, false},
        {6, "Most Popular Pages", traffic, false},
        {7, "Most Popular Downloads", traffic, false},
        {8, "Geographical Locations", traffic, false},
        {10, "User Agents", traffic, false},
        {11, "Hits on Images", misc, true},
        {12, "Error code 404 (Ext Ref)", misc, true},
        {13, "Error code 4004 (Int Ref)", misc, true},
        {34, "Other System Codes", misc, true},
        {15, "Most Popular Search Engines", engines, false},
        {16, "Pages by Search Engines", engines, false},
        {18, "Word Sets", engines, false},
        {19, "Phrases", engines, false},
        {20, "Words", engines, false},
        {25, "Hits by Pages by Engines", engines, false},
        {26, "Hits by Phrases by Engines", engines, false},
        {27, "Search Engines by Pages", engines, false},
        {28, "Hits/Phrases by Pages", engines, false},
        {31, "Hits by Pages by Word Sets", engines, false},
        {23, "Nb of Entry pages/Refer. Type", entry, false},
        {24, "Refer. Type /Entry Page", entry, false},
        {36, "Visitors - Details", visitors, true},
        {21, "Summary ( target:pages)", external, false},
        {30, "Details (target:pages)", external, false},
        {37, "Files vs referers", external, false},
    };
    return entries;
}

CDiscardReportsDlg::CDiscardReportsDlg(ReportDefinitionMap& reports, QWidget* parent)
    : CResizingDialog(parent), reports_(reports) {
    setWindowTitle(QStringLiteral("Discarding Reports"));
    auto* explanation = new QLabel(
        QStringLiteral(
            "In a cumulative project you may accumulate months of data. There might be some reports that you "
            "do not wish to keep in this project. If you do not agree with the suggested setup, please "
            "check in/out the reports that you wish to keep or discard."),
        this);
    explanation->setWordWrap(true);
    auto* grid = new QGridLayout;
    QMap<QString, QVBoxLayout*> groups;
    int column = 0, row = 0;
    for (const Entry& e : Entries()) {
        const QString group = QString::fromUtf8(e.group);
        if (!groups.contains(group)) {
            auto* box = new QGroupBox(group, this);
            auto* layout = new QVBoxLayout(box);
            layout->addWidget(new QLabel(QStringLiteral("discard?"), box));
            groups.insert(group, layout);
            grid->addWidget(box, row, column);
            if (++column == 3) {
                column = 0;
                ++row;
            }
        }
        // A ticked box means discard; the suggestion is the same at every opening.
        auto* check = new QCheckBox(QString::fromUtf8(e.caption), this);
        check->setChecked(e.discardedAtStart);
        groups.value(group)->addWidget(check);
        boxes_.push_back(check);
    }
    for (QVBoxLayout* layout : groups)
        layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDiscardReportsDlg::OnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QCheckBox* CDiscardReportsDlg::box(int reportId) const {
    const std::vector<Entry>& entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].reportId == reportId) return boxes_[i];
    return nullptr;
}

void CDiscardReportsDlg::OnOK() {
    const std::vector<Entry>& entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto it = reports_.find(entries[i].reportId);
        if (it != reports_.end()) it->second.discard = boxes_[i]->isChecked();
    }
    accept();
}

} // namespace quarn
