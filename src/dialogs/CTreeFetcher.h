// "User Click Path": one visit of one visitor read from a click-path store: address, host name,
// country and location, cookie, registered user, period, the click trail as a tree and the
// downloaded files, with buttons to the visitor's previous and next visits.
#pragma once

#include <QDialog>

#include <filesystem>
#include <string>

#include "clickpath/ClickPathContext.h"
#include "clickpath/VisitLoader.h"
#include "clickpath/VisitorComments.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTreeView;

namespace quarn {

inline constexpr const char* kHiddenHitsNote =
    "**HITS WITH ERROR CODES FOR PAGES OR HITS ON RESOURCE FILES AND IMAGES NOT SHOWN**";

class CTreeFetcher : public QDialog {
    Q_OBJECT
  public:
    // Loads the visit at once; show the window only when Loaded().
    CTreeFetcher(const ClickPathContext& context, std::int32_t visit, std::filesystem::path store,
                 std::string hostName, QWidget* parent = nullptr);
    ~CTreeFetcher() override;

    // The rows of the last selection, the hits read and the visit's NB_PAGES.
    std::int32_t LoadedRows() const { return loader_.lastSelectionCount; }
    std::int32_t HitsRead() const { return loader_.hitsRead; }
    std::uint16_t NbPages() const { return loader_.nbPages; }
    bool Loaded() const { return LoadedRows() > 0 || HitsRead() > 0; }
    std::int32_t CurrentVisit() const { return loader_.visit; }

    void OnFetchDns();
    void OnPreviousVisit();
    void OnNextVisit();

    QTreeView& Tree() const { return *tree_; }
    QStandardItemModel& TreeModel() const { return *treeModel_; }
    QStandardItemModel& HitsModel() const { return *hitsModel_; }
    QPushButton& PreviousButton() const { return *previous_; }
    QPushButton& NextButton() const { return *next_; }
    QPushButton& FetchDnsButton() const { return *fetchDns_; }
    QLabel& Label(const char* name) const;
    QPlainTextEdit& CommentEdit() const { return *comment_; }

  private:
    void Fill();
    void ShowPlace();
    void ShowVisitTexts();
    void LoadComment();
    void ShowUserId();
    void SaveComment();

    ClickPathContext context_;
    std::filesystem::path store_;
    std::string hostName_;
    VisitLoader loader_;
    QLineEdit* address_ = nullptr;
    QPushButton* fetchDns_ = nullptr;
    QLabel* dns_ = nullptr;
    QLabel* country_ = nullptr;
    QLabel* cookie_ = nullptr;
    QLabel* authentic_ = nullptr;
    QLabel* userIdLabel_ = nullptr;
    QLabel* userId_ = nullptr;
    QLabel* organisation_ = nullptr;
    QLabel* spider_ = nullptr;
    QLabel* firstDate_ = nullptr;
    QLabel* lastDate_ = nullptr;
    QLabel* returning_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* treeModel_ = nullptr;
    QTableView* hits_ = nullptr;
    QStandardItemModel* hitsModel_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QLabel* commentLabel_ = nullptr;
    VisitorCommentMap comments_;
    std::string commentKey_;
    bool storedCommentShown_ = false;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
};

} // namespace quarn
