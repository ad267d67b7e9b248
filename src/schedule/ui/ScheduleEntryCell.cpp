#include "schedule/ui/ScheduleEntryCell.h"

#include "ui_ScheduleEntryCell.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace splitac::schedule::ui {

const QString ScheduleEntryCell::ReuseIdentifier = QStringLiteral("scheduleEntryCell");

ScheduleEntryCell::ScheduleEntryCell(QWidget *parent)
    : TableViewCell(ReuseIdentifier, parent)
    , ui_(std::make_unique<Ui::ScheduleEntryCell>()) {
    ui_->setupUi(this);
    // Tab stops on the row (Return edits it), then on its toggle and its delete button.
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(69, 211, 251));
    setPalette(palette);
    deleteButton()->setToolTip(tr("删除"));
    // clicked, not toggled: only the user's flip is stored, not showRow's.
    connect(enabledButton(), &QPushButton::clicked, this,
            [this](bool checked) { emit enabledToggled(entryId_, checked); });
    connect(deleteButton(), &QPushButton::clicked, this,
            [this] { emit deleteRequested(entryId_); });
}

ScheduleEntryCell::~ScheduleEntryCell() = default;

void ScheduleEntryCell::showRow(const ScheduleRows::Row &row) {
    entryId_ = row.id;
    timeLabel()->setText(row.time);
    daysLabel()->setText(row.days);
    settingsLabel()->setText(row.settings);
    nextRunLabel()->setText(row.nextRun);
    lastRunLabel()->setText(row.lastRun);
    {
        const QSignalBlocker quiet(enabledButton());
        enabledButton()->setChecked(row.enabled);
    }
    enabledButton()->setText(row.enabled ? tr("已启用") : tr("已停用"));
    // The toggle's name stays; its checked state says whether the entry runs.
    enabledButton()->setAccessibleName(tr("启用 %1").arg(row.time));
    enabledButton()->setToolTip(row.enabled ? tr("点按停用") : tr("点按启用"));
    deleteButton()->setAccessibleName(tr("删除 %1").arg(row.time));
    // A disabled entry is greyed, its toggle still at hand.
    const QString timeColor = row.enabled ? QStringLiteral("#333333") : QStringLiteral("#b0b0b0");
    timeLabel()->setStyleSheet(QStringLiteral("font-size: 22px; color: %1;").arg(timeColor));
    setAccessibleName(row.spoken());
}

QLabel *ScheduleEntryCell::timeLabel() const {
    return ui_->timeLabel;
}
QLabel *ScheduleEntryCell::daysLabel() const {
    return ui_->daysLabel;
}
QLabel *ScheduleEntryCell::settingsLabel() const {
    return ui_->settingsLabel;
}
QLabel *ScheduleEntryCell::nextRunLabel() const {
    return ui_->nextRunLabel;
}
QLabel *ScheduleEntryCell::lastRunLabel() const {
    return ui_->lastRunLabel;
}
QPushButton *ScheduleEntryCell::enabledButton() const {
    return ui_->enabledButton;
}
QPushButton *ScheduleEntryCell::deleteButton() const {
    return ui_->deleteButton;
}

} // namespace splitac::schedule::ui
