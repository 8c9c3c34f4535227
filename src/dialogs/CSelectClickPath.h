// "Click Path": the visitors behind one report row, one line each, sortable by any column
// (possible extra spiders in orange). A click opens that visitor's click path; the menu copies
// rows and shows only the possible extra spiders; F8 asks for the average click trail.
#pragma once

#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clickpath/ClickPathContext.h"
#include "clickpath/RobotListProposals.h"
#include "clickpath/VisitorListRows.h"
#include "ui/CResizingDialog.h"

class QAction;
class QLabel;
class QTableView;

namespace quarn {

inline constexpr const char* kPagesLimitText = "The number of pages exceeds the limit; no data is available ";
inline constexpr const char* kMarkedLegend =
    "The IP adresses preceeded by a * concern visitors who did several clicks within 60 seconds; Google "
    "probably did not charge these ones";

class VisitorListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    VisitorListModel(VisitorListRows& rows, std::vector<QString> headers, bool starMarked, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The kept rows shown, in display order.
    const std::vector<std::size_t>& Order() const { return order_; }
    void SetOrder(std::vector<std::size_t> order);
    // The rows' marks changed: every cell is drawn again (selection and current row stay).
    void MarksChanged();
    std::size_t KeptRow(int row) const { return order_[static_cast<std::size_t>(row)]; }

  private:
    VisitorListRows& rows_;
    std::vector<QString> headers_;
    std::vector<std::size_t> order_;
    bool starMarked_;
};

inline constexpr const char* kUserAgentQuestion =
    "Quarn can parse your log files faster if the program tries to match a segment of the user agent's name "
    "rather than an IP range in order to detect a spider. Quarn can try to search in your log file(s) the "
    "user "
    "agent associated with this IP.Do you wish to proceed? (answer 'no' if using the IP is OK for you)";
inline constexpr const char* kNoPatternText = "no pattern was found";
inline constexpr const char* kSpiderAddedText =
    "Change done; this visitor will be considered as a spider the next time that you scan your log file(s)";

// The spider dialogs the visitor list hands its proposals to.
class VisitorSpiderDialogs {
  public:
    virtual ~VisitorSpiderDialogs() = default;
    // The user agent the address used in the logs; empty when none was found.
    virtual std::string FindUserAgent(const std::string& address) = 0;
    // "Adding a spider" preset with the address, the pattern and the range (null: none); true
    // when a spider was added and saved.
    virtual bool AddSpider(const std::string& address, const std::string& pattern,
                           const ProposedSpiderRange* range) = 0;
    // "Adding several spiders" with the ranges; false when the user cancelled.
    virtual bool AddBulkSpiders(const std::vector<ProposedSpiderRange>& ranges) = 0;
};

class CSelectClickPath : public CResizingDialog {
    Q_OBJECT
  public:
    struct Source {
        std::vector<std::vector<std::string>> lines;
        std::vector<std::int32_t> visitNumbers; // one per line that is not an AOL group
        std::vector<std::int32_t> flags;
        std::set<std::int32_t> marked;
        std::vector<std::string> keys;
        std::string rowKey;
        bool cityColumn = false;
        int column0Mode = 1; // 2: "Cookie/IP"
    };
    // Opens the one-visitor window of a visit; false when it loaded nothing (its NB_PAGES then).
    using VisitWindow = std::function<bool(std::int32_t visit, std::uint16_t& nbPages)>;
    // The raw log line of an address at a time; otherFiles lets the user pick files.
    using LogLineSearch = std::function<std::optional<std::string>(const std::string& address,
                                                                   std::int32_t time, bool otherFiles)>;
    using AverageTrail = std::function<void(const CSelectClickPath&)>;

    CSelectClickPath(const ClickPathContext& context, Source source, QWidget* parent = nullptr);

    void SetVisitWindow(VisitWindow window) { visitWindow_ = std::move(window); }
    void SetLogLineSearch(LogLineSearch search) { logLineSearch_ = std::move(search); }
    void SetAverageTrail(AverageTrail trail);
    // The spider commands, with the folder of the robot list files (not owned).
    void SetSpiderDialogs(VisitorSpiderDialogs* dialogs, std::filesystem::path robotListFolder);
    void FlagCurrentVisitor();
    void ConfirmOrangeLines();

    // The list's commands.
    void OnClickVisitor(int row);
    void OnHeaderClick(int column);
    bool CopyRows(bool allRows);
    std::string CopyText(bool allRows) const;
    void DisplayPossibleSpiders(bool only);
    int DisplayMode() const { return displayMode_; }

    const Source& SourceLines() const { return source_; }
    const VisitorListRows& Rows() const { return rows_; }
    QTableView& List() const { return *list_; }
    VisitorListModel& Model() const { return *model_; }
    QAction& Action(int command) const;
    QAction& AverageTrailAction() const { return *f8_; }
    bool HintsShown() const { return hintsShown_; }

  protected:
    void OnInitDialog() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Sort(int column, bool flip);
    std::vector<std::size_t> SelectedKeptRows() const;

    ClickPathContext context_;
    Source source_;
    VisitorListRows rows_;
    QTableView* list_ = nullptr;
    VisitorListModel* model_ = nullptr;
    QLabel* hint1_ = nullptr;
    QLabel* hint2_ = nullptr;
    std::vector<QAction*> actions_;
    QAction* f8_ = nullptr;
    VisitWindow visitWindow_;
    LogLineSearch logLineSearch_;
    AverageTrail averageTrail_;
    VisitorSpiderDialogs* spiders_ = nullptr;
    std::filesystem::path robotFolder_;
    void MarkFlagged(const std::vector<ProposedSpiderRange>& ranges);
    int displayMode_ = 0;
    int firstHeight_ = -1;
    bool hintsShown_ = true;
    bool marked_ = false;
};

} // namespace quarn
