#include "ui/CDaoTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <vector>

#include "app/CDaoViewDoc.h"
#include "app/ReportCaption.h"
#include "app/ReportCatalogue.h"
#include "platform/Ansi.h"
#include "platform/Messages.h"
#include "ui/CDaoListView.h"
#include "ui/QuarnApplication.h"

namespace quarn {

namespace {

constexpr std::int32_t kPagesReport = 6;
constexpr std::int32_t kUniqueVisitorsReport = 38;
constexpr std::int32_t kInternalSearchReport = 40;
constexpr std::int32_t kExternalReferrersReport = 21;

QIcon IconOf(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case CDaoTreeView::kRootImage:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case CDaoTreeView::kCategoryImage:
        return style->standardIcon(QStyle::SP_DirIcon);
    case CDaoTreeView::kSearchReportImage:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case CDaoTreeView::kReferrerImage:
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    case CDaoTreeView::kOffImage:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

QStandardItem* MakeNode(const std::string& name, int image, std::int32_t id) {
    auto* item = new QStandardItem(IconOf(image), QString::fromStdU16String(AnsiToUtf16(name)));
    item->setEditable(false);
    item->setData(id, CDaoTreeView::kReportIdRole);
    item->setData(image, CDaoTreeView::kImageRole);
    return item;
}

} // namespace

CDaoTreeView::CDaoTreeView(CDaoViewDoc& doc, ReportCatalogue& catalogue, CDaoListView& list,
                           const AppOptions* options, QWidget* parent)
    : QTreeView(parent), doc_(doc), catalogue_(catalogue), list_(list), options_(options),
      model_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("reportTree"));
    setHeaderHidden(true);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false); // dragging a node starts nothing
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CDaoTreeView::ShowContextMenu);
}

int CDaoTreeView::ReportImage(const CatalogueEntry& e) {
    int image = kReportImage;
    if (e.referrerSection) image = kReferrerImage;
    if (e.off) image = kOffImage;
    if (e.id == kInternalSearchReport) image = kSearchReportImage;
    return image;
}

void CDaoTreeView::FillReportTree() {
    filling_ = true;
    model_->clear();
    QStandardItem* root = MakeNode("Quarn Reports", kRootImage, 0);
    model_->appendRow(root);
    const std::vector<CatalogueEntry> entries = catalogue_.Entries();
    std::vector<QStandardItem*> categories;
    for (const CatalogueEntry& e : entries) {
        if (!e.IsCategory()) continue;
        QStandardItem* node = MakeNode(e.name, kCategoryImage, e.id);
        root->appendRow(node);
        categories.push_back(node);
    }
    // A definition whose owner is not shown (removed, or a parent missing) is left out.
    auto findOwner = [](const std::vector<QStandardItem*>& nodes, std::int32_t owner) -> QStandardItem* {
        for (QStandardItem* n : nodes)
            if (n->data(kReportIdRole).toInt() == owner) return n;
        return nullptr;
    };
    std::vector<QStandardItem*> reports;
    for (const CatalogueEntry& e : entries) {
        if (e.level != 1) continue;
        if (QStandardItem* parent = findOwner(categories, e.owner)) {
            QStandardItem* node = MakeNode(e.name, ReportImage(e), e.id);
            parent->appendRow(node);
            reports.push_back(node);
        }
    }
    for (const CatalogueEntry& e : entries) {
        if (e.level != 2) continue;
        if (QStandardItem* parent = findOwner(reports, e.owner))
            parent->appendRow(MakeNode(e.name, ReportImage(e), e.id));
    }
    expand(root->index());
    filling_ = false;
    setCurrentIndex(root->index());
    OnSelection(0);
    list_.Clear();
}

QStandardItem* CDaoTreeView::FindNode(QStandardItem* from, std::int32_t id) const {
    if (from == nullptr) return nullptr;
    if (from->data(kReportIdRole).toInt() == id) return from;
    for (int r = 0; r < from->rowCount(); ++r)
        if (QStandardItem* hit = FindNode(from->child(r), id)) return hit;
    return nullptr;
}

bool CDaoTreeView::SelectReport(std::int32_t reportId) {
    QStandardItem* node = FindNode(model_->item(0), reportId);
    if (node == nullptr) return false;
    setCurrentIndex(node->index());
    return true;
}

void CDaoTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    if (filling_ || !current.isValid()) return;
    OnSelection(current.data(kReportIdRole).toInt());
}

