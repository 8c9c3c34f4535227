#include "dialogs/CGlobalActionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/CDaoViewDoc.h"
#include "dialogs/DialogText.h"
#include "dialogs/ScopeActionDlg.h"
#include "goals/ActionCombineActions.h"
#include "goals/GlobalFilterEditor.h"
#include "platform/Messages.h"

namespace quarn {

namespace {

std::string_view TargetLabel(GoalTargetKind kind) {
    switch (kind) {
    case GoalTargetKind::kText: return "Page or directory:";
    case GoalTargetKind::kZone: return "Zone:";
    case GoalTargetKind::kEngine: return "Search engine:";
    case GoalTargetKind::kSystem: return "Operating system:";
    case GoalTargetKind::kDays: return "Number of days:";
    case GoalTargetKind::kCompare: return "Number:";
    case GoalTargetKind::kMembers: return "Actions combined:";
    case GoalTargetKind::kNone: break;
    }
    return {};
}

std::int32_t TypeOf(const ActionDef& goal) { return goal.evaluator ? goal.evaluator->Type() : 0; }
std::string OperatorOf(const ActionDef& goal) { return goal.evaluator ? goal.evaluator->Operator() : std::string(); }

// Whether what the editor keeps of two goals differs.
bool SameGoal(const ActionDef& a, const ActionDef& b) {
    return TypeOf(a) == TypeOf(b) && OperatorOf(a) == OperatorOf(b) && a.target_text == b.target_text &&
           a.shortDescription == b.shortDescription && a.longDescription == b.longDescription &&
           a.typicalReport == b.typicalReport && a.b_percent == b.b_percent && ScopeOfGoal(a) == ScopeOfGoal(b);
}

} // namespace

CGlobalActionsDlg::CGlobalActionsDlg(CDaoViewDoc& doc, QWidget* parent) : CResizingDialog(parent), doc_(doc) {
    setWindowTitle(QStringLiteral("Actions (Conversion Goals)"));
    list_ = new QTableWidget(0, 4, this);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("Id"), QStringLiteral("Type"), QStringLiteral("Target"), QStringLiteral("Short Description")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 40);
    list_->setColumnWidth(1, 180);
    list_->setColumnWidth(2, 200);
    list_->horizontalHeader()->setStretchLastSection(true);

    type_ = new QComboBox(this);
    for (const GoalTypeInfo& t : GoalTypes())
        type_->addItem(QString::fromUtf8(t.name.data(), static_cast<qsizetype>(t.name.size())), t.type);
    type_->setCurrentIndex(-1);
    targetLabel_ = new QLabel(this);
    targetEdit_ = new QLineEdit(this);
    targetEdit_->setMaxLength(255);
    targetList_ = new QComboBox(this);
    operator_ = new QComboBox(this);
    members_ = new QListWidget(this);
    members_->setMaximumHeight(90);
    short_ = new QLineEdit(this);
    long_ = new QLineEdit(this);
    short_->setMaxLength(255);
    long_->setMaxLength(255);
    report_ = new QComboBox(this);
    report_->addItem(QStringLiteral("(none)"), -1);
    for (const auto& [id, def] : doc_.project.reportDefinitions)
        report_->addItem(QStringLiteral("%1 - %2").arg(id).arg(AnsiToQt(def.name)), id);
    percent_ = new QCheckBox(QStringLiteral("Show as percentage"), this);
    percent_->setChecked(true);
    scopeList_ = new QComboBox(this);
    scopeList_->addItems({QStringLiteral("Any visit"), QStringLiteral("Extended scope (first visit, cost, revenue)")});
    scopeButton_ = new QPushButton(QStringLiteral("Scope..."), this);
    scopeButton_->setEnabled(false);

