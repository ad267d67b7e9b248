/*
 * Runs a unit's schedule screen on top of a table. The rows come from a UnitSchedules that is
 * shared with every entry form this screen opens, and each change goes through that object before
 * the rows are rebuilt. reload reads the store, the run log and the agent's presence and updates
 * the notice and the empty hint; showRows only rebuilds rows_ from what was last read and reloads
 * the table. A timer repeats reload while the screen is shown and stops when it hides. Cells
 * forward their toggle and delete signals here, and a tapped row opens the form for its entry.
 */
#include "schedule/ui/ScheduleViewController.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/BackgroundFill.h"
#include "platform/ui/BarButtonItemExtension.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "schedule/ui/ScheduleEntryCell.h"
#include "schedule/ui/ScheduleFormController.h"
#include "schedule/ui/ScheduleWords.h"
#include "schedule/ui/UnitSchedules.h"
#include "ui/overlay/LumoProgressHUDToast.h"

#include "ui_ScheduleViewController.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace splitac::schedule::ui {

using platform::ui::AlertAction;
using platform::ui::AlertActionStyle;
using platform::ui::AlertController;
using platform::ui::AlertControllerStyle;

// The UnitSchedules made here is passed by shared pointer to each form, so an entry saved there is
// already in its cache when this screen shows again.
ScheduleViewController::ScheduleViewController(ScheduleContext context, UnitKey unit,
                                               const QString &unitName, QWidget *parent)
    : ViewController(parent)
    , ui_(std::make_unique<Ui::ScheduleViewController>())
    , schedules_(std::make_shared<UnitSchedules>(std::move(context), std::move(unit)))
    , unitName_(unitName)
    , refresh_(new QTimer(this)) {
    ui_->setupUi(this);
    tableView()->setDataSource(this);
    tableView()->setDelegate(this);
    // The timer only gets its interval here; showEvent starts it.
    refresh_->setInterval(RefreshMilliseconds);
    connect(refresh_, &QTimer::timeout, this, &ScheduleViewController::reload);
}

ScheduleViewController::~ScheduleViewController() = default;

platform::ui::TableView *ScheduleViewController::tableView() const {
    return ui_->tableView;
}
QLabel *ScheduleViewController::agentNoticeLabel() const {
    return ui_->agentNoticeLabel;
}
QLabel *ScheduleViewController::unitLabel() const {
    return ui_->unitLabel;
}
QAbstractButton *ScheduleViewController::addButton() const {
    return addButton_;
}

void ScheduleViewController::viewDidLoad() {
    navigationItem()->setTitle(tr("定时"));
    unitLabel()->setText(unitName_);
    agentNoticeLabel()->setText(ScheduleWords::noAgentText());
    agentNoticeLabel()->hide();
    // The delete lambda captures the cell, so the sheet opens from that row's own delete button.
    tableView()->registerCell(ScheduleEntryCell::ReuseIdentifier, [this] {
        auto *cell = new ScheduleEntryCell;
        // Bound once per row widget; the row's entry is read when the signal comes.
        connect(cell, &ScheduleEntryCell::enabledToggled, this,
                &ScheduleViewController::setEntryEnabled);
        connect(cell, &ScheduleEntryCell::deleteRequested, this,
                [this, cell](const QString &id) { deleteEntry(id, cell->deleteButton()); });
        return cell;
    });
    // Of the items made for the bar, the last one whose custom view is a button is kept as
    // addButton_; until this runs, addButton returns null.
    const QList<platform::ui::BarButtonItem *> add = extension::itemWithTarget(
        this, [this] { addEntry(); }, QStringLiteral("addDevice"), QStringLiteral("addDevice"), -8,
        tr("添加定时"));
    for (platform::ui::BarButtonItem *item : add) {
        if (auto *button = qobject_cast<QAbstractButton *>(item->customView()))
            addButton_ = button;
    }
    navigationItem()->setRightBarButtonItems(add);
    tableView()->setSeparatorStyle(platform::ui::TableView::SeparatorStyle::None);
    // The hint sits in the table footer, below any rows; reload sets or clears its text.
    emptyLabel_ = new QLabel;
    emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(
        QStringLiteral("font-size: 14px; color: rgb(152, 152, 152); padding: 40px 24px;"));
    tableView()->setTableFooterView(emptyLabel_);
    platform::ui::fillBackground(this, QColor(234, 234, 234));
    // The first fill, done after the labels and the table's cell factory exist.
    reload();
}

void ScheduleViewController::showEvent(QShowEvent *event) {
    ViewController::showEvent(event);
    // Back from the form, or after a while away: what is stored and run now.
    if (isViewLoaded())
        reload();
    refresh_->start();
}

void ScheduleViewController::hideEvent(QHideEvent *event) {
    // Stopped first, so no refresh runs while the screen is hidden.
    refresh_->stop();
    ViewController::hideEvent(event);
}