void CDaoTreeView::OnSelection(std::int32_t id) {
    selected_ = id;
    catalogue_.SetCurrentReport(id);
    doc_.viewFlags.mailFilter = 0;
    const GlobalReportsDefinition* definition = catalogue_.Definition(id);
    if (definition == nullptr) {
        list_.ShowReport(id); // the root and ids without a definition: caption and flags stay
        return;
    }
    const GlobalReportsDefinition& d = *definition;
    if (SetSelectionFlags(doc_, d)) {
        doc_.UpdateReferrerKeyHelpLine();
        doc_.UpdateKeyHelpLine();
    }
    std::string first = "-", last = "-";
    if (CaptionNeedsPeriod(d)) {
        const bool opened = PeriodTexts(catalogue_.StoredPeriod(), first, last);
        doc_.SetFirstDateText(first);
        doc_.SetLastDateText(last);
        if (!opened) {
            // The store cannot be read: the caption names the new report without a period and
            // the list shows nothing rather than the previous report's rows.
            doc_.reportCaption.SetCaption(BuildReportCaption(d, first, last));
            list_.Clear();
            return;
        }
    }
    doc_.reportCaption.SetCaption(BuildReportCaption(d, first, last));
    // What refreshing the report view does for a new selection: the title text of an earlier
    // date filter goes, and the list shows the report (once).
    doc_.reportCaption.SetTitleText({});
    list_.ShowReport(id);
}

QMenu* CDaoTreeView::BuildNodeMenu(std::int32_t reportId, QWidget* parent) {
    const GlobalReportsDefinition* definition = catalogue_.Definition(reportId);
    if (definition == nullptr) return nullptr;
    const GlobalReportsDefinition& d = *definition;
    auto* menu = new QMenu(parent);
    QAction* deactivate = menu->addAction(QStringLiteral("Deactivate"));
    QAction* reactivate = menu->addAction(QStringLiteral("Reactivate"));
    QAction* remove = menu->addAction(QStringLiteral("Remove"));
    deactivate->setData(int(MenuCommand::Deactivate));
    reactivate->setData(int(MenuCommand::Reactivate));
    remove->setData(int(MenuCommand::Remove));
    if (d.IsOff()) {
        deactivate->setEnabled(false);
    } else {
        reactivate->setEnabled(false);
        if (reportId == kPagesReport) {
            deactivate->setEnabled(false);
            remove->setEnabled(false);
        }
    }
    return menu;
}

void CDaoTreeView::ShowContextMenu(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    const std::int32_t id = index.data(kReportIdRole).toInt();
    std::unique_ptr<QMenu> menu(BuildNodeMenu(id, this));
    if (!menu) return;
    if (QAction* chosen = menu->exec(viewport()->mapToGlobal(pos)))
        RunMenuCommand(id, static_cast<MenuCommand>(chosen->data().toInt()));
}

void CDaoTreeView::RunMenuCommand(std::int32_t reportId, MenuCommand command) {
    const auto it = doc_.project.reportDefinitions.find(reportId);
    if (it == doc_.project.reportDefinitions.end()) return;
    GlobalReportsDefinition& d = it->second;
    const std::int32_t remembered = selected_;
    switch (command) {
    case MenuCommand::Deactivate:
        d.discard = true;
        break;
    case MenuCommand::Reactivate:
        if (reportId == kUniqueVisitorsReport && doc_.project.general.cookieName.empty())
            ShowMessage(
                "You must define in the global configuration of Quarn the cookie name that exists in your "
                "log file in order to activate this report");
        else
            d.discard = false;
        break;
    case MenuCommand::Remove:
        d.discard = false;
        d.owner = GlobalReportsDefinition::kRemovedOwner;
        break;
    }
    doc_.RefreshViews();
    if (command != MenuCommand::Remove) SelectReport(remembered);
    doc_.SaveReportOwnerDiscard();
}

void CDaoTreeView::OnReloadProject(std::int32_t mode) {
    if (dispatch) dispatch(ViewCommand::ReloadProject, mode);
}

void CDaoTreeView::OnGlobalActions(std::int32_t preset) {
    if (dispatch) dispatch(ViewCommand::GlobalActions, preset);
}

void CDaoTreeView::keyPressEvent(QKeyEvent* event) {
    const std::int32_t report = doc_.currentReportId;
    switch (event->key()) {
    case Qt::Key_Delete:
        // Nothing is deleted, whatever the answer.
        if (options_ == nullptr || options_->m_showWarnings)
            Messages().Show("Are you sure you want to delete this item ?", "DaoView - Warning",
                            MsgIcon::Question, MsgButtons::YesNo);
        return;
    case Qt::Key_F3:
        if (report == kExternalReferrersReport) {
            doc_.viewFlags.mailFilter = (doc_.viewFlags.mailFilter + 1) % 3;
            doc_.Ui().RefreshReportList();
            doc_.UpdateReferrerKeyHelpLine();
            doc_.UpdateKeyHelpLine();
        }
        return;
    case Qt::Key_F2:
    case Qt::Key_F5:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
        // The report keys act on the current report as in the report list.
        QCoreApplication::sendEvent(&list_, event);
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

} // namespace quarn
