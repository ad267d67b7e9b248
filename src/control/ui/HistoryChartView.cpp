/*
 * Draws one unit's last 24 hours with Qt Charts: three measurement lines, a power step line and a
 * scatter of setting changes, all against one time axis. setHistory subscribes to the store's
 * added-point signals, filtered by unit key, and calls reload to read the whole window again. Each
 * new point and each reload ends in refresh, which trims points that fell out of the window,
 * rebuilds the power line from states_, and then either fits the axes or leaves that to the next
 * paint through the viewport event filter. A stacked layout swaps the chart for a placeholder
 * label when there is nothing to plot, and the clock can be replaced so the window's end is
 * controllable.
 */
#include "control/ui/HistoryChartView.h"

#include "history/HistoryStore.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStackedLayout>
#include <QValueAxis>

#include <algorithm>

namespace splitac::control {

namespace {

// The widget's fixed height, set once in the constructor.
constexpr int ChartHeight = 340;
// The shortest stretch of time shown: a few points do not fill the width as a wall.
constexpr qint64 ShortestSpanMs = 10 * 60 * 1000;
// The power line sits at the foot of the plot: 0 and 1 on an axis that reaches up to this.
constexpr double PowerAxisTop = 8.0;

// Every x value is milliseconds since the epoch as a double, the unit QDateTimeAxis reads, so all
// series and the window bounds compare in the same scale.
double chartX(const QDateTime &time) {
    return double(time.toMSecsSinceEpoch());
}

// The series is handed to the chart through addSeries, and the chart then owns it.
QLineSeries *lineSeries(const QString &name, const QColor &color, Qt::PenStyle style) {
    auto *series = new QLineSeries;
    series->setName(name);
    QPen pen(color);
    pen.setWidthF(2.0);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

// The lowest and highest y of some series; nothing when they hold no point.
std::optional<std::pair<double, double>> yRange(const QList<QLineSeries *> &series) {
    // Starts empty and takes its first point as both ends, e.g. y values 21.5, 23.0 and 22.1 give
    // (21.5, 23.0); series with no points at all leave it empty.
    std::optional<std::pair<double, double>> range;
    for (const QLineSeries *s : series) {
        for (const QPointF &point : s->points()) {
            if (!range)
                range = std::pair{point.y(), point.y()};
            range->first = std::min(range->first, point.y());
            range->second = std::max(range->second, point.y());
        }
    }
    return range;
}

// Removes the points before the start of the window (they are in time order).
void dropBefore(QXYSeries *series, double start) {
    // Counts the leading points first and removes them in one call, e.g. x values 1, 2 and 5 with
    // start 3 give count 2, leaving only 5.
    int count = 0;
    while (count < series->count() && series->at(count).x() < start)
        ++count;
    if (count > 0)
        series->removePoints(0, count);
}

} // namespace

HistoryChartView::HistoryChartView(QWidget *parent)
    : QWidget(parent)
    , clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    setFixedHeight(ChartHeight);

    chart_ = new QChart;
    chart_->setTitle(tr("最近24小时"));
    chart_->setMargins(QMargins(4, 4, 4, 4));
    chart_->setBackgroundRoundness(5);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    QFont small = font();
    small.setPixelSize(11);
    chart_->legend()->setFont(small);
    chart_->setTitleFont(small);

    outlet_ = lineSeries(tr("出风温度"), QColor(30, 120, 220), Qt::SolidLine);
    return_ = lineSeries(tr("回风温度"), QColor(235, 130, 40), Qt::SolidLine);
    current_ = lineSeries(tr("电流"), QColor(60, 160, 90), Qt::DashLine);
    power_ = lineSeries(tr("开机"), QColor(90, 90, 90), Qt::SolidLine);
    changes_ = new QScatterSeries;
    changes_->setName(tr("设置变化"));
    changes_->setMarkerSize(8);
    changes_->setColor(QColor(200, 60, 60));
    changes_->setBorderColor(QColor(200, 60, 60));
    for (QXYSeries *series :
         std::initializer_list<QXYSeries *>{outlet_, return_, current_, power_, changes_})
        chart_->addSeries(series);

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm")); // the axis shows local time
    timeAxis_->setTickCount(5);
    timeAxis_->setLabelsFont(small);
    temperatureAxis_ = new QValueAxis;
    temperatureAxis_->setTitleText(QStringLiteral("\u02DAC"));
    temperatureAxis_->setLabelFormat(QStringLiteral("%.1f"));
    temperatureAxis_->setLabelsFont(small);
    temperatureAxis_->setTitleFont(small);
    currentAxis_ = new QValueAxis;
    currentAxis_->setTitleText(QStringLiteral("mA"));
    currentAxis_->setLabelFormat(QStringLiteral("%d"));
    currentAxis_->setLabelsFont(small);
    currentAxis_->setTitleFont(small);
    powerAxis_ = new QValueAxis;
    // The power levels 0 and 1 take up only the bottom part of this hidden axis, and 0 sits
    // slightly above the lower edge rather than on it.
    powerAxis_->setRange(-0.2, PowerAxisTop);
    powerAxis_->setVisible(false);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(temperatureAxis_, Qt::AlignLeft);
    chart_->addAxis(currentAxis_, Qt::AlignRight);
    chart_->addAxis(powerAxis_, Qt::AlignRight);
    // All five series share the time axis; the change markers use the power axis, so each marker
    // sits at 0 or 1 on the power line.
    for (QXYSeries *series :
         std::initializer_list<QXYSeries *>{outlet_, return_, current_, power_, changes_})
        series->attachAxis(timeAxis_);
    outlet_->attachAxis(temperatureAxis_);
    return_->attachAxis(temperatureAxis_);
    current_->attachAxis(currentAxis_);
    power_->attachAxis(powerAxis_);
    changes_->attachAxis(powerAxis_);

