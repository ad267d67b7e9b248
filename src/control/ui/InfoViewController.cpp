/*
 * Shows a unit's record as a grouped table, ten sections of one row each, from ip and name down to
 * air temperatures, with the history chart as the table's footer. The table is created on the
 * first call to tableView(), which also makes this object its delegate and data source.
 * viewDidLoad reads the device record and the history store as they are at that moment, so both
 * need to be set before the view loads. changeThe04OrderDataWithOutTemp and resize events keep the
 * rows and the table's geometry current.
 */
#include "control/ui/InfoViewController.h"

#include "control/UnitHistoryWriter.h"
#include "control/ui/HistoryChartView.h"
#include "history/HistoryStore.h"
#include "platform/ui/BackgroundFill.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableViewCell.h"

#include <QFrame>
#include <QLabel>

namespace splitac::control {

namespace {
// One identifier serves every row, and its registered factory makes Value1 cells.
const QString CellIdentifier = QStringLiteral("Cell");
constexpr int Sections = 10;
constexpr double RowHeight = 70.0;
constexpr double SectionHeaderHeight = 10.0;
constexpr double SectionFooterHeight = 0.01; // next to nothing: sections are parted by headers
constexpr double FontShareOfScreenHeight = 0.034;
constexpr int BarsHeight = 64; // the status and navigation bars the table leaves to the screen

// A reading in tenths of a degree as "25.3˚C" (the sign is U+02DA).
QString tenthsOfDegree(qint32 tenths) {
    // E.g. 253 gives "25.3˚C" and -5 gives "-0.5˚C".
    return QString::number(tenths / 10.0, 'f', 1) + QStringLiteral("\u02DAC");
}
} // namespace

InfoViewController::InfoViewController(QWidget *parent)
    : ViewController(parent) {}

InfoViewController::~InfoViewController() = default;

const std::shared_ptr<registry::Device> &InfoViewController::deviceInfo() const {
    // An empty record is created on first use, so rowTexts and the history key never receive a
    // null record.
    if (!deviceInfo_)
        deviceInfo_ = std::make_shared<registry::Device>();
    return deviceInfo_;
}

void InfoViewController::setDeviceInfo(std::shared_ptr<registry::Device> deviceInfo) {
    deviceInfo_ = std::move(deviceInfo);
}

void InfoViewController::setHistoryStore(history::HistoryStore *store) {
    historyStore_ = store;
}

platform::ui::TableView *InfoViewController::tableView() {
    if (tableView_)
        return tableView_;
    // Built only once; each later call returns the same table.
    tableView_ = new platform::ui::TableView(platform::ui::TableView::Style::Grouped, this);
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    tableView_->registerCell(CellIdentifier, [] {
        return new platform::ui::TableViewCell(platform::ui::TableViewCell::Style::Value1,
                                               CellIdentifier);
    });
    // The history chart takes this footer's place in viewDidLoad.
    auto *footer = new QWidget; // empty: the list just ends below the last row
    footer->setFixedHeight(0);
    tableView_->setTableFooterView(footer);
    placeTableView();
    return tableView_;
}

void InfoViewController::placeTableView() {
    // The table leaves the height of the bars free at the bottom, as a full-screen table under
    // them would; it never reaches beyond the screen's own area.
    const int height = qBound(0, screenHeight() - BarsHeight, this->height());
    // E.g. a 800-high window and a 780-high view: 800 - 64 = 736, which lies within 0..780; a
    // window shorter than 64 clamps the height to 0.
    tableView_->setGeometry(0, 0, width(), height);
}

int InfoViewController::screenHeight() const {
    // The height of the top-level window, not of this view.
    return window()->height();
}

void InfoViewController::viewDidLoad() {
    tableView()->show();
    platform::ui::fillBackground(this, QColor(243, 243, 243));
    navigationItem()->setTitle(tr("设备信息"));
    // Under the rows: how the unit has been doing.
    historyChart_ = new HistoryChartView;
    // The chart takes the store and the unit key as they are now; calling setHistoryStore later
    // does not reach the chart.
    historyChart_->setHistory(historyStore_, UnitHistoryWriter::keyOf(*deviceInfo()));
    tableView()->setTableFooterView(historyChart_);
    tableView()->reloadData();
}

void InfoViewController::resizeEvent(QResizeEvent *event) {
    ViewController::resizeEvent(event);
    // Before the first call to tableView() there is no table; the check keeps a resize from
    // creating it.
    if (tableView_)
        placeTableView();
}

void InfoViewController::changeThe04OrderDataWithOutTemp(qint64 outTemp, qint64 inTemp,
                                                         qint64 current) {
    Q_UNUSED(outTemp);
    Q_UNUSED(inTemp);
    Q_UNUSED(current);
    // Every row is read again from the device record through rowTexts.
    tableView()->reloadData();
}

int InfoViewController::numberOfSectionsInTableView(platform::ui::TableView *) {
    return Sections;
}

int InfoViewController::numberOfRowsInSection(platform::ui::TableView *, int) {
    return 1;
}

std::pair<QString, QString> InfoViewController::rowTexts(const registry::Device &device,
                                                         int section) {
    // The section number picks the row. The set temperature and the current are shown as raw
    // numbers, while the air temperatures are tenths; any nonzero state counts as on.
    switch (section) {
    case 0:
        return {QStringLiteral("IP"), device.ip()};
    case 1:
        return {QStringLiteral("deviceName"), device.deviceName()};
    case 2:
        return {QStringLiteral("port"), QString::number(device.port())};
    case 3:
        return {QStringLiteral("EUI"), device.EUI()};
    case 4:
        return {QStringLiteral("station"), device.station()};
    case 5:
        return {tr("设置温度"), QString::number(device.temp())};
    case 6:
        return {tr("状态"), device.state() != 0 ? tr("开机状态") : tr("关机状态")};
    case 7:
        return {tr("电流"), QString::number(device.current()) + QStringLiteral("mA")};
    case 8:
        return {tr("出风温度"), tenthsOfDegree(device.outTemp())};
    case 9:
        return {tr("回风温度"), tenthsOfDegree(device.inTemp())};
    default:
        return {};
    }
}

platform::ui::TableViewCell *
InfoViewController::cellForRowAtIndexPath(platform::ui::TableView *tableView,
                                          const platform::ui::IndexPath &indexPath) {
    platform::ui::TableViewCell *cell =
        tableView->dequeueReusableCellWithIdentifier(CellIdentifier, indexPath);
    // Rows come back on every reload (each measurement answer while the screen is open): only
    // what differs is set, so an unchanged row is neither polished, laid out nor painted again.
    const QString sheet = QStringLiteral(
        "QFrame#contentView { background-color: rgb(234, 234, 234); border-radius: 5px; }");
    // Setting a style sheet repolishes the widget even when nothing changes, so it is set only
    // when it differs; the fonts below follow the same rule.
    if (cell->contentView()->styleSheet() != sheet)
        cell->contentView()->setStyleSheet(sheet);
    const auto [title, detail] = rowTexts(*deviceInfo(), indexPath.section);
    cell->textLabel()->setText(title);
    cell->detailTextLabel()->setText(detail);
    QFont font = this->font();
    // The text scales with the window height, e.g. 0.034 × 800 = 27.2, rounded to 27 px.
    font.setPixelSize(qRound(FontShareOfScreenHeight * screenHeight()));
    for (QLabel *label : {cell->textLabel(), cell->detailTextLabel()}) {
        if (label->font() != font)
            label->setFont(font);
    }
    return cell;
}

void InfoViewController::didSelectRowAtIndexPath(platform::ui::TableView *tableView,
                                                 const platform::ui::IndexPath &indexPath) {
    // Selecting a row does nothing else, so the row is deselected at once, with animation.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

double InfoViewController::heightForRowAtIndexPath(platform::ui::TableView *,
                                                   const platform::ui::IndexPath &) {
    return RowHeight;
}

double InfoViewController::heightForHeaderInSection(platform::ui::TableView *, int) {
    return SectionHeaderHeight;
}

double InfoViewController::heightForFooterInSection(platform::ui::TableView *, int) {
    return SectionFooterHeight;
}

} // namespace splitac::control