    auto* editor = new QGridLayout;
    int row = 0;
    editor->addWidget(new QLabel(QStringLiteral("Type:"), this), row, 0);
    editor->addWidget(type_, row++, 1, 1, 2);
    editor->addWidget(targetLabel_, row, 0);
    editor->addWidget(operator_, row, 1);
    editor->addWidget(targetEdit_, row, 2);
    editor->addWidget(targetList_, row++, 2);
    editor->addWidget(members_, row++, 1, 1, 2);
    editor->addWidget(new QLabel(QStringLiteral("Short description:"), this), row, 0);
    editor->addWidget(short_, row++, 1, 1, 2);
    editor->addWidget(new QLabel(QStringLiteral("Long description:"), this), row, 0);
    editor->addWidget(long_, row++, 1, 1, 2);
    editor->addWidget(new QLabel(QStringLiteral("Target report:"), this), row, 0);
    editor->addWidget(report_, row, 1);
    editor->addWidget(percent_, row++, 2);
    editor->addWidget(new QLabel(QStringLiteral("Scope:"), this), row, 0);
    editor->addWidget(scopeList_, row, 1);
    editor->addWidget(scopeButton_, row++, 2, Qt::AlignLeft);
    editor->setColumnStretch(2, 1);

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* del = new QPushButton(QStringLiteral("Delete"), this);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(editor);
    layout->addLayout(buttons);
    resize(760, 560);

    OnTypeChanged(-1);
    connect(type_, qOverload<int>(&QComboBox::activated), this, &CGlobalActionsDlg::OnTypeChanged);
    connect(list_, &QTableWidget::itemSelectionChanged, this, &CGlobalActionsDlg::OnRowSelected);
    connect(scopeList_, qOverload<int>(&QComboBox::activated), this, &CGlobalActionsDlg::OnScopeChanged);
    connect(scopeButton_, &QPushButton::clicked, this, &CGlobalActionsDlg::OpenScope);
    connect(add, &QPushButton::clicked, this, &CGlobalActionsDlg::OnAdd);
    connect(del, &QPushButton::clicked, this, &CGlobalActionsDlg::OnDelete);
    connect(save, &QPushButton::clicked, this, &CGlobalActionsDlg::OnSave);
    connect(exit, &QPushButton::clicked, this, &CGlobalActionsDlg::OnExit);
}

bool CGlobalActionsDlg::Run(std::vector<ActionDef>& goals, std::int32_t preselectId) {
    goals_ = &goals;
    cancelled_ = true;
    FillList();
    const std::int32_t preset = preselectId != 0 ? preselectId : preset_;
    const std::vector<std::size_t> chosen = PresetGoalRows(goals, preset);
    for (int r = 0; r < list_->rowCount(); ++r)
        if (std::find(chosen.begin(), chosen.end(), rowGoal_[static_cast<std::size_t>(r)]) != chosen.end())
            list_->selectionModel()->select(list_->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (runDialog)
        runDialog(*this);
    else
        exec();
    goals_ = nullptr;
    return cancelled_;
}

void CGlobalActionsDlg::FillList() {
    const QSignalBlocker block(list_);
    list_->setRowCount(0);
    rowGoal_.clear();
    if (goals_ == nullptr) return;
    for (std::size_t i = 0; i < goals_->size(); ++i) {
        const ActionDef& g = (*goals_)[i];
        if (g.deleted) continue;
        const int row = list_->rowCount();
        list_->insertRow(row);
        list_->setItem(row, 0, new QTableWidgetItem(QString::number(g.id)));
        list_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(GoalTypeName(TypeOf(g)))));
        list_->setItem(row, 2, new QTableWidgetItem(AnsiToQt(GoalListTarget(g))));
        list_->setItem(row, 3, new QTableWidgetItem(AnsiToQt(g.shortDescription)));
        rowGoal_.push_back(i);
    }
}

std::int32_t CGlobalActionsDlg::SelectedGoal() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.size() != 1 || goals_ == nullptr) return -1;
    const int row = rows.front().row();
    return row >= 0 && row < static_cast<int>(rowGoal_.size()) ? static_cast<std::int32_t>(rowGoal_[row]) : -1;
}

std::int32_t CGlobalActionsDlg::CurrentType() const {
    return type_->currentIndex() < 0 ? 0 : type_->currentData().toInt();
}

std::int16_t CGlobalActionsDlg::CurrentReport() const {
    return static_cast<std::int16_t>(report_->currentIndex() < 0 ? -1 : report_->currentData().toInt());
}

