#pragma once

#include "history/Measurement.h"
#include "history/StateChange.h"
#include "history/UnitKey.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QStackedLayout;
class QValueAxis;

namespace splitac::history {
class HistoryStore;
}

namespace splitac::control {

// A unit's last 24 hours from the history store: outlet and return air temperature (degrees,
// left axis) and current (mA, right axis) over local time, with the power as a step line at the
// foot of the chart and a marker at each change of the unit's settings. Points the store adds
// for the unit join at once. Without points (or without a store) a sentence says so instead.
class HistoryChartView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryChartView)
public:
    static constexpr std::chrono::hours Span{24};
    using Clock = std::function<QDateTime()>;

    explicit HistoryChartView(QWidget *parent = nullptr);
    ~HistoryChartView() override;

    // Shows this unit's history and follows what the store adds; the store is not owned.
    void setHistory(history::HistoryStore *store, const history::UnitKey &unit);
    // Reads the last 24 hours again.
    void reload();
    // The time the window ends at (now, unless a test sets another clock).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    QChartView *chartView() const { return chartView_; }
    QLabel *placeholder() const { return placeholder_; }
    QLineSeries *outletSeries() const { return outlet_; }
    QLineSeries *returnSeries() const { return return_; }
    QLineSeries *currentSeries() const { return current_; }
    // 1 while on, 0 while off, stepping at each power change, up to now.
    QLineSeries *powerSeries() const { return power_; }
    // One point per stored change of settings (at the power level of that change).
    QScatterSeries *changeMarkers() const { return changes_; }
    QDateTimeAxis *timeAxis() const { return timeAxis_; }
    QValueAxis *temperatureAxis() const { return temperatureAxis_; }
    QValueAxis *currentAxis() const { return currentAxis_; }
    // Whether the chart (rather than the sentence) is shown.
    bool showsChart() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMeasurement(const history::Measurement &measurement);
    void addStateChange(const history::StateChange &state);
    // The power step line and the change markers from the stored changes in the window.
    void drawStates(double start, double end);
    // Drops what fell out of the window, fits the axes around the points, shows chart or text.
    void refresh();
    // The time axis up to now and the value axes around the points.
    void fitAxes();
    // Sets the axis to the range, rounded to nice numbers, unless it was last fitted to it.
    static void fit(QValueAxis *axis, std::optional<std::pair<double, double>> &last,
                    std::pair<double, double> range);
    QDateTime now() const;
    bool hasPoints() const;

    QPointer<history::HistoryStore> store_;
    history::UnitKey unit_;
    Clock clock_;
    QStackedLayout *stack_ = nullptr;
    QChart *chart_ = nullptr;
    QChartView *chartView_ = nullptr;
    QLabel *placeholder_ = nullptr;
    QLineSeries *outlet_ = nullptr;
    QLineSeries *return_ = nullptr;
    QLineSeries *current_ = nullptr;
    QLineSeries *power_ = nullptr;
    QScatterSeries *changes_ = nullptr;
    QDateTimeAxis *timeAxis_ = nullptr;
    QValueAxis *temperatureAxis_ = nullptr;
    QValueAxis *currentAxis_ = nullptr;
    QValueAxis *powerAxis_ = nullptr;
    // The ranges the value axes were last fitted to, before rounding.
    std::optional<std::pair<double, double>> temperatureFit_;
    std::optional<std::pair<double, double>> currentFit_;
    // Points came while the chart was out of sight: the axes are fitted before its next paint.
    bool axesBehind_ = false;
    // The changes in the window, oldest first, and the last one before it.
    QList<history::StateChange> states_;
    QList<QMetaObject::Connection> storeConnections_;
};

} // namespace splitac::control
