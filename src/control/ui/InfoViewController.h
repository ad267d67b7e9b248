#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "registry/Device.h"

#include <QPointer>

#include <memory>

namespace splitac::history {
class HistoryStore;
}

namespace splitac::control {

class HistoryChartView;

// The read-only information screen of one unit: its addressing data and last known values, one
// grouped row each, read from the record whenever the rows are drawn. It never sends anything.
class InfoViewController final : public platform::ui::ViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoViewController)
public:
    explicit InfoViewController(QWidget *parent = nullptr);
    ~InfoViewController() override;

    // The record shown (the very one the panel holds); an empty one if none was set.
    const std::shared_ptr<registry::Device> &deviceInfo() const;
    void setDeviceInfo(std::shared_ptr<registry::Device> deviceInfo);

    // Where the chart under the rows reads the unit's history (not owned; none: the chart says
    // there is no history). Set before the screen is shown.
    void setHistoryStore(history::HistoryStore *store);
    // The chart of the last 24 hours under the rows (after the view has loaded).
    HistoryChartView *historyChart() const { return historyChart_; }

    // Made on first use: grouped, from the top-left corner, as wide as the screen.
    platform::ui::TableView *tableView();

    // Draws every row again from the record; the three values are not used (the record already
    // holds them when a measurement answer arrives).
    void changeThe04OrderDataWithOutTemp(qint64 outTemp, qint64 inTemp, qint64 current);

    int numberOfSectionsInTableView(platform::ui::TableView *tableView) override;
    int numberOfRowsInSection(platform::ui::TableView *tableView, int section) override;
    platform::ui::TableViewCell *
    cellForRowAtIndexPath(platform::ui::TableView *tableView,
                          const platform::ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                 const platform::ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(platform::ui::TableView *tableView,
                                   const platform::ui::IndexPath &indexPath) override;
    double heightForHeaderInSection(platform::ui::TableView *tableView, int section) override;
    double heightForFooterInSection(platform::ui::TableView *tableView, int section) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The title and the detail text of a section's row for a record.
    static std::pair<QString, QString> rowTexts(const registry::Device &device, int section);
    int screenHeight() const;
    void placeTableView();

    mutable std::shared_ptr<registry::Device> deviceInfo_;
    platform::ui::TableView *tableView_ = nullptr;
    QPointer<history::HistoryStore> historyStore_;
    HistoryChartView *historyChart_ = nullptr; // the table's footer
};

} // namespace splitac::control