    chartView_ = new QChartView(chart_);
    chartView_->setRenderHint(QPainter::Antialiasing);
    // The filter lets axes whose fitting was put off while out of sight be fitted just before the
    // viewport paints.
    chartView_->viewport()->installEventFilter(this);
    placeholder_ = new QLabel;
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    placeholder_->setStyleSheet(QStringLiteral("color: rgb(120, 120, 120);"));
    // Page one is the chart and page two the placeholder; refresh picks between them.
    stack_ = new QStackedLayout(this);
    stack_->addWidget(chartView_);
    stack_->addWidget(placeholder_);
    // With no store yet, this shows the placeholder with the unavailable text.
    refresh();
}

HistoryChartView::~HistoryChartView() = default;

QDateTime HistoryChartView::now() const {
    return clock_();
}

void HistoryChartView::setHistory(history::HistoryStore *store, const history::UnitKey &unit) {
    // The old store's connections go first, so after switching stores or units the view neither
    // follows the previous store nor reacts twice to one point.
    for (const QMetaObject::Connection &connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    store_ = store;
    unit_ = unit;
    if (store_) {
        storeConnections_ << connect(
            store_, &history::HistoryStore::measurementAdded, this,
            [this](const history::UnitKey &key, const history::Measurement &measurement) {
                // The store signals for every unit; only points for this unit's key are drawn.
                if (key == unit_) {
                    addMeasurement(measurement);
                    refresh();
                }
            });
        storeConnections_ << connect(
            store_, &history::HistoryStore::stateChangeAdded, this,
            [this](const history::UnitKey &key, const history::StateChange &state) {
                if (key == unit_) {
                    addStateChange(state);
                    refresh();
                }
            });
        // A store that closes after a failed write has no more to show than it had.
    }
    // Reads the window again from the new store, dropping whatever the previous unit had drawn.
    reload();
}

void HistoryChartView::reload() {
    for (QXYSeries *series :
         std::initializer_list<QXYSeries *>{outlet_, return_, current_, power_, changes_})
        series->clear();
    states_.clear();
    // A missing or closed store leaves every series empty, so refresh shows the placeholder.
    if (store_ && store_->isOpen()) {
        // The same window start that refresh computes: now minus 86400 seconds.
        const QDateTime since = now().addSecs(-std::chrono::seconds(Span).count());
        QList<QPointF> outlet;
        QList<QPointF> back;
        QList<QPointF> current;
        for (const history::Measurement &m : store_->measurements(unit_, since)) {
            outlet << QPointF(chartX(m.time), m.outletTenths / 10.0);
            back << QPointF(chartX(m.time), m.returnTenths / 10.0);
            current << QPointF(chartX(m.time), m.currentMilliamps);
        }
        outlet_->replace(outlet);
        return_->replace(back);
        current_->replace(current);
        // The power line starts with the state the unit was in when the window opens.
        if (const auto before = store_->lastStateChange(unit_, since))
            states_.append(*before);
        // Changes are only collected here; drawStates turns them into the step line during
        // refresh.
        for (const history::StateChange &state : store_->stateChanges(unit_, since))
            addStateChange(state);
    }
    refresh();
}

void HistoryChartView::addMeasurement(const history::Measurement &measurement) {
    outlet_->append(chartX(measurement.time), measurement.outletTenths / 10.0);
    return_->append(chartX(measurement.time), measurement.returnTenths / 10.0);
    current_->append(chartX(measurement.time), measurement.currentMilliamps);
}

void HistoryChartView::addStateChange(const history::StateChange &state) {
    states_.append(state);
}

void HistoryChartView::drawStates(double start, double end) {
    // Only the last change before the window matters: it is the level the window starts with.
    qsizetype before = 0;
    // Keeps the last change at or before the start as the starting level, e.g. changes at now-30h,
    // now-26h and now-2h with start now-24h drop only the one at now-30h.
    while (before + 1 < states_.size() && chartX(states_.at(before + 1).time) <= start)
        ++before;
    states_.remove(0, before);

    QList<QPointF> steps;
    QList<QPointF> marks;
    std::optional<bool> level;
    for (const history::StateChange &state : std::as_const(states_)) {
        // A change from before the window is drawn from the window's left edge, but only changes
        // inside the window get a marker.
        const double at = std::max(chartX(state.time), start);
        if (chartX(state.time) >= start)
            marks << QPointF(at, state.power ? 1.0 : 0.0);
        // A change of level adds a point at the old level and another at the new level at the same
        // x, which makes a vertical step; a change that repeats the current power adds no step
        // point. E.g. off at 10:00 and on at 12:00 give (10:00,0), (12:00,0), (12:00,1), and then
        // (end,1).
        if (level && *level != state.power)
            steps << QPointF(at, *level ? 1.0 : 0.0);
        if (!level || *level != state.power)
            steps << QPointF(at, state.power ? 1.0 : 0.0);
        level = state.power;
    }
    // Carries the last level on to the window's end.
    if (level)
        steps << QPointF(end, *level ? 1.0 : 0.0);
    power_->replace(steps);
    changes_->replace(marks);
}

bool HistoryChartView::hasPoints() const {
    // Return air and current are always added and trimmed together with outlet air, so outlet_
    // stands for all measurements; a window holding only a level from before it counts as empty.
    return outlet_->count() > 0 || changes_->count() > 0;
}

bool HistoryChartView::showsChart() const {
    return stack_->currentWidget() == chartView_;
}

void HistoryChartView::refresh() {
    const QDateTime end = now();
    const double start = chartX(end.addSecs(-std::chrono::seconds(Span).count()));
    for (QXYSeries *series : std::initializer_list<QXYSeries *>{outlet_, return_, current_})
        dropBefore(series, start);
    drawStates(start, chartX(end));

    if (!hasPoints()) {
        // One text for an open store with no data in the window, another when there is no store or
        // it is closed.
        placeholder_->setText(store_ && store_->isOpen() ? tr("最近24小时没有历史记录")
                                                         : tr("历史记录不可用"));
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    stack_->setCurrentWidget(chartView_);
    // The time axis ends now, so it moves with every point, and each move lays the chart out
    // again. While the chart is shown but scrolled out of sight, the axes wait and catch up before
    // it is painted.
    if (chartView_->isVisible() && chartView_->visibleRegion().isEmpty()) {
        axesBehind_ = true;
        return;
    }
    fitAxes();
}

bool HistoryChartView::eventFilter(QObject *watched, QEvent *event) {
    // Returning the base result, false, lets the paint go ahead with the axes fitted.
    if (watched == chartView_->viewport() && event->type() == QEvent::Paint && axesBehind_)
        fitAxes();
    return QWidget::eventFilter(watched, event);
}

void HistoryChartView::fitAxes() {
    axesBehind_ = false;
    const QDateTime end = now();
    // The axis starts at the earliest point of the outlet line or of the markers, each being in
    // time order, and never later than now.
    double first = chartX(end);
    for (const QXYSeries *series : std::initializer_list<const QXYSeries *>{outlet_, changes_}) {
        if (series->count() > 0)
            first = std::min(first, series->at(0).x());
    }
    const double last = chartX(end);
    // Keeps at least 10 minutes in view, e.g. a single point 2 minutes old gives an axis from
    // now-10min to now.
    first = std::min(first, last - double(ShortestSpanMs));
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)),
                        QDateTime::fromMSecsSinceEpoch(qint64(last)));

