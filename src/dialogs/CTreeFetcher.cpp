#include "dialogs/CTreeFetcher.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>
#include <utility>

#include "clickpath/TrailTexts.h"
#include "output/UsersDetails.h"
#include "platform/Ansi.h"
#include "ui/WebLookupCommands.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

QString Ansi(const std::string& text) { return QString::fromStdU16String(AnsiToUtf16(text)); }

QLabel* Named(QWidget* parent, const char* name, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

std::string HitTime(std::int32_t t) {
    std::tm d{};
    SecondsToDate(t, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d]", d.tm_hour, d.tm_min, d.tm_sec);
    return buf;
}

} // namespace

CTreeFetcher::CTreeFetcher(const ClickPathContext& context, std::int32_t visit, std::filesystem::path store,
                           std::string hostName, QWidget* parent)
    : QDialog(parent), context_(context), store_(std::move(store)), hostName_(std::move(hostName)),
      loader_(context.ipv6) {
    setObjectName(QStringLiteral("userClickPath"));
    setWindowTitle(QStringLiteral("User Click Path"));
    loader_.LoadVisitor(store_, visit);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("IP:"), this), row, 0);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("address"));
    address_->setReadOnly(true);
    grid->addWidget(address_, row, 1);
    fetchDns_ = new QPushButton(QStringLiteral("Fetch DNS"), this);
    fetchDns_->setObjectName(QStringLiteral("fetchDns"));
    grid->addWidget(fetchDns_, row, 2);
    auto addLine = [&](const char* caption, const char* name, QLabel*& label) {
        ++row;
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        label = Named(this, name);
        grid->addWidget(label, row, 1, 1, 2);
    };
    addLine("DNS:", "dns", dns_);
    addLine("Country:", "country", country_);
    ++row;
    organisation_ = Named(this, "organisation", QStringLiteral("_"));
    grid->addWidget(organisation_, row, 1, 1, 2);
    addLine("Cookie:", "cookie", cookie_);
    addLine("Authentic:", "authentic", authentic_);
    ++row;
    userIdLabel_ = Named(this, "userIdLabel", QStringLiteral("User Id:"));
    grid->addWidget(userIdLabel_, row, 0);
    userId_ = Named(this, "userId");
    grid->addWidget(userId_, row, 1, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Period:"), this), row, 0);
    auto* period = new QHBoxLayout;
    firstDate_ = Named(this, "firstDate");
    lastDate_ = Named(this, "lastDate");
    period->addWidget(firstDate_);
    period->addWidget(new QLabel(QStringLiteral("-"), this));
    period->addWidget(lastDate_);
    period->addStretch(1);
    grid->addLayout(period, row, 1, 1, 2);
    ++row;
    commentLabel_ = Named(this, "commentLabel", QStringLiteral("Comment:"));
    grid->addWidget(commentLabel_, row, 0);
    comment_ = new QPlainTextEdit(this);
    comment_->setObjectName(QStringLiteral("comment"));
    comment_->setFixedHeight(48);
    grid->addWidget(comment_, row, 1, 1, 2);
    layout->addLayout(grid);
    auto* marks = new QHBoxLayout;
    spider_ = Named(this, "spider", QStringLiteral("Spider"));
    returning_ = Named(this, "returning", QStringLiteral("**Returning Visitor**"));
    marks->addWidget(spider_);
    marks->addWidget(returning_);
    marks->addStretch(1);
    layout->addLayout(marks);

    treeModel_ = new QStandardItemModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("trail"));
    tree_->setModel(treeModel_);
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tree_, 2);

    layout->addWidget(new QLabel(QStringLiteral("Downloaded Files (hits):"), this));
    hitsModel_ = new QStandardItemModel(0, 4, this);
    hitsModel_->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("File"),
                                           QStringLiteral("Code"), QStringLiteral("Size (kb)")});
    hits_ = new QTableView(this);
    hits_->setObjectName(QStringLiteral("hits"));
    hits_->setModel(hitsModel_);
    hits_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    hits_->setSelectionBehavior(QAbstractItemView::SelectRows);
    hits_->verticalHeader()->hide();
    const int widths[] = {80, 350, 80, 110};
    for (int c = 0; c < 4; ++c)
        hits_->setColumnWidth(c, widths[c]);
    layout->addWidget(hits_, 1);
    layout->addWidget(new QLabel(QString::fromLatin1(kHiddenHitsNote), this));

    auto* buttons = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("Previous Visit"), this);
    previous_->setObjectName(QStringLiteral("previousVisit"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    next_ = new QPushButton(QStringLiteral("Next Visit"), this);
    next_->setObjectName(QStringLiteral("nextVisit"));
    buttons->addWidget(previous_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addStretch(1);
    buttons->addWidget(next_);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("F1 = HELP"), this));

    connect(fetchDns_, &QPushButton::clicked, this, &CTreeFetcher::OnFetchDns);
    connect(previous_, &QPushButton::clicked, this, &CTreeFetcher::OnPreviousVisit);
    connect(next_, &QPushButton::clicked, this, &CTreeFetcher::OnNextVisit);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 640);

    previous_->setEnabled(loader_.hasEarlier);
    next_->setEnabled(loader_.hasLater);
    organisation_->clear();
    spider_->setVisible(loader_.spider);
    dns_->setText(Ansi(hostName_));
    Fill();
    LoadComment();
    ShowUserId();
    connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
        if (comment_->toPlainText().size() > static_cast<qsizetype>(kVisitorCommentMax)) {
            QString text = comment_->toPlainText().left(static_cast<qsizetype>(kVisitorCommentMax));
            comment_->setPlainText(text);
            comment_->moveCursor(QTextCursor::End);
        }
    });
}

