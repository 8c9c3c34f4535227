#include "ui/CMainFrameSplitter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CDaoViewDoc.h"
#include "app/ReportCatalogue.h"
#include "ui/CDaoListView.h"
#include "ui/CDaoTreeView.h"
#include "ui/CMyTextView.h"
#include "ui/HelpViewer.h"
#include "ui/QuarnApplication.h"
#include "ui/StatusLine.h"

namespace quarn {

namespace {

// The tree takes 30 % of the width, the caption line 4 % of the height but at least 18 pixels.
constexpr int kTreeWidthPercent = 30;
constexpr int kCaptionHeightPercent = 4;
constexpr int kCaptionMinHeight = 18;

struct CommandEntry {
    ViewCommand command;
    const char* name;
    const char* text;
    const char* prompt;
    int icon; // a QStyle::StandardPixmap; -1 none
    QKeySequence::StandardKey standardKey;
    const char* shortcut;
};

constexpr int kNoIcon = -1;

const CommandEntry kCommandEntries[] = {
    {ViewCommand::ParseLog, "runParseLog", "Parse Log", "Start to Analyze", QStyle::SP_MediaPlay,
     QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ExportHtml, "exportHtml", "... to HTML Files", "Export every report to HTML files",
     QStyle::SP_DialogSaveButton, QKeySequence::UnknownKey, "Ctrl+E"},
    {ViewCommand::NewProject, "projectNew", "&New", "Create a new project", kNoIcon, QKeySequence::New,
     nullptr},
    {ViewCommand::SelectProject, "projectSelect", "&Select/Delete", "Select or delete a project",
     QStyle::SP_DirOpenIcon, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::CurrentReportConfig, "configCurrentReport", "Current Report",
     "Configure the current report", QStyle::SP_FileDialogDetailedView, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::GlobalActions, "configActions", "Actions", "Define the actions (conversion goals)",
     QStyle::SP_DialogApplyButton, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::GlobalFilters, "configFilters", "Filters", "Define the global filters",
     QStyle::SP_FileDialogContentsView, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::GlobalParameters, "configParameters", "Parameters", "Set the global parameters",
     QStyle::SP_ComputerIcon, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::PageAliases, "configPageAliases", "Pages Aliases", "Define aliases of pages", kNoIcon,
     QKeySequence::UnknownKey, nullptr},
    {ViewCommand::RegroupCountries, "configRegroupCountries", "Regroup Countries", "Regroup countries",
     kNoIcon, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::QuickDateFilter, "quickDateFilter", "Quick Filter on Dates and Times",
     "Quick Filter on Dates and Times", QStyle::SP_FileDialogInfoView, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ImportCountries, "importCountries", "Countries", "Import countries", kNoIcon,
     QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ImportKeywordPrices, "importKeywordsPrice", "Keywords Price",
     "Import the prices of keywords", kNoIcon, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ImportAuthUsers, "importRegisteredUsers", "Registered Users/Cookies",
     "Import registered users and cookies", kNoIcon, QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ImportZones, "importZones", "Zones (like cities)", "Import zones", kNoIcon,
     QKeySequence::UnknownKey, nullptr},
    {ViewCommand::CustomUsers, "importUsersDetails", "User's Details", "Import the details of users", kNoIcon,
     QKeySequence::UnknownKey, nullptr},
    {ViewCommand::ImportAnonymousProxies, "importAnonymousProxies", "Anonymous Proxies",
     "Add anonymous proxies from a text file", kNoIcon, QKeySequence::UnknownKey, nullptr},
};

QString Utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace

CMainFrameSplitter::CMainFrameSplitter(CDaoViewDoc& doc, DocumentCommands& commands, AppOptions* options,
                                       FrameServices services)
    : doc_(doc), commands_(commands), catalogue_(std::make_unique<DocumentReportCatalogue>(doc)),
      options_(options), services_(std::move(services)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("F1=Hep"));
    setAcceptDrops(true);
    resize(kStartWidth, kStartHeight);
    BuildPanes();
    BuildActions();
    BuildMenus();
    BuildToolBar();
    keyHelp_ = new QLabel(this);
    keyHelp_->setObjectName(QStringLiteral("keyHelpLine"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setBold(true);
    keyHelp_->setFont(font);
    QPalette palette = keyHelp_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    keyHelp_->setPalette(palette);
    // A normal widget: a menu prompt covers it while a menu is browsed, then it shows again.
    statusBar()->addWidget(keyHelp_, 1);
    UpdateCommandStates();
}

CMainFrameSplitter::~CMainFrameSplitter() = default;

void CMainFrameSplitter::BuildPanes() {
    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setObjectName(QStringLiteral("mainSplitter"));
    rows_ = new QSplitter(Qt::Vertical, columns_);
    rows_->setObjectName(QStringLiteral("rightSplitter"));
    list_ = new CDaoListView(doc_);
    caption_ = new CMyTextView(doc_.reportCaption);
    caption_->setMinimumHeight(kCaptionMinHeight);
    tree_ = new CDaoTreeView(doc_, *catalogue_, *list_, options_);
    tree_->dispatch = [this](ViewCommand command, std::int32_t argument) { Dispatch(command, argument); };
    columns_->addWidget(tree_);
    columns_->addWidget(rows_);
    rows_->addWidget(caption_);
    rows_->addWidget(list_);
    rows_->setStretchFactor(1, 1);
    columns_->setStretchFactor(1, 1);
    setCentralWidget(columns_);
}

QAction* CMainFrameSplitter::AddAction(const QString& name, const QString& text, const QString& prompt) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setStatusTip(prompt);
    addAction(action); // its shortcut works whichever pane has the focus
    namedActions_[name] = action;
    return action;
}

void CMainFrameSplitter::BuildActions() {
    for (const CommandEntry& entry : kCommandEntries) {
        QAction* action = AddAction(Utf8(entry.name), Utf8(entry.text), Utf8(entry.prompt));
        if (entry.icon != kNoIcon)
            action->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(entry.icon)));
        if (entry.standardKey != QKeySequence::UnknownKey) action->setShortcut(entry.standardKey);
        if (entry.shortcut) action->setShortcut(QKeySequence(Utf8(entry.shortcut)));
        const ViewCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
        commandActions_[command] = action;
    }
    QAction* open =
        AddAction(QStringLiteral("fileOpen"), QStringLiteral("&Open..."), QStringLiteral("Open log files"));
    open->setShortcut(QKeySequence::Open);
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(open, &QAction::triggered, this, [this] {
        if (services_.openLogs) services_.openLogs();
    });
    QAction* fetch = AddAction(QStringLiteral("fileFetch"), QStringLiteral("Fetch File(s) from Server"),
                               QStringLiteral("Fetch log files from a server"));
    connect(fetch, &QAction::triggered, this, [this] {
        if (services_.fetchLogs) services_.fetchLogs();
    });
    QAction* exit =
        AddAction(QStringLiteral("fileExit"), QStringLiteral("E&xit"), QStringLiteral("Quit the program"));
    exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QAction* copy = AddAction(QStringLiteral("editCopy"), QStringLiteral("&Copy"),
                              QStringLiteral("Copy the selected rows of the report"));
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, &CMainFrameSplitter::CopySelectedRows);
    QAction* all = AddAction(QStringLiteral("editSelectAll"), QStringLiteral("Select &All"),
                             QStringLiteral("Select every row of the report"));
    all->setShortcut(QKeySequence::SelectAll);
    connect(all, &QAction::triggered, list_, &QAbstractItemView::selectAll);
    QAction* reportHelp =
        AddAction(QStringLiteral("helpReport"), QStringLiteral("&Help on the Current Report"),
                  QStringLiteral("Help on the selected report"));
    reportHelp->setShortcut(QKeySequence::HelpContents);
    connect(reportHelp, &QAction::triggered, this, [this] { OpenHelp(CurrentHelpPage()); });
    QAction* general = AddAction(QStringLiteral("helpGeneral"), QStringLiteral("&General Help"),
                                 QStringLiteral("Open the help"));
    connect(general, &QAction::triggered, this, [this] { OpenHelp(HelpPageOfContext(kGeneralHelpContext)); });
    QAction* contents = AddAction(QStringLiteral("helpContents"), QStringLiteral("Help &Contents"),
                                  QStringLiteral("The contents of the help"));
    connect(contents, &QAction::triggered, this, [this] { OpenHelp(QStringLiteral("index.html")); });
    QAction* search = AddAction(QStringLiteral("helpSearch"), QStringLiteral("&Search Help..."),
                                QStringLiteral("Search the help for a word"));
    connect(search, &QAction::triggered, this, &CMainFrameSplitter::SearchHelp);
    QAction* options = AddAction(QStringLiteral("configOptions"), QStringLiteral("&Options..."),
                                 QStringLiteral("Options of the program"));
    connect(options, &QAction::triggered, this, &CMainFrameSplitter::ShowOptions);
    QAction* about = AddAction(QStringLiteral("helpAbout"), QStringLiteral("About Quarn"),
                               QStringLiteral("Program information"));
    about->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox::about(this, QStringLiteral("About Quarn"), QStringLiteral("Quarn V 1.64"));
    });
}

