#pragma once

#include "platform/ui/TableViewCell.h"
#include "schedule/ui/ScheduleRows.h"

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class ScheduleEntryCell;
}

namespace splitac::schedule::ui {

// One row of a unit's schedule list: the entry's time and days, its settings, its next run and
// its last outcome, a toggle that enables or disables it and a delete button. Tapping the row
// (or Return on it) edits the entry.
class ScheduleEntryCell final : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static const QString ReuseIdentifier;

    explicit ScheduleEntryCell(QWidget *parent = nullptr);
    ~ScheduleEntryCell() override;

    // The entry this row shows (its id).
    const QString &entryId() const { return entryId_; }
    void showRow(const ScheduleRows::Row &row);

    QLabel *timeLabel() const;
    QLabel *daysLabel() const;
    QLabel *settingsLabel() const;
    QLabel *nextRunLabel() const;
    QLabel *lastRunLabel() const;
    QPushButton *enabledButton() const;
    QPushButton *deleteButton() const;

signals:
    // The user flipped the toggle (not showRow): the entry is to be stored so.
    void enabledToggled(const QString &entryId, bool enabled);
    void deleteRequested(const QString &entryId);

private:
    std::unique_ptr<Ui::ScheduleEntryCell> ui_;
    QString entryId_;
};

} // namespace splitac::schedule::ui