    const auto temperatures = yRange({outlet_, return_});
    // Falls back to 20–25 degrees with no temperatures. E.g. 21.4 to 23.0: pad = max(0.5, 0.16) =
    // 0.5, which gives floor(20.9) = 20 and ceil(23.5) = 24.
    const double low = temperatures ? temperatures->first : 20.0;
    const double high = temperatures ? temperatures->second : 25.0;
    const double pad = std::max(0.5, (high - low) * 0.1);
    fit(temperatureAxis_, temperatureFit_, {std::floor(low - pad), std::ceil(high + pad)});

    const auto currents = yRange({current_});
    // Falls back to 0–1000 mA with no current. E.g. 300 to 800: pad 50 gives 250 to 850, snapped
    // to tens, and the lower end never drops below 0.
    const double cLow = currents ? currents->first : 0.0;
    const double cHigh = currents ? currents->second : 1000.0;
    const double cPad = std::max(50.0, (cHigh - cLow) * 0.1);
    fit(currentAxis_, currentFit_,
        {std::max(0.0, std::floor((cLow - cPad) / 10) * 10), std::ceil((cHigh + cPad) / 10) * 10});
}

void HistoryChartView::fit(QValueAxis *axis, std::optional<std::pair<double, double>> &last,
                           std::pair<double, double> range) {
    // A point inside what the axis holds already changes nothing: the axis is neither set nor
    // rounded again, which would lay the chart out again for every point.
    if (last == range)
        return;
    last = range;
    axis->setRange(range.first, range.second);
    axis->applyNiceNumbers();
}

} // namespace splitac::control