void ScheduleViewController::reload() {
    const platform::Error error = schedules_->reload();
    // A file that cannot be read is told once per screen; the store has moved it aside.
    if (error && !unreadableTold_) {
        unreadableTold_ = true;
        overlay::toast::showTextOnlyMessage(tr("定时文件无法读取"), error.localizedDescription());
    }
    agentNoticeLabel()->setVisible(!schedules_->agentRunning());
    // The table shows its footer whatever it holds: the hint is emptied instead of hidden.
    if (emptyLabel_)
        emptyLabel_->setText(schedules_->entries().isEmpty() ? tr("还没有定时,点右上角的 + 添加")
                                                             : QString());
    showRows();
}

void ScheduleViewController::showRows() {
    // rows() reads the current time, so the next-run texts follow the clock even when the file is
    // not read again.
    rows_ = schedules_->rows();
    tableView()->reloadData();
}

void ScheduleViewController::addEntry() {
    openForm(new ScheduleFormController(schedules_));
}

void ScheduleViewController::editEntry(const QString &entryId) {
    // Looks in the cache of the last reload; an id that is no longer there opens nothing.
    const std::optional<ScheduleEntry> entry = schedules_->entry(entryId);
    if (!entry)
        return;
    auto *form = new ScheduleFormController(schedules_);
    form->editEntry(*entry);
    openForm(form);
}

void ScheduleViewController::openForm(ScheduleFormController *form) {
    // Without a navigation controller the form, which has no parent, would be shown nowhere, so it
    // is deleted at once.
    if (platform::ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(form, true);
    else
        delete form;
}

void ScheduleViewController::setEntryEnabled(const QString &entryId, bool enabled) {
    const platform::Error error = schedules_->setEnabled(entryId, enabled);
    // On failure setEnabled leaves the cache as last read, so the rebuilt rows set the toggle back
    // to its stored state.
    if (error)
        tellNotSaved(error);
    // Later, not from inside the toggle's own click: the rows are refilled.
    QTimer::singleShot(0, this, &ScheduleViewController::showRows);
}

void ScheduleViewController::deleteEntry(const QString &entryId, QWidget *sender) {
    const std::optional<ScheduleEntry> entry = schedules_->entry(entryId);
    if (!entry)
        return;
    // The sheet's message names the entry with the same time, days and settings words that its row
    // uses.
    auto *sheet = AlertController::alertControllerWithTitle(
        tr("删除定时"),
        entry->at.toString(QStringLiteral("HH:mm")) + u' ' + ScheduleWords::daysText(entry->days) +
            u' ' + ScheduleWords::settingsText(entry->settings),
        AlertControllerStyle::ActionSheet);
    sheet->setSourceView(sender);
    sheet->addAction(AlertAction::actionWithTitle(
        tr("删除"), AlertActionStyle::Destructive, [self = QPointer(this), entryId](AlertAction *) {
            if (!self) // the sheet is the window's and may outlive this screen
                return;
            if (const platform::Error error = self->schedules_->remove(entryId))
                self->tellNotSaved(error);
            // Reloaded even after a failed removal, so that the rows, the empty hint and the agent
            // notice match what is stored.
            self->reload();
        }));
    sheet->addAction(AlertAction::actionWithTitle(tr("取消"), AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

void ScheduleViewController::tellNotSaved(const platform::Error &error) {
    overlay::toast::showTextOnlyMessage(tr("保存失败"), error.localizedDescription());
}

// A single section is assumed: the section number is ignored.
int ScheduleViewController::numberOfRowsInSection(platform::ui::TableView *, int) {
    return int(rows_.size());
}

platform::ui::TableViewCell *
ScheduleViewController::cellForRowAtIndexPath(platform::ui::TableView *tableView,
                                              const platform::ui::IndexPath &indexPath) {
    auto *cell = static_cast<ScheduleEntryCell *>(tableView->dequeueReusableCellWithIdentifier(
        ScheduleEntryCell::ReuseIdentifier, indexPath));
    // For an index outside rows_, the dequeued cell is returned without being filled.
    if (indexPath.row >= 0 && indexPath.row < rows_.size())
        cell->showRow(rows_.at(indexPath.row));
    return cell;
}

double ScheduleViewController::heightForRowAtIndexPath(platform::ui::TableView *,
                                                       const platform::ui::IndexPath &) {
    return RowHeight;
}

void ScheduleViewController::didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                                     const platform::ui::IndexPath &indexPath) {
    // Deselected first. The row's id is then looked up again, so a row whose entry has vanished
    // opens nothing.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= 0 && indexPath.row < rows_.size())
        editEntry(rows_.at(indexPath.row).id);
}

} // namespace splitac::schedule::ui
