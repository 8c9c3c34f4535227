// "Average Click Trail": the merged trail of a visitor list's visits as a tree, each page with
// the visits that reached it along its branch and the average time spent there.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "scan/PageTree.h"

class QLabel;
class QStandardItemModel;
class QTreeView;

namespace quarn {

class DlgAvgClPath : public QDialog {
    Q_OBJECT
  public:
    // currentReport decides whether the explanation lines are shown.
    explicit DlgAvgClPath(std::int32_t currentReport, QWidget* parent = nullptr);

    void SetTitle(std::string title) { title_ = std::move(title); }
    // Keeps the nodes (borrowed) by visit count, highest first, and fills the tree.
    void SetRootNodes(const std::vector<PAGE_TREE2*>& roots);

    QTreeView& Tree() const { return *tree_; }
    QStandardItemModel& Model() const { return *model_; }
    int NodeCount() const { return nodes_; }
    bool ExplanationShown() const;

  private:
    std::int32_t report_;
    std::string title_;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
    int nodes_ = 0;
};

} // namespace quarn