void CMainFrameSplitter::BuildMenus() {
    auto named = [this](const char* name) { return namedActions_.at(Utf8(name)); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Log File"));
    file->addAction(named("fileOpen"));
    QMenu* recent = file->addMenu(QStringLiteral("Recent Files"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] {
        recent->clear();
        if (!services_.recentFiles) return;
        for (const QString& f : services_.recentFiles())
            connect(recent->addAction(f), &QAction::triggered, this, [this, f] {
                if (services_.openRecent) services_.openRecent(f);
            });
    });
    file->addSeparator();
    file->addAction(named("fileFetch"));
    file->addSeparator();
    file->addAction(named("fileExit"));
    menuBar()->addMenu(QStringLiteral("Run"))->addAction(named("runParseLog"));
    menuBar()->addMenu(QStringLiteral("Export"))->addAction(named("exportHtml"));
    QMenu* import = menuBar()->addMenu(QStringLiteral("Import"));
    for (const char* name : {"importCountries", "importKeywordsPrice", "importRegisteredUsers", "importZones",
                             "importUsersDetails", "importAnonymousProxies"}) {
        if (!import->isEmpty()) import->addSeparator();
        import->addAction(named(name));
    }
    QMenu* project = menuBar()->addMenu(QStringLiteral("&Project"));
    project->addAction(named("projectNew"));
    project->addSeparator();
    project->addAction(named("projectSelect"));
    QMenu* config = menuBar()->addMenu(QStringLiteral("&Configuration"));
    config->addAction(named("configCurrentReport"));
    config->addSeparator();
    QMenu* global = config->addMenu(QStringLiteral("&Global"));
    for (const char* name : {"configActions", "configFilters", "configParameters", "configPageAliases",
                             "configRegroupCountries"})
        global->addAction(named(name));
    config->addSeparator();
    config->addAction(named("configOptions"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    for (const char* name : {"helpGeneral", "helpReport", "helpContents", "helpSearch"})
        help->addAction(named(name));
    help->addSeparator();
    help->addAction(named("helpAbout"));
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &CMainFrameSplitter::UpdateCommandStates);
}

void CMainFrameSplitter::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bool first = true;
    for (const char* name :
         {"fileOpen", "runParseLog", "exportHtml", "projectSelect", "configCurrentReport", "configActions",
          "configFilters", "configParameters", "quickDateFilter", "helpAbout"}) {
        if (!first) bar->addSeparator();
        first = false;
        bar->addAction(namedActions_.at(Utf8(name)));
    }
}

void CMainFrameSplitter::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (sized_) return;
    sized_ = true;
    const int width = columns_->width() > 0 ? columns_->width() : kStartWidth;
    const int tree = width * kTreeWidthPercent / 100;
    columns_->setSizes({tree, width - tree});
    const int height = rows_->height() > 0 ? rows_->height() : kStartHeight;
    const int caption = std::max(kCaptionMinHeight, height * kCaptionHeightPercent / 100);
    rows_->setSizes({caption, height - caption});
}

