/*
 * Builds the form that adds or edits one unit's schedule entry and turns what is chosen into a
 * ScheduleEntry. fillChoices fills seven day toggles and four choice boxes, each starting with a
 * no-data item that means "leave this setting unchanged". editEntry loads an existing entry into
 * them and remembers its id and enabled state, and enteredEntry reads them back. save checks the
 * entry through ScheduleWords and stores it through the shared UnitSchedules; the form closes only
 * when the store succeeds, so a failed save keeps what was typed.
 */
#include "schedule/ui/ScheduleFormController.h"

#include "modbus/Registers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "schedule/ui/ScheduleWords.h"
#include "schedule/ui/UnitSchedules.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include "ui_ScheduleFormController.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimeEdit>

#include <array>

namespace splitac::schedule::ui {

namespace {

// Index i of dayButtons maps to WeekDays[i], Monday first, so both must keep the same length and
// order.
constexpr std::array WeekDays{Qt::Monday, Qt::Tuesday,  Qt::Wednesday, Qt::Thursday,
                              Qt::Friday, Qt::Saturday, Qt::Sunday};

// A choice's value; nothing for "不改变".
std::optional<int> chosen(const QComboBox *box) {
    // The first item of each box is added without data, so its invalid QVariant reads as nothing.
    const QVariant value = box->currentData();
    return value.isValid() ? std::optional(value.toInt()) : std::nullopt;
}

void choose(QComboBox *box, const std::optional<int> &value) {
    // A value that no item holds gives findData -1, which qMax turns into index 0, the "unchanged"
    // item. For example, a temperature outside the panel's range shows as unchanged.
    box->setCurrentIndex(value ? qMax(0, box->findData(*value)) : 0);
}

} // namespace

ScheduleFormController::ScheduleFormController(std::shared_ptr<UnitSchedules> schedules,
                                               QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::ScheduleFormController>())
    , schedules_(std::move(schedules)) {
    ui_->setupUi(this);
    // The choices must exist before editEntry, since choose looks items up by their data.
    fillChoices();
    // A new entry starts at 07:00 with no day and nothing chosen: the user says what it does.
    timeEdit()->setTime(QTime(7, 0));
}

ScheduleFormController::~ScheduleFormController() = default;

void ScheduleFormController::fillChoices() {
    const QList<QPushButton *> days = dayButtons();
    for (qsizetype i = 0; i < days.size(); ++i) {
        days[i]->setText(ScheduleWords::dayLetter(WeekDays[i]));
        days[i]->setAccessibleName(ScheduleWords::dayName(WeekDays[i]));
        days[i]->setToolTip(ScheduleWords::dayName(WeekDays[i]));
    }
    const QString unchanged = tr("不改变");
    powerBox()->addItem(unchanged);
    // Power is held as 1 and 0 in the box; enteredEntry maps any nonzero value to on.
    powerBox()->addItem(ScheduleWords::powerText(true), 1);
    powerBox()->addItem(ScheduleWords::powerText(false), 0);
    // The panel's order of the modes.
    modeBox()->addItem(unchanged);
    for (const int mode : {modbus::mode::Automatic, modbus::mode::Cooling, modbus::mode::Drying,
                           modbus::mode::Heating, modbus::mode::FanOnly})
        modeBox()->addItem(ScheduleWords::modeText(mode), mode);
    // The panel's temperatures: no other can be chosen.
    temperatureBox()->addItem(unchanged);
    // One item for each whole degree from Minimum to Maximum inclusive.
    for (int degrees = modbus::temperature::Minimum; degrees <= modbus::temperature::Maximum;
         ++degrees)
        temperatureBox()->addItem(ScheduleWords::temperatureText(degrees), degrees);
    speedBox()->addItem(unchanged);
    for (const int speed :
         {modbus::fan::Automatic, modbus::fan::Low, modbus::fan::Medium, modbus::fan::High})
        speedBox()->addItem(ScheduleWords::speedText(speed), speed);
}

void ScheduleFormController::editEntry(const ScheduleEntry &entry) {
    // The id and enabled state are kept so enteredEntry answers them unchanged; the form has no
    // enabled control of its own.
    editedId_ = entry.id;
    editedEnabled_ = entry.enabled;
    const QList<QPushButton *> days = dayButtons();
    for (qsizetype i = 0; i < days.size(); ++i)
        days[i]->setChecked(entry.days.contains(WeekDays[i]));
    timeEdit()->setTime(entry.at);
    choose(powerBox(),
           entry.settings.power ? std::optional(*entry.settings.power ? 1 : 0) : std::nullopt);
    choose(modeBox(), entry.settings.mode);
    choose(temperatureBox(), entry.settings.temperature);
    choose(speedBox(), entry.settings.speed);
    // Before the view loads, viewDidLoad sets the title from isEditing instead.
    if (isViewLoaded())
        navigationItem()->setTitle(tr("编辑定时"));
}

QList<QPushButton *> ScheduleFormController::dayButtons() const {
    return {ui_->day1, ui_->day2, ui_->day3, ui_->day4, ui_->day5, ui_->day6, ui_->day7};
}
QTimeEdit *ScheduleFormController::timeEdit() const {
    return ui_->timeEdit;
}
QComboBox *ScheduleFormController::powerBox() const {
    return ui_->powerBox;
}
QComboBox *ScheduleFormController::modeBox() const {
    return ui_->modeBox;
}
QComboBox *ScheduleFormController::temperatureBox() const {
    return ui_->temperatureBox;
}
QComboBox *ScheduleFormController::speedBox() const {
    return ui_->speedBox;
}
QPushButton *ScheduleFormController::saveButton() const {
    return ui_->saveButton;
}
QPushButton *ScheduleFormController::cancelButton() const {
    return ui_->cancelButton;
}

ScheduleEntry ScheduleFormController::enteredEntry() const {
    ScheduleEntry entry;
    entry.id = editedId_;
    // The entry always belongs to the unit of the shared schedules, whichever entry was edited.
    entry.unit = schedules_->unit();
    entry.enabled = editedEnabled_;
    const QList<QPushButton *> days = dayButtons();
    for (qsizetype i = 0; i < days.size(); ++i) {
        if (days[i]->isChecked())
            entry.days.insert(WeekDays[i]);
    }
    const QTime time = timeEdit()->time();
    // Seconds and milliseconds are dropped, so the entry matches the HH:mm the store writes.
    entry.at = QTime(time.hour(), time.minute()); // whole minutes
    // Power is set only when chosen. The others are assigned directly, since chosen already
    // answers nothing for "unchanged".
    if (const auto power = chosen(powerBox()))
        entry.settings.power = *power != 0;
    entry.settings.mode = chosen(modeBox());
    entry.settings.temperature = chosen(temperatureBox());
    entry.settings.speed = chosen(speedBox());
    return entry;
}

void ScheduleFormController::viewDidLoad() {
    navigationItem()->setTitle(isEditing() ? tr("编辑定时") : tr("添加定时"));
    connect(saveButton(), &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton(), &QPushButton::clicked, this, [this] { dismiss(); });
    setAttribute(Qt::WA_StyledBackground, true);
    // The add-unit form's look, with the day toggles filled in the active colour when chosen.
    setStyleSheet(QStringLiteral(
        "splitac--schedule--ui--ScheduleFormController { background-color: rgb(234, 234, 234); }"
        "QComboBox, QTimeEdit { background: white; border: 1px solid rgb(200, 200, 200);"
        " border-radius: 6px; padding: 4px 8px; font-size: 15px; color: rgb(51, 51, 51); }"
        "QComboBox:focus, QTimeEdit:focus { border-color: rgb(69, 211, 251); }"
        "QComboBox::drop-down { border: none; width: 24px; }"
        "QTimeEdit::up-button, QTimeEdit::down-button { width: 20px; border: none; }"
        "QLabel { color: rgb(90, 90, 90); font-size: 13px; }"
        "QPushButton { border-radius: 8px; font-size: 16px; color: white;"
        " background-color: rgb(152, 152, 152); }"
        "QPushButton:focus { border: 2px solid rgb(40, 120, 160); }"
        "QPushButton#saveButton { background-color: rgb(69, 211, 251); }"
        "QPushButton[day=\"true\"] { background: white; color: rgb(90, 90, 90);"
        " border: 1px solid rgb(200, 200, 200); font-size: 15px; }"
        "QPushButton[day=\"true\"]:checked { background: rgb(69, 211, 251); color: white;"
        " border-color: rgb(69, 211, 251); }"
        "QPushButton[day=\"true\"]:focus { border: 2px solid rgb(40, 120, 160); }"));
}

void ScheduleFormController::showEvent(QShowEvent *event) {
    ViewController::showEvent(event);
    // An entry can be typed in from the keyboard alone: the days are ready when the form opens.
    if (!focusedOnce_) {
        focusedOnce_ = true;
        dayButtons().first()->setFocus(Qt::OtherFocusReason);
    }
}

void ScheduleFormController::keyPressEvent(QKeyEvent *event) {
    // Return in the time or a choice (they pass it on) saves; on a button the window presses
    // the button instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        save();
        event->accept();
        return;
    }
    ViewController::keyPressEvent(event);
}

void ScheduleFormController::save() {
    const ScheduleEntry entry = enteredEntry();
    // A problem is shown as a toast and the form stays open with its values.
    if (const QString problem = ScheduleWords::problemOf(entry); !problem.isEmpty()) {
        overlay::toast::showTextOnlyMessage(problem);
        return;
    }
    QString id;
    // The id answered through &id is the one emitted with saved.
    if (const platform::Error error = schedules_->save(entry, &id)) {
        // The form keeps what was typed; the user may try again or go back.
        overlay::toast::showTextOnlyMessage(tr("保存失败"), error.localizedDescription());
        return;
    }
    emit saved(id);
    closeForm();
}

void ScheduleFormController::dismiss() {
    closeForm();
}

void ScheduleFormController::closeForm() {
    // The form is popped only when it is the top controller, so a call when another controller is
    // on top leaves the stack alone.
    if (platform::ui::NavigationController *navigation = navigationController();
        navigation && navigation->topViewController() == this)
        navigation->popViewControllerAnimated(true);
}

} // namespace splitac::schedule::ui