CTreeFetcher::~CTreeFetcher() { SaveComment(); }

void CTreeFetcher::LoadComment() {
    commentKey_ = VisitorCommentKey(loader_.regUser, loader_.cookie);
    if (commentKey_.empty() || context_.commentsFile.empty()) {
        comment_->setEnabled(false);
        comment_->hide();
        commentLabel_->hide();
        return;
    }
    ReadVisitorComments(context_.commentsFile, comments_);
    auto it = comments_.find(commentKey_);
    if (it != comments_.end() && !it->second.empty()) {
        comment_->setPlainText(QString::fromStdU16String(it->second));
        storedCommentShown_ = true;
    }
}

// The visitor's user id from the users' details: by its registered user name when it has one,
// else by its cookie. The line stays hidden when none is known.
void CTreeFetcher::ShowUserId() {
    userIdLabel_->hide();
    userId_->hide();
    if (context_.usersDetailsFolder.empty()) return;
    const auto known = [](const std::string& text) { return !text.empty() && text != "none"; };
    const UsersDetailsFiles files(context_.usersDetailsFolder);
    IdentityUserMap ids;
    std::string key;
    if (known(loader_.regUser)) {
        key = loader_.regUser;
        files.ReadAuthUserIds(ids);
    } else if (known(loader_.cookie)) {
        key = loader_.cookie;
        files.ReadCookieUserIds(ids);
    }
    const auto found = ids.find(key);
    if (key.empty() || found == ids.end() || found->second.empty()) return;
    userId_->setText(Ansi(found->second));
    userIdLabel_->show();
    userId_->show();
}

void CTreeFetcher::SaveComment() {
    if (commentKey_.empty() || context_.commentsFile.empty()) return;
    const std::u16string text =
        comment_->toPlainText().left(static_cast<qsizetype>(kVisitorCommentMax)).toStdU16String();
    if (text.empty() && !storedCommentShown_) return;
    comments_[commentKey_] = text;
    WriteVisitorComments(context_.commentsFile, comments_);
}

QLabel& CTreeFetcher::Label(const char* name) const { return *findChild<QLabel*>(QString::fromLatin1(name)); }

