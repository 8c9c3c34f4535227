// The main window: the report tree on the left, the caption line over the report list on the
// right, the menus and tool bar whose commands go through the one view-command dispatcher, and
// the red key-help line of the status bar.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/DocumentUi.h"
#include "app/RunControl.h"
#include "app/ViewCommand.h"

class QLabel;
class QMimeData;
class QSplitter;

namespace quarn {

class CDaoViewDoc;
class CDaoListView;
class CDaoTreeView;
class CMyTextView;
class ReportCatalogue;
struct AppOptions;

// What the frame asks of the application: its own commands and the help file.
struct FrameServices {
    std::function<void()> openLogs;  // File Open (Ctrl+O)
    std::function<void()> fetchLogs; // fetch from a server
    std::function<QStringList()> recentFiles;
    std::function<void(const QString&)> openRecent;
    std::function<int(const QMimeData&)> dropFiles;
    std::filesystem::path helpFile;
    // Opens a help page ("reports.html#t-f25"); empty: the help window.
    std::function<void(const QString&)> showHelp;
};

class CMainFrameSplitter final : public QMainWindow {
  public:
    // The start size of the window.
    static constexpr int kStartWidth = 1024;
    static constexpr int kStartHeight = 720;

    // doc, commands and options must outlive the frame; options may be null.
    CMainFrameSplitter(CDaoViewDoc& doc, DocumentCommands& commands, AppOptions* options,
                       FrameServices services);
    ~CMainFrameSplitter() override;

    CDaoViewDoc& Document() const { return doc_; }
    ReportCatalogue& Catalogue() const { return *catalogue_; }
    CDaoTreeView& Tree() const { return *tree_; }
    CMyTextView& Caption() const { return *caption_; }
    CDaoListView& List() const { return *list_; }
    QLabel& KeyHelpLabel() const { return *keyHelp_; }
    QSplitter& MainSplitter() const { return *columns_; }
    QSplitter& RightSplitter() const { return *rows_; }

    // Shows the text in red (at most 255 characters, with the global-filter mark while the
    // filter mode is on) and keeps it as the text that returns after a menu prompt.
    void SetStatusText(const std::u16string& text);
    // The text the key-help line shows now.
    QString StatusText() const;

    // The view command's menu and tool-bar action; null for a command without one.
    QAction* CommandAction(ViewCommand command) const;
    // Every action of the frame by its object name ("fileOpen", "helpGeneral", ...).
    QAction* NamedAction(const QString& name) const;
    // Runs a view command's document operation (the select-project dialog reloads the
    // project with ReloadProject and mode 2).
    void Dispatch(ViewCommand command, std::int32_t argument = 0);
    // Enables each command's action when the document offers it.
    void UpdateCommandStates();

    // The help page of the current report's help key (F1), else the start page.
    QString CurrentHelpPage() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildPanes();
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void ShowOptions();
    void SearchHelp();
    void CopySelectedRows();
    void OpenHelp(const QString& page);
    QAction* AddAction(const QString& name, const QString& text, const QString& prompt);

    CDaoViewDoc& doc_;
    DocumentCommands& commands_;
    std::unique_ptr<ReportCatalogue> catalogue_;
    AppOptions* options_;
    FrameServices services_;
    CDaoListView* list_ = nullptr;
    CMyTextView* caption_ = nullptr;
    CDaoTreeView* tree_ = nullptr;
    QSplitter* columns_ = nullptr;
    QSplitter* rows_ = nullptr;
    QLabel* keyHelp_ = nullptr;
    std::u16string statusText_;
    std::map<ViewCommand, QAction*> commandActions_;
    std::map<QString, QAction*> namedActions_;
    bool sized_ = false;
};

// The view side of the document's user interface: status text, tree, list and the commands
// the dialogs layer offers. The application adds its dialogs on top.
class MainFrameUi : public DocumentUi {
  public:
    void SetFrame(CMainFrameSplitter* frame) { frame_ = frame; }
    CMainFrameSplitter* Frame() const { return frame_; }
    // A later layer offers a command (its dialog); an empty handler withdraws it.
    void Offer(ViewCommand command, ViewCommandHandler handler);

    void SetStatusText(const std::u16string& text) override;
    void FillReportTree() override;
    void RefreshViews() override;
    void RefreshReportList() override;
    ViewCommandHandler CommandHandler(ViewCommand command) override;

  protected:
    CDaoViewDoc* Document() const;

  private:
    CMainFrameSplitter* frame_ = nullptr;
    std::map<ViewCommand, ViewCommandHandler> offered_;
};

// The document operations of the view commands on the document itself: Parse Log and the
// reload run there, every other command goes to the command's offered handler.
class DocumentCommandAdapter final : public DocumentCommands {
  public:
    explicit DocumentCommandAdapter(CDaoViewDoc& doc) : doc_(doc), run_(doc) {}
    void RunLogAnalysis() override;
    void ReloadProject(std::int32_t mode) override;
    void RunOperation(ViewCommand command, std::int32_t argument) override;
    bool Offers(ViewCommand command) const override;

  private:
    CDaoViewDoc& doc_;
    DocumentRunControl run_;
};

} // namespace quarn