void CGlobalActionsDlg::OnTypeChanged(int position) {
    if (type_->currentIndex() != position) type_->setCurrentIndex(position);
    const GoalTypeInfo* info = position < 0 ? nullptr : GoalTypeOf(CurrentType());
    const GoalTargetKind kind = info ? info->target : GoalTargetKind::kNone;
    const std::string_view label = TargetLabel(kind);
    targetLabel_->setText(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    targetEdit_->setVisible(kind == GoalTargetKind::kText || kind == GoalTargetKind::kDays ||
                            kind == GoalTargetKind::kCompare);
    targetList_->clear();
    std::vector<std::string> names;
    if (kind == GoalTargetKind::kZone) {
        const std::set<std::string>& zones = doc_.GetZoneNames();
        names.assign(zones.begin(), zones.end());
    } else if (kind == GoalTargetKind::kEngine) {
        for (const SearchEngineDef& e : doc_.GetSearchEngines()) names.push_back(e.name);
    } else if (kind == GoalTargetKind::kSystem) {
        names = FilterOperatingSystems();
    }
    for (const std::string& n : names) targetList_->addItem(AnsiToQt(n));
    targetList_->setCurrentIndex(-1);
    targetList_->setVisible(kind == GoalTargetKind::kZone || kind == GoalTargetKind::kEngine ||
                            kind == GoalTargetKind::kSystem);
    operator_->clear();
    for (const std::string& op : GoalOperators(CurrentType())) operator_->addItem(QString::fromStdString(op));
    operator_->setVisible(operator_->count() > 0);
    members_->setVisible(kind == GoalTargetKind::kMembers);
    if (kind == GoalTargetKind::kMembers) FillMembers(-1, {});
}

void CGlobalActionsDlg::FillMembers(std::int32_t editedId, const std::vector<std::int32_t>& chosen) {
    members_->clear();
    if (goals_ == nullptr) return;
    for (const ActionDef& g : *goals_) {
        if (g.deleted || g.id == editedId) continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(g.id).arg(AnsiToQt(g.shortDescription)), members_);
        item->setData(Qt::UserRole, g.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(chosen.begin(), chosen.end(), g.id) != chosen.end() ? Qt::Checked : Qt::Unchecked);
    }
}

void CGlobalActionsDlg::OnRowSelected() {
    const std::int32_t index = SelectedGoal();
    if (index >= 0) LoadEditor((*goals_)[static_cast<std::size_t>(index)]);
}

void CGlobalActionsDlg::LoadEditor(const ActionDef& goal) {
    const std::int32_t type = TypeOf(goal);
    OnTypeChanged(type_->findData(type));
    const GoalTypeInfo* info = GoalTypeOf(type);
    const GoalTargetKind kind = info ? info->target : GoalTargetKind::kNone;
    targetEdit_->clear();
    if (kind == GoalTargetKind::kMembers)
        FillMembers(goal.id, ParseMemberIds(goal.target_text));
    else if (!targetList_->isHidden())
        targetList_->setCurrentIndex(targetList_->findText(AnsiToQt(goal.target_text)));
    else
        targetEdit_->setText(AnsiToQt(goal.target_text));
    operator_->setCurrentIndex(operator_->findText(QString::fromStdString(OperatorOf(goal))));
    short_->setText(AnsiToQt(goal.shortDescription));
    long_->setText(AnsiToQt(goal.longDescription));
    const int report = report_->findData(static_cast<int>(goal.typicalReport));
    report_->setCurrentIndex(report < 0 ? 0 : report);
    percent_->setChecked(goal.b_percent);
    scope_ = ScopeOfGoal(goal);
    scopeList_->setCurrentIndex(goal.date1 > 0 ? 1 : 0);
    scopeButton_->setEnabled(goal.date1 > 0);
}

bool CGlobalActionsDlg::ReadInputs(GoalInputs& in) {
    in = {};
    in.type = CurrentType();
    bool western = true;
    auto read = [&western](const QString& text, std::string& out) {
        if (!ToWesternText(text.toStdU16String(), out)) western = false;
    };
    if (!targetList_->isHidden()) {
        if (targetList_->currentIndex() >= 0) read(targetList_->currentText(), in.targetText);
    } else if (!targetEdit_->isHidden()) {
        read(targetEdit_->text().trimmed(), in.targetText);
    }
    if (!operator_->isHidden()) in.op = operator_->currentText().toStdString();
    if (!members_->isHidden())
        for (int i = 0; i < members_->count(); ++i)
            if (members_->item(i)->checkState() == Qt::Checked)
                in.members.push_back(members_->item(i)->data(Qt::UserRole).toInt());
    read(short_->text(), in.shortDescription);
    read(long_->text(), in.longDescription);
    in.targetReport = CurrentReport();
    in.percent = percent_->isChecked();
    if (!western) ShowMessage(kWesternOnlyMessage, MsgIcon::Information);
    return western;
}