void CMainFrameSplitter::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrameSplitter::dropEvent(QDropEvent* event) {
    if (services_.dropFiles && services_.dropFiles(*event->mimeData()) > 0) event->acceptProposedAction();
}

void CMainFrameSplitter::SetStatusText(const std::u16string& text) {
    statusText_ = text.substr(0, kStatusTextLimit);
    keyHelp_->setText(StatusLineText(statusText_, doc_.run.filters.globalFiltersPresent));
}

QString CMainFrameSplitter::StatusText() const { return keyHelp_->text(); }

QAction* CMainFrameSplitter::CommandAction(ViewCommand command) const {
    const auto it = commandActions_.find(command);
    return it == commandActions_.end() ? nullptr : it->second;
}

QAction* CMainFrameSplitter::NamedAction(const QString& name) const {
    const auto it = namedActions_.find(name);
    return it == namedActions_.end() ? nullptr : it->second;
}

void CMainFrameSplitter::Dispatch(ViewCommand command, std::int32_t argument) {
    DispatchViewCommand(commands_, command, argument);
    UpdateCommandStates();
}

void CMainFrameSplitter::UpdateCommandStates() {
    for (const auto& [command, action] : commandActions_)
        action->setEnabled(commands_.Offers(command));
}

QString CMainFrameSplitter::CurrentHelpPage() const {
    const GlobalReportsDefinition* d = catalogue_->Definition(catalogue_->CurrentReport());
    const int context = d == nullptr ? 0 : HelpContextOfKey(d->FieldTableName());
    return HelpPageOfContext(context);
}

