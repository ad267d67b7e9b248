#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "schedule/ScheduleEntry.h"
#include "schedule/ui/ScheduleContext.h"
#include "schedule/ui/ScheduleRows.h"

#include <QPointer>

#include <memory>

class QAbstractButton;
class QLabel;
class QTimer;

namespace Ui {
class ScheduleViewController;
}
namespace splitac::platform {
class Error;
}

namespace splitac::schedule::ui {

class ScheduleEntryCell;
class ScheduleFormController;
class UnitSchedules;

// A unit's schedule screen: one row per entry (days, time, settings, next run, last outcome)
// with a toggle that enables or disables it and a delete button that asks first; the bar's add
// button and a tap on a row open the entry form. Says in one line when no agent runs for the
// configuration folder, as nothing runs the entries then. The entries and their storage are
// UnitSchedules'; this screen shows and forwards.
class ScheduleViewController final : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double RowHeight = 104.0;
    // How often the open screen reads the runs and the agent's presence again.
    static constexpr int RefreshMilliseconds = 30000;

    ScheduleViewController(ScheduleContext context, UnitKey unit, const QString &unitName,
                           QWidget *parent = nullptr);
    ~ScheduleViewController() override;

    platform::ui::TableView *tableView() const;
    QLabel *agentNoticeLabel() const;
    QLabel *unitLabel() const;
    // Below the rows: how to add an entry while there is none, else empty.
    QLabel *emptyLabel() const { return emptyLabel_; }
    // The bar's add button (after the view has loaded).
    QAbstractButton *addButton() const;
    UnitSchedules &schedules() const { return *schedules_; }

    // Reads the entries, their runs and the agent's presence again and shows them.
    void reload();

    // Actions.
    void addEntry();
    void editEntry(const QString &entryId);
    void setEntryEnabled(const QString &entryId, bool enabled);
    // Asks first (a sheet from sender), then deletes.
    void deleteEntry(const QString &entryId, QWidget *sender);

    // Table.
    int numberOfRowsInSection(platform::ui::TableView *tableView, int section) override;
    platform::ui::TableViewCell *
    cellForRowAtIndexPath(platform::ui::TableView *tableView,
                          const platform::ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(platform::ui::TableView *tableView,
                                   const platform::ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                 const platform::ui::IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openForm(ScheduleFormController *form);
    // The rows' texts from the entries as last read, now.
    void showRows();
    // A change that could not be stored: told, and the rows show what is stored.
    void tellNotSaved(const platform::Error &error);

    std::unique_ptr<Ui::ScheduleViewController> ui_;
    std::shared_ptr<UnitSchedules> schedules_;
    QList<ScheduleRows::Row> rows_;
    QString unitName_;
    QLabel *emptyLabel_ = nullptr;
    QPointer<QAbstractButton> addButton_;
    QTimer *refresh_ = nullptr;
    bool unreadableTold_ = false;
};

} // namespace splitac::schedule::ui