bool CGlobalActionsDlg::BuildGoal(const GoalInputs& in, ActionDef& goal) {
    ApplyGoalInputs(in, goal);
    ApplyScopeToGoal(scope_, goal);
    const DocumentGoalZones zones(doc_);
    GoalProject project;
    project.reports = &doc_.project.reportDefinitions;
    project.engines = &doc_.GetSearchEngines();
    project.zones = &zones;
    bool osGoal = false;
    std::unique_ptr<Action> prototype = BuildGoalPrototype(in.type, goal, in.op, project, osGoal);
    if (!prototype) return false;
    if (in.type == kActionCombineActions) {
        auto& combined = static_cast<ActionCombineActions&>(*prototype);
        for (std::int32_t id : in.members)
            for (const ActionDef& member : *goals_)
                if (member.id == id && member.evaluator) {
                    combined.AddChild(*member.evaluator);
                    break;
                }
    }
    goal.evaluator = std::move(prototype);
    return true;
}

void CGlobalActionsDlg::OnScopeChanged(int position) {
    if (scopeList_->currentIndex() != position) scopeList_->setCurrentIndex(position);
    if (position == 1) {
        OpenScope();
        return;
    }
    scopeButton_->setEnabled(false);
    scope_.firstVisitStart = scope_.firstVisitEnd = scope_.delay = -1;
    scope_.matchCount = 1;
}

void CGlobalActionsDlg::OpenScope() {
    scope_.targetReport = CurrentReport();
    ScopeActionDlg dialog(scope_, doc_.run.goals.markedReferrers, this);
    if (runScope)
        runScope(dialog);
    else
        dialog.exec();
    const ScopeValues& v = dialog.values();
    if (v.firstVisitStart == -1) {
        scopeList_->setCurrentIndex(0);
        scopeButton_->setEnabled(false);
        // The money values stay, also without a first-visit period.
        scope_ = v;
        scope_.firstVisitEnd = -1;
    } else {
        scope_ = v;
        scopeButton_->setEnabled(true);
    }
    const std::int32_t index = SelectedGoal();
    if (index >= 0) {
        ActionDef& goal = (*goals_)[static_cast<std::size_t>(index)];
        ApplyScopeToGoal(scope_, goal);
        if (dialog.changed()) goal.modified = true;
    }
}

void CGlobalActionsDlg::OnAdd() {
    if (goals_ == nullptr) return;
    GoalInputs in;
    if (!ReadInputs(in)) return;
    ActionDef goal;
    goal.id = NextGoalId(*goals_);
    const std::string message = GoalInputsMessage(in, goal.id);
    if (!message.empty()) {
        ShowMessage(message, MsgIcon::Information);
        return;
    }
    if (!BuildGoal(in, goal)) return;
    goals_->push_back(std::move(goal));
    FillList();
    const QSignalBlocker block(list_);
    list_->selectRow(list_->rowCount() - 1);
}

void CGlobalActionsDlg::OnDelete() {
    if (goals_ == nullptr) return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMessage("You must select the action(s) to delete from the list", MsgIcon::Information);
        return;
    }
    for (const QModelIndex& i : rows) (*goals_)[rowGoal_[static_cast<std::size_t>(i.row())]].deleted = true;
    FillList();
}

void CGlobalActionsDlg::OnSave() {
    const std::int32_t index = SelectedGoal();
    if (index >= 0) {
        ActionDef& goal = (*goals_)[static_cast<std::size_t>(index)];
        GoalInputs in;
        if (!ReadInputs(in)) return;
        const std::string message = GoalInputsMessage(in, goal.id);
        if (!message.empty()) {
            ShowMessage(message, MsgIcon::Information);
            return;
        }
        ActionDef edited = goal;
        if (BuildGoal(in, edited) && !SameGoal(edited, goal)) {
            edited.modified = true;
            goal = std::move(edited);
        }
    }
    cancelled_ = false;
    accept();
}

void CGlobalActionsDlg::OnExit() {
    cancelled_ = true;
    reject();
}

} // namespace quarn