void CMainFrameSplitter::OpenHelp(const QString& page) {
    if (services_.showHelp)
        services_.showHelp(page);
    else
        ShowHelp(services_.helpFile, page);
}

void CMainFrameSplitter::SearchHelp() {
    bool ok = false;
    const QString word =
        QInputDialog::getText(this, QStringLiteral("Search Help"), QStringLiteral("Search for:"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok || word.trimmed().isEmpty()) return;
    const QString page = FindHelpPage(services_.helpFile, word.trimmed());
    if (page.isEmpty())
        QMessageBox::information(this, QStringLiteral("Search Help"),
                                 QStringLiteral("No help page holds \"%1\".").arg(word));
    else
        OpenHelp(page);
}

void CMainFrameSplitter::CopySelectedRows() {
    QAbstractItemModel* model = list_->model();
    if (model == nullptr || list_->selectionModel() == nullptr) return;
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& row : rows) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (c) text += QLatin1Char('\t');
            text += model->index(row.row(), c).data().toString();
        }
        text += QStringLiteral("\r\n");
    }
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void CMainFrameSplitter::ShowOptions() {
    if (options_ == nullptr) return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("optionsDialog"));
    dialog.setWindowTitle(QStringLiteral("DaoView - Options"));
    auto* tabs = new QTabWidget(&dialog);
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* system = new QCheckBox(QStringLiteral("Show &System Objects"));
    auto* warnings = new QCheckBox(QStringLiteral("&Warnings Displayed"));
    auto* odbc = new QCheckBox(QStringLiteral("Open &ODBC database"));
    auto* records = new QSpinBox;
    records->setRange(0, 1000000);
    system->setChecked(options_->m_showSystemObjects);
    warnings->setChecked(options_->m_showWarnings);
    odbc->setChecked(options_->m_openOdbc);
    records->setValue(options_->m_maxRecords);
    form->addRow(system);
    form->addRow(warnings);
    form->addRow(odbc);
    form->addRow(QStringLiteral("Ma&x Records"), records);
    tabs->addTab(page, QStringLiteral("&Filters"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    const int showSystem = system->isChecked() ? 1 : 0;
    const bool refresh = showSystem != options_->m_showSystemObjects;
    options_->m_showSystemObjects = showSystem;
    options_->m_showWarnings = warnings->isChecked() ? 1 : 0;
    options_->m_openOdbc = odbc->isChecked() ? 1 : 0;
    options_->m_maxRecords = records->value();
    if (refresh) doc_.RefreshViews();
}

// ---- MainFrameUi -------------------------------------------------------------------------

void MainFrameUi::Offer(ViewCommand command, ViewCommandHandler handler) {
    if (handler)
        offered_[command] = std::move(handler);
    else
        offered_.erase(command);
    if (frame_) frame_->UpdateCommandStates();
}

void MainFrameUi::SetStatusText(const std::u16string& text) {
    if (frame_) frame_->SetStatusText(text);
}

void MainFrameUi::FillReportTree() {
    if (frame_) frame_->Tree().FillReportTree();
}

void MainFrameUi::RefreshViews() {
    if (!frame_) return;
    frame_->List().Clear();
    frame_->Tree().FillReportTree();
}

void MainFrameUi::RefreshReportList() {
    if (frame_) frame_->List().ShowReport(frame_->Document().currentReportId);
}

ViewCommandHandler MainFrameUi::CommandHandler(ViewCommand command) {
    const auto it = offered_.find(command);
    return it == offered_.end() ? ViewCommandHandler{} : it->second;
}

CDaoViewDoc* MainFrameUi::Document() const { return frame_ ? &frame_->Document() : nullptr; }

// ---- DocumentCommandAdapter ------------------------------------------------------------

void DocumentCommandAdapter::RunLogAnalysis() { run_.Start(); }

void DocumentCommandAdapter::ReloadProject(std::int32_t mode) { doc_.ReloadProject(mode); }

void DocumentCommandAdapter::RunOperation(ViewCommand command, std::int32_t argument) {
    if (ViewCommandHandler handler = doc_.Ui().CommandHandler(command)) handler(argument);
}

bool DocumentCommandAdapter::Offers(ViewCommand command) const {
    switch (command) {
    case ViewCommand::ParseLog:
    case ViewCommand::ReloadProject:
        return true;
    case ViewCommand::Cut:
        return false;
    default:
        return static_cast<bool>(doc_.Ui().CommandHandler(command));
    }
}

} // namespace quarn
