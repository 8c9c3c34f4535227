// The report tree, the left pane of the main window: the project's reports under their
// categories below one root node; selecting a node makes its report the current one.
#pragma once

#include <QTreeView>
#include <cstdint>
#include <functional>

#include "app/ViewCommand.h"

class QMenu;
class QStandardItem;
class QStandardItemModel;

namespace quarn {

class CDaoViewDoc;
class ReportCatalogue;
struct CatalogueEntry;
class CDaoListView;
struct AppOptions;

class CDaoTreeView final : public QTreeView {
  public:
    // Item data roles of the tree's nodes.
    static constexpr int kReportIdRole = Qt::UserRole;  // the definition's id (0: the root)
    static constexpr int kImageRole = Qt::UserRole + 1; // the node's image number
    // The node images.
    enum Image {
        kRootImage = 0,
        kCategoryImage = 2,
        kReportImage = 4,
        kSearchReportImage = 5,
        kReferrerImage = 6,
        kOffImage = 9
    };
    // The commands of the node menu.
    enum class MenuCommand { Deactivate, Reactivate, Remove };

    // The tree reads the definitions and the stored period through catalogue; the node menu
    // changes the document's definitions. options may be null (the Delete key then asks).
    CDaoTreeView(CDaoViewDoc& doc, ReportCatalogue& catalogue, CDaoListView& list, const AppOptions* options,
                 QWidget* parent = nullptr);

    QStandardItemModel& Model() const { return *model_; }
    // Rebuilds the tree from the document's definitions and selects the root.
    void FillReportTree();
    // Selects the node of a report (depth-first from the root); false when it is not shown.
    bool SelectReport(std::int32_t reportId);
    // The item data of the node last selected; -1 none.
    std::int32_t SelectedReport() const { return selected_; }
    // The node menu of a report (the caller owns it); null when the id has no definition.
    QMenu* BuildNodeMenu(std::int32_t reportId, QWidget* parent);
    // Runs one node-menu command on a report, then saves every definition's owner and discard.
    void RunMenuCommand(std::int32_t reportId, MenuCommand command);

    // The messages the project selection and the per-report configuration send to the tree:
    // the project reloaded in a mode, the actions dialog with a preset. Both go through the
    // frame's view-command dispatcher.
    void OnReloadProject(std::int32_t mode);
    void OnGlobalActions(std::int32_t preset);
    std::function<void(ViewCommand, std::int32_t)> dispatch;

    // The image of a report's node: a referrer report 6, a report that is off 9, report 40
    // always 5, any other 4.
    static int ReportImage(const CatalogueEntry& entry);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void OnSelection(std::int32_t id);
    void ShowContextMenu(const QPoint& pos);
    QStandardItem* FindNode(QStandardItem* from, std::int32_t id) const;

    CDaoViewDoc& doc_;
    ReportCatalogue& catalogue_;
    CDaoListView& list_;
    const AppOptions* options_;
    QStandardItemModel* model_;
    bool filling_ = false;
    std::int32_t selected_ = -1;
};

} // namespace quarn