void CTreeFetcher::ShowPlace() {
    address_->setText(Ansi(loader_.address));
    const VisitorPlace place = VisitorPlaceOf(context_, loader_.address);
    country_->setText(Ansi(place.country));
    if (place.organisationShown) organisation_->setText(Ansi(place.organisation));
}

void CTreeFetcher::ShowVisitTexts() {
    firstDate_->setText(Ansi(loader_.firstDate));
    lastDate_->setText(Ansi(loader_.lastDate));
    cookie_->setText(loader_.cookie.empty() ? QStringLiteral("none") : Ansi(loader_.cookie));
    authentic_->setText(loader_.regUser.empty() ? QStringLiteral("none") : Ansi(loader_.regUser));
    returning_->setVisible(loader_.returning);
}

void CTreeFetcher::Fill() {
    hitsModel_->removeRows(0, hitsModel_->rowCount());
    for (const VisitFileHit& h : loader_.hits) {
        char code[16], size[32];
        std::snprintf(code, sizeof code, "%d", h.code);
        std::snprintf(size, sizeof size, "%8.2f", h.sizeKb);
        QList<QStandardItem*> items{new QStandardItem(Ansi(HitTime(h.time))), new QStandardItem(Ansi(h.file)),
                                    new QStandardItem(QString::fromLatin1(code)),
                                    new QStandardItem(QString::fromLatin1(size))};
        items[2]->setTextAlignment(Qt::AlignCenter);
        hitsModel_->appendRow(items);
    }
    treeModel_->clear();
    TrailTextContext texts{&loader_.tables, loader_.sameDay, context_.unicode, context_.aliasMode,
                           context_.aliases};
    const std::vector<TrailItem> items = LayOutTrail(loader_.roots, texts);
    std::vector<QStandardItem*> made;
    made.reserve(items.size());
    for (const TrailItem& item : items) {
        auto* node = new QStandardItem(QString::fromStdU16String(item.text));
        node->setEditable(false);
        if (item.parent < 0)
            treeModel_->appendRow(node);
        else
            made[static_cast<std::size_t>(item.parent)]->appendRow(node);
        made.push_back(node);
    }
    tree_->expandAll();
    ShowPlace();
    ShowVisitTexts();
}

void CTreeFetcher::OnFetchDns() {
    const std::string address = loader_.address;
    std::string name = "Unresolved";
    WebLookupProgress busy(QStringLiteral("Fetching the host name, please wait"), this);
    const ClickPathContext& c = context_;
    const bool done = busy.Run([&](const std::atomic<bool>&) {
        name =
            LookUpWithTimeout(address, c.dnsTimeout, c.resolver ? c.resolver : NameResolver(ResolveHostName));
    });
    hostName_ = done ? name : std::string("Unresolved");
    dns_->setText(Ansi(hostName_));
}

void CTreeFetcher::OnPreviousVisit() {
    const auto& visits = loader_.visits;
    auto it = visits.lower_bound(loader_.visit);
    if (it != visits.begin() && !visits.empty()) {
        --it;
        loader_.ShowVisit(store_, *it);
        next_->setEnabled(true);
    } else {
        next_->setEnabled(visits.upper_bound(loader_.visit) != visits.end());
        loader_.ShowVisit(store_, loader_.visit);
    }
    previous_->setEnabled(!visits.empty() && loader_.visit != *visits.begin());
    Fill();
}

void CTreeFetcher::OnNextVisit() {
    const auto& visits = loader_.visits;
    auto it = visits.upper_bound(loader_.visit);
    if (it != visits.end()) {
        loader_.ShowVisit(store_, *it);
        previous_->setEnabled(it != visits.begin());
        next_->setEnabled(std::next(it) != visits.end());
    } else {
        previous_->setEnabled(!visits.empty());
        next_->setEnabled(false);
        loader_.ShowVisit(store_, loader_.visit);
    }
    Fill();
}

} // namespace quarn
