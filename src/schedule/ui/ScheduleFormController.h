#pragma once

#include "platform/ui/ViewController.h"
#include "schedule/ScheduleEntry.h"

#include <QList>

#include <memory>

class QComboBox;
class QPushButton;
class QTimeEdit;

namespace Ui {
class ScheduleFormController;
}

namespace splitac::schedule::ui {

class UnitSchedules;

// The form of one schedule entry, to add one or (editEntry) to edit one: the days as seven
// toggles, the time, and power, mode, set temperature and fan speed, each left unchanged unless
// chosen. Saving checks that a day and a setting are chosen (a short message otherwise, nothing
// stored), stores the entry through the unit's schedules and closes the form; a failed write is
// told and the form stays as it was typed.
class ScheduleFormController final : public platform::ui::ViewController {
    Q_OBJECT
public:
    explicit ScheduleFormController(std::shared_ptr<UnitSchedules> schedules,
                                    QWidget *parent = nullptr);
    ~ScheduleFormController() override;

    // Makes this the edit form of entry, filled with it.
    void editEntry(const ScheduleEntry &entry);
    bool isEditing() const { return !editedId_.isEmpty(); }

    // Monday first.
    QList<QPushButton *> dayButtons() const;
    QTimeEdit *timeEdit() const;
    QComboBox *powerBox() const;
    QComboBox *modeBox() const;
    QComboBox *temperatureBox() const;
    QComboBox *speedBox() const;
    QPushButton *saveButton() const;
    QPushButton *cancelButton() const;

    // The entry as the form holds it now (no id for a new one).
    ScheduleEntry enteredEntry() const;

    // Check, store, close. Also what Return does outside the buttons.
    void save();
    void dismiss();

signals:
    // Stored; the form closes next.
    void saved(const QString &entryId);

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillChoices();
    void closeForm();

    std::unique_ptr<Ui::ScheduleFormController> ui_;
    std::shared_ptr<UnitSchedules> schedules_;
    QString editedId_;
    bool editedEnabled_ = true;
    bool focusedOnce_ = false;
};

} // namespace splitac::schedule::ui
