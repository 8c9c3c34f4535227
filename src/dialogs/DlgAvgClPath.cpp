#include "dialogs/DlgAvgClPath.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "clickpath/AverageClickTrail.h"
#include "platform/Ansi.h"

namespace quarn {

namespace {
constexpr std::int32_t kExplainedReports[] = {16, 18, 19, 21, 24, 27, 30, 31, 39};
constexpr int kFullyExpandedNodes = 20;

QStandardItem* Item(const std::string& text) {
    auto* item = new QStandardItem(QString::fromStdU16String(AnsiToUtf16(text)));
    item->setEditable(false);
    return item;
}
} // namespace

DlgAvgClPath::DlgAvgClPath(std::int32_t currentReport, QWidget* parent)
    : QDialog(parent), report_(currentReport) {
    setObjectName(QStringLiteral("averageClickTrail"));
    setWindowTitle(QStringLiteral("Average Click Trail"));
    auto* layout = new QVBoxLayout(this);
    model_ = new QStandardItemModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("trail"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree_, 1);
    line1_ = new QLabel(
        QStringLiteral("Only the sub-branches under the relevant entry pages/search phrases or referers "
                       "are counted (some page"),
        this);
    line2_ = new QLabel(QStringLiteral("requests and their sub-branches could be discarded)"), this);
    layout->addWidget(line1_);
    layout->addWidget(line2_);
    const bool explained = std::find(std::begin(kExplainedReports), std::end(kExplainedReports), report_) !=
                           std::end(kExplainedReports);
    line1_->setVisible(explained);
    line2_->setVisible(explained);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("exit"));
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 480);
}

bool DlgAvgClPath::ExplanationShown() const { return !line1_->isHidden(); }

void DlgAvgClPath::SetRootNodes(const std::vector<PAGE_TREE2*>& roots) {
    model_->clear();
    nodes_ = 0;
    QStandardItem* top = model_->invisibleRootItem();
    QStandardItem* titleItem = nullptr;
    if (!title_.empty()) {
        titleItem = Item(title_);
        top->appendRow(titleItem);
        top = titleItem;
    }
    // Without a title the roots stand at the top level.
    std::vector<std::pair<const PAGE_TREE2*, QStandardItem*>> pending;
    const std::vector<PAGE_TREE2*> ordered = OrderTrailRoots(roots);
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
        pending.emplace_back(*it, top);
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        ++nodes_;
        QStandardItem* item = Item(AverageTrailItemText(*node));
        parent->appendRow(item);
        for (auto c = node->trailChildren.rbegin(); c != node->trailChildren.rend(); ++c)
            pending.emplace_back(*c, item);
    }
    if (nodes_ > kFullyExpandedNodes) {
        if (titleItem) tree_->expand(titleItem->index());
    } else {
        tree_->expandAll();
    }
}

} // namespace quarn
