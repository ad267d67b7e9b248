/*
 * Drives the running app through a fixed walk, as a person would, and records each stop.
 * makeSteps() builds the ordered steps, each with an act (a tap, typing, key presses or wheel
 * turns) and a reached check that inspects the screens and the simulated gateway. start() clears
 * the output folder and queues runStep(), which performs one act and starts a 50 ms poll.
 * checkStep() waits until the check holds twice running or the deadline passes. Then
 * completeStep() saves a picture and a transcript line and queues the next step, or failStep()
 * ends the tour. The outcome is reported through finished(0) or finished(1).
 */
#include "demo/DemoTour.h"

#include "control/ControlSession.h"
#include "control/OrderCatalogue.h"
#include "control/ReplyDecoder.h"
#include "control/ui/ControlDeviceViewController.h"
#include "control/ui/HistoryChartView.h"
#include "control/ui/InfoViewController.h"
#include "demo/DemoEnvironment.h"
#include "gateway/SimulatedGateway.h"
#include "modbus/Functions.h"
#include "modbus/HexText.h"
#include "modbus/Registers.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "registry/ui/AddDeviceByEUIController.h"
#include "registry/ui/DeviceTableViewCell.h"
#include "registry/ui/EquipmentViewController.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <cstdio>

namespace splitac::demo {

using control::ControlDeviceViewController;
using tools::gateway::UnitRegisters;

const QString DemoTour::AddedUnitName = QStringLiteral("卧室空调");
const QString DemoTour::AddedUnitStation = QStringLiteral("02");

namespace {

// Every completed or failed step appends a line to this file in the output folder, and start()
// deletes the file first.
const QString TranscriptName = QStringLiteral("transcript.txt");
constexpr int CheckIntervalMs = 50;
// The set temperature the tour chooses, and its row in the panel's picker.
constexpr int TourDegrees = 24;
// The picker's first row holds the lowest temperature, so the row is the offset from it; the step
// texts call this row 8.
constexpr int TourRow = TourDegrees - modbus::temperature::Minimum;

QString widgetName(const QWidget *widget) {
    if (!widget)
        return QStringLiteral("nothing");
    const QString name = widget->objectName();
    // Falls back to the class name so that failure texts still say what kind of widget was
    // involved.
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// A person's tap at `local` inside `target`. The click goes to the widget the window shows at
// that point, so anything lying over the target takes the tap, as it would on a screen; Qt Test
// sends it as a real click, which gives the keyboard focus as a click does. Answers why the tap
// could not be made, or an empty text.
QString tapAt(QWidget *target, QPoint local) {
    if (!target || !target->isVisible())
        return QStringLiteral("%1 is not on screen").arg(widgetName(target));
    if (!target->isEnabled())
        return QStringLiteral("%1 is disabled").arg(widgetName(target));
    QWidget *window = target->window();
    const QPoint inWindow = target->mapTo(window, local);
    // childAt gives the deepest visible child at that point; when there is none, the window itself
    // is the hit.
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    // A hit on a child of the target, such as a label inside a button, still counts as tapping the
    // target.
    if (hit != target && !target->isAncestorOf(hit))
        return QStringLiteral("%1 is covered by %2").arg(widgetName(target), widgetName(hit));
    // The point is mapped into hit's own coordinates because QTest takes widget-local positions.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(window, inWindow));
    return {};
}

// A person turning the mouse wheel `notches` steps towards them over `local` inside `target`.
// Labels and rows leave the wheel to the scroll area under them, so the turn goes to the first
// scroll area viewport at that point (QApplication does not pass on a made-up wheel event).
QString scrollAt(QWidget *target, QPoint local, int notches) {
    if (!target || !target->isVisible())
        return QStringLiteral("%1 is not on screen").arg(widgetName(target));
    QWidget *window = target->window();
    const QPoint inWindow = target->mapTo(window, local);
    QWidget *hit = window->childAt(inWindow);
    // With no child at the point, hit is null and the turn is reported as covered by "nothing".
    if (hit != target && !target->isAncestorOf(hit))
        return QStringLiteral("%1 is covered by %2").arg(widgetName(target), widgetName(hit));
    // Walks up from the hit widget to the first widget that is its parent scroll area's viewport,
    // passing over the labels and cells inside it.
    QWidget *viewport = hit;
    while (viewport) {
        auto *area = qobject_cast<QAbstractScrollArea *>(viewport->parentWidget());
        if (area && area->viewport() == viewport)
            break;
        viewport = viewport->parentWidget();
    }
    if (!viewport)
        return QStringLiteral("nothing scrolls at that point");
    const QPointF at = viewport->mapFrom(window, inWindow);
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    // Each notch is a separate event carrying one standard step of negative vertical angle delta,
    // which a scroll area takes as scrolling down.
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(at, global, QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
    }
    return {};
}

QString tap(QWidget *target) {
    // Taps the centre, which is also where the covered-check is made.
    return target ? tapAt(target, target->rect().center()) : QStringLiteral("no such control");
}

QAbstractButton *barButton(const QList<platform::ui::BarButtonItem *> &items) {
    for (auto *item : items) {
        // The first item whose custom view is a button is returned; items without a button view
        // are passed over.
        if (auto *button = qobject_cast<QAbstractButton *>(item->customView()))
            return button;
    }
    return nullptr;
}

// A key press and release sent to whatever has the keyboard focus.
QString pressKey(Qt::Key key) {
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing has the keyboard focus");
    // Sends both the press and the release, as one keystroke.
    QTest::keyClick(focus, key);
    return {};
}

// Taps a field and types into it: Latin text key by key; other text (Chinese) as an input method
// hands it over, committed whole, since it has no keys of its own.
QString typeInto(QLineEdit *field, const QString &text) {
    if (QString why = tap(field); !why.isEmpty())
        return why;
    // The tap must have moved the focus here, or the keys below would go to another widget.
    if (QApplication::focusWidget() != field)
        return QStringLiteral("tapping %1 did not give it the keyboard focus")
            .arg(widgetName(field));
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(field, text);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(field, &commit);
    }
    return {};
}

bool lit(const QAbstractButton *button) {
    // Lit means the panel's own colour query returns its active colour; no pixels are examined.
    return ControlDeviceViewController::backgroundColorOf(button) ==
           ControlDeviceViewController::ActiveColor;
}

// A Modbus request as the gateway logs it (station, function, address, value or count; no CRC),
// in words.
QString requestMeaning(const QString &hex) {
    // The logged text is four hex fields: station (2 digits), function (2), address (4), and value
    // or count (4).
    const std::optional<quint8> function = modbus::byteFromHex(hex.mid(2, 2));
    const std::optional<quint16> address = modbus::wordFromHex(hex.mid(4, 4));
    const std::optional<quint16> value = modbus::wordFromHex(hex.mid(8, 4));
    // Anything other than exactly 12 digits, or a field that does not parse, is shown as "?".
    if (hex.size() != 12 || !function || !address || !value)
        return QStringLiteral("?");
    switch (*function) {
    case modbus::function::ReadHoldingRegisters:
        return QStringLiteral("read state, %1 registers").arg(*value);
    case modbus::function::ReadInputRegisters:
        return QStringLiteral("read measurements, %1 registers").arg(*value);
    case modbus::function::WriteSingleRegister:
        return QStringLiteral("write %1 = %2").arg(modbus::reg::name(*address)).arg(*value);
    default:
        return QStringLiteral("function %1").arg(modbus::byteText(*function));
    }
}

// Requests in order, a run of equal ones once with its count.
QString describeRequests(const QStringList &requests) {
    if (requests.isEmpty())
        return QStringLiteral("nothing");
    QStringList parts;
    // The index jumps over each whole run, so every request is visited once.
    for (qsizetype i = 0; i < requests.size();) {
        qsizetype run = 1;
        // Counts equal neighbours only. For example, A, A, B gives "A (…) x2, B (…)", while A, B,
        // A gives three parts.
        while (i + run < requests.size() && requests[i + run] == requests[i])
            ++run;
        QString part = QStringLiteral("%1 (%2)").arg(requests[i], requestMeaning(requests[i]));
        if (run > 1)
            part += QStringLiteral(" x%1").arg(run);
        parts << part;
        i += run;
    }
    return parts.join(QStringLiteral(", "));
}

// What the unit holds, register by register: "power=1 mode=4 ...".
QString describeRegisters(const UnitRegisters &r) {
    QStringList parts;
    for (const quint16 address : {modbus::reg::Power, modbus::reg::Mode, modbus::reg::FanSpeed,
                                  modbus::reg::SetTemperature, modbus::reg::OutletAirTemperature,
                                  modbus::reg::ReturnAirTemperature, modbus::reg::Current})
        parts << QStringLiteral("%1=%2").arg(modbus::reg::name(address)).arg(*r.value(address));
    return parts.join(QLatin1Char(' '));
}

// The sheet's button of its destructive action (删除 on the delete sheet), or nullptr.
QPushButton *destructiveButton(platform::ui::AlertController *sheet) {
    // The first destructive action wins. A sheet without one gives nullptr, which the delete steps
    // treat as not reached or as a failure.
    for (platform::ui::AlertAction *action : sheet->actions()) {
        if (action->style() == platform::ui::AlertActionStyle::Destructive)
            return sheet->buttonForAction(action);
    }
    return nullptr;
}

// The texts of the visible labels under root, in the order of the widget tree.
QStringList visibleLabels(const QWidget *root) {
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo judges visibility relative to root, so a label in a row scrolled out of view
        // still counts. Only labels with non-empty text are kept.
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

} // namespace

// demo is kept by reference, so the environment must outlive the tour. The steps are built here,
// and their lambdas capture this.
DemoTour::DemoTour(App app, const DemoEnvironment &demo, const QString &directory, QObject *parent)
    : QObject(parent)
    , app_(std::move(app))
    , demo_(demo)
    , dir_(directory) {
    poll_.setInterval(CheckIntervalMs);
    // Each poll tick re-runs the current step's check until checkStep stops the timer.
    connect(&poll_, &QTimer::timeout, this, &DemoTour::checkStep);
    steps_ = makeSteps();
}

DemoTour::~DemoTour() = default;

QWidget *DemoTour::window() const {
    return app_.window();
}

platform::ui::NavigationController *DemoTour::navigation() const {
    // Every screen is reached through the list screen's navigation controller, and the top of its
    // stack is the screen shown.
    return app_.listScreen()->navigationController();
}

platform::ui::ViewController *DemoTour::topScreen() const {
    return navigation() ? navigation()->topViewController() : nullptr;
}

ControlDeviceViewController *DemoTour::panel() const {
    return qobject_cast<ControlDeviceViewController *>(topScreen());
}

registry::AddDeviceByEUIController *DemoTour::form() const {
    return qobject_cast<registry::AddDeviceByEUIController *>(topScreen());
}

control::InfoViewController *DemoTour::info() const {
    return qobject_cast<control::InfoViewController *>(topScreen());
}

platform::ui::AlertController *DemoTour::sheet() const {
    // Only an alert presented by the list screen counts as a sheet, and only while it is visible,
    // so a dismissed sheet already reads as gone.
    auto *alert =
        qobject_cast<platform::ui::AlertController *>(app_.listScreen()->presentedViewController());
    return alert && alert->isVisible() ? alert : nullptr;
}

registry::DeviceTableViewCell *DemoTour::rowNamed(const QString &name) const {
    platform::ui::TableView *table = app_.listScreen()->tableView();
    // Searches from the last row back, so with two rows of the same name the lower one is
    // returned.
    for (int i = table->numberOfRows() - 1; i >= 0; --i) {
        auto *row = qobject_cast<registry::DeviceTableViewCell *>(table->cellAt(i));
        if (row && row->deviceNameLabel()->text() == name)
            return row;
    }
    return nullptr;
}

int DemoTour::rowCount() const {
    return app_.listScreen()->tableView()->numberOfRows();
}

QList<DemoTour::Step> DemoTour::makeSteps() {
    const QString demoName = DemoEnvironment::DemoDeviceName;
    // Reads the demo unit's registers at check time. A missing unit gives default registers, which
    // then fail the checks that compare them.
    const auto registers = [this] {
        return demo_.gateway().registers(demo_.demoUnit()).value_or(UnitRegisters{});
    };
    // The list counts as current only when it is on top and no sheet covers it.
    const auto onList = [this] { return topScreen() == app_.listScreen() && !sheet(); };
    const auto requestsSinceStep = [this] {
        // Requests logged after the last gatewayReport(), which advances requestsSeen_ when a step
        // completes. A poll therefore counts only if it arrived during the current step.
        return demo_.gateway().receivedRequests().mid(requestsSeen_);
    };
    // The polls as the gateway logs them: station byte, then the order.
    const QString station = demo_.demoDevice()->station().toUpper();
    const QString statePoll = station + control::OrderCatalogue::StatePoll;
    const QString measurementPoll = station + control::OrderCatalogue::MeasurementPoll;
    const QString port = QString::number(demo_.gatewayPort());
    // Listed in the same order as the form's fields in the add-typed step, which pairs them by
    // index.
    const QStringList typed = {AddedUnitName, QStringLiteral("127.0.0.1"), port, AddedUnitStation,
                               demo_.demoUnit().euiText()};

    QList<Step> steps;
    steps << Step{QStringLiteral("list"), QStringLiteral("start: the list of units"),
                  QStringLiteral("the list with the row \"%1\"").arg(demoName),
                  [this] {
                      // The window must be active so that later taps and keys reach it; the check
                      // waits until it is.
                      window()->activateWindow();
                      return QString();
                  },
                  [this, onList, demoName] {
                      return window()->isActiveWindow() && onList() && rowNamed(demoName);
                  }};

    steps << Step{QStringLiteral("add-form"), QStringLiteral("tap the add button (top right)"),
                  QStringLiteral("the empty form \"添加设备\" with the name field focused"),
                  [this] {
                      return tap(
                          barButton(app_.listScreen()->navigationItem()->rightBarButtonItems()));
                  },
                  [this] {
                      // A focused, empty name field shows the form opened ready for typing.
                      return form() && QApplication::focusWidget() == form()->deviceName() &&
                             form()->deviceName()->text().isEmpty();
                  }};

    steps << Step{
        QStringLiteral("add-typed"),
        QStringLiteral("type name %1, IP 127.0.0.1, port %2, station %3, EUI %4 into the form")
            .arg(AddedUnitName, port, AddedUnitStation, typed.last()),
        QStringLiteral("the form's fields holding what was typed"),
        [this, typed] {
            if (!form())
                return QStringLiteral("the form is not open");
            const QList<QLineEdit *> fields = {form()->deviceName(), form()->ipName(),
                                               form()->portName(), form()->stationName(),
                                               form()->EUIName()};
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (QString why = typeInto(fields[i], typed[i]); !why.isEmpty())
                    return why;
            }
            return QString();
        },
        [this, typed] {
            // Compares all five fields with the typed texts as one list, so a field with an extra
            // or lost character keeps the step unreached.
            return form() && QStringList{form()->deviceName()->text(), form()->ipName()->text(),
                                         form()->portName()->text(), form()->stationName()->text(),
                                         form()->EUIName()->text()} == typed;
        }};

    steps << Step{QStringLiteral("add-confirmed"), QStringLiteral("tap the confirm button"),
                  QStringLiteral("the list with one more row, \"%1\"").arg(AddedUnitName),
                  [this] {
                      if (!form())
                          return QStringLiteral("the form is not open");
                      // Counted before the tap so the check can see the new row arrive; the
                      // deleted step compares against the same count.
                      rowsBeforeAdding_ = rowCount();
                      // The confirm button is found by its object name.
                      return tap(form()->findChild<QPushButton *>(QStringLiteral("confirmButton")));
                  },
                  [this, onList] {
                      return onList() && rowCount() == rowsBeforeAdding_ + 1 &&
                             rowNamed(AddedUnitName);
                  }};

    steps << Step{
        QStringLiteral("open-demo-unit"), QStringLiteral("tap the row \"%1\"").arg(demoName),
        QStringLiteral("the control panel of \"%1\", connected, its first state poll answered, "
                       "showing the unit switched off (待机)")
            .arg(demoName),
        [this, demoName] {
            registry::DeviceTableViewCell *row = rowNamed(demoName);
            if (!row)
                return QStringLiteral("there is no row \"%1\"").arg(demoName);
            // On the name, away from the row's delete button.
            return tapAt(row, QPoint(40, row->height() / 2));
        },
        [this, demoName, requestsSinceStep, statePoll] {
            // The off look: only 开机 lit, no mode to choose, and the label saying so in the
            // language shown.
            ControlDeviceViewController *p = panel();
            // All of these must hold at once: the panel belongs to the demo unit, its session is
            // connected, a state poll reached the gateway during this step, and the panel shows
            // the off look.
            return p && p->device()->deviceName() == demoName && p->session() &&
                   p->session()->isConnected() && requestsSinceStep().contains(statePoll) &&
                   p->device()->state() == modbus::power::Off && lit(p->Btn6()) &&
                   !p->coldBtn2()->isEnabled() &&
                   p->settingTempLabel()->text() == ControlDeviceViewController::tr("待机");
        }};

    steps << Step{QStringLiteral("power-on"), QStringLiteral("tap 开机 (power on)"),
                  QStringLiteral("the unit on (power=1) and the panel lit, showing the unit's "
                                 "set temperature"),
                  [this] { return panel() ? tap(panel()->Btn6()) : QStringLiteral("no panel"); },
                  [this, registers] {
                      ControlDeviceViewController *p = panel();
                      const UnitRegisters r = registers();
                      // Once the unit is on, 开机 is no longer lit and the temperature button is
                      // enabled and lit. The label must also match the decoded text of the unit's
                      // own set temperature.
                      return p && r.power == modbus::power::On && !lit(p->Btn6()) &&
                             p->Btn3()->isEnabled() && lit(p->Btn3()) &&
                             p->settingTempLabel()->text() ==
                                 control::ReplyDecoder::temperatureText(r.setTemperature);
                  }};

    steps << Step{
        QStringLiteral("cooling"), QStringLiteral("tap 制冷 (cooling)"),
        QStringLiteral("the unit cooling (mode=4) and only 制冷 lit"),
        [this] { return panel() ? tap(panel()->coldBtn2()) : QStringLiteral("no panel"); },
        [this, registers] {
            ControlDeviceViewController *p = panel();
            if (!p || registers().mode != modbus::mode::Cooling)
                return false;
            for (QPushButton *button : p->modelButtons()) {
                // Every mode button is lit exactly when it is 制冷, so no other mode may stay lit.
                if (lit(button) != (button == p->coldBtn2()))
                    return false;
            }
            return true;
        }};

    steps << Step{QStringLiteral("temperature-picker"), QStringLiteral("tap 温度 (temperature)"),
                  QStringLiteral("the temperature picker open with its 确定 and 取消 buttons"),
                  [this] { return panel() ? tap(panel()->Btn3()) : QStringLiteral("no panel"); },
                  [this] {
                      ControlDeviceViewController *p = panel();
                      return p && p->pickerView()->isVisible() &&
                             p->settingTempBtn()->isVisible() &&
                             QApplication::focusWidget() == p->pickerView();
                  }};

    steps << Step{QStringLiteral("temperature-row-8"),
                  QStringLiteral("press Up/Down on the picker until row 8 (24 degrees)"),
                  QStringLiteral("the picker on row 8, 24˚C"),
                  [this] {
                      if (!panel())
                          return QStringLiteral("no panel");
                      platform::ui::PickerView *picker = panel()->pickerView();
                      // A person watches the wheel and stops on the row; the list has 15 rows.
                      for (int presses = 0; presses < 30; ++presses) {
                          // The row is read before each press, so the loop stops on the target
                          // row. Thirty presses are twice the 15 rows; if the row is still not
                          // reached, the check times out.
                          const int row = picker->selectedRowInComponent(0);
                          if (row == TourRow)
                              break;
                          // Down is pressed while the row is below TourRow, and Up while it is
                          // above.
                          if (QString why = pressKey(row < TourRow ? Qt::Key_Down : Qt::Key_Up);
                              !why.isEmpty())
                              return why;
                      }
                      return QString();
                  },
                  [this] {
                      ControlDeviceViewController *p = panel();
                      return p && p->pickerView()->isVisible() &&
                             p->pickerView()->selectedRowInComponent(0) == TourRow &&
                             p->pickerView()->titleForRow(TourRow, 0) ==
                                 control::ReplyDecoder::temperatureText(TourDegrees);
                  }};

    steps << Step{
        QStringLiteral("temperature-24"), QStringLiteral("tap 确定 (set)"),
        QStringLiteral("the unit set to 24 degrees (setTemperature=24), the picker "
                       "closed and the next state poll showing 24˚C"),
        [this] { return panel() ? tap(panel()->settingTempBtn()) : QStringLiteral("no panel"); },
        [this, registers] {
            ControlDeviceViewController *p = panel();
            // The unit must hold 24, the picker must be closed, the temperature button must be
            // enabled again, and the label must match 24's decoded text.
            return p && registers().setTemperature == TourDegrees && p->pickerView()->isHidden() &&
                   p->Btn3()->isEnabled() &&
                   p->settingTempLabel()->text() ==
                       control::ReplyDecoder::temperatureText(TourDegrees);
        }};

    steps << Step{QStringLiteral("fan-speed"), QStringLiteral("tap 风速 (fan speed)"),
                  QStringLiteral("the unit on its next fan speed and the panel naming it"),
                  [this, registers] {
                      if (!panel())
                          return QStringLiteral("no panel");
                      // Recorded before the tap so the check sees a change whatever speed the unit
                      // was on.
                      speedBefore_ = registers().fanSpeed;
                      return tap(panel()->Btn4());
                  },
                  [this, registers] {
                      ControlDeviceViewController *p = panel();
                      const int speed = registers().fanSpeed;
                      // When speedText has no text for a speed, the label must be empty for the
                      // check to hold.
                      return p && speed != speedBefore_ &&
                             p->speedModelLabel()->text() ==
                                 control::ReplyDecoder::speedText(speed).value_or(QString());
                  }};

    steps << Step{QStringLiteral("information"),
                  QStringLiteral("tap the information button (top right)"),
                  QStringLiteral("the information screen showing the unit's measured outlet air "
                                 "temperature"),
                  [this] {
                      return panel()
                                 ? tap(barButton(panel()->navigationItem()->rightBarButtonItems()))
                                 : QStringLiteral("no panel");
                  },
                  [this, registers, requestsSinceStep, measurementPoll] {
                      control::InfoViewController *screen = info();
                      // A measurement poll during this step shows the screen actually asked the
                      // unit, not merely that it opened.
                      if (!screen || !requestsSinceStep().contains(measurementPoll))
                          return false;
                      const QString outlet =
                          QString::number(registers().outletAirTemperature / 10.0, 'f', 1) +
                          QStringLiteral("\u02DAC");
                      return visibleLabels(screen).contains(outlet);
                  }};

    steps << Step{QStringLiteral("information-measurements"),
                  QStringLiteral("turn the mouse wheel down over the information rows"),
                  QStringLiteral("the rows 电流, 出风温度 and 回风温度 in full view"),
                  [this] {
                      control::InfoViewController *screen = info();
                      if (!screen)
                          return QStringLiteral("no information screen");
                      platform::ui::TableView *table = screen->tableView();
                      // Turns five notches over the table's centre; the check, not the count,
                      // decides whether that scrolled far enough.
                      return scrollAt(table, table->rect().center(), 5);
                  },
                  [this] {
                      control::InfoViewController *screen = info();
                      if (!screen)
                          return false;
                      platform::ui::TableView *table = screen->tableView();
                      QWidget *viewport = table->viewport();
                      // Rows 7 to 9 must each lie wholly inside the viewport; a missing or clipped
                      // row keeps the step unreached.
                      for (int position = 7; position <= 9; ++position) {
                          const platform::ui::TableViewCell *row = table->cellAt(position);
                          if (!row || !viewport->rect().contains(
                                          QRect(row->mapTo(viewport, QPoint(0, 0)), row->size())))
                              return false;
                      }
                      return true;
                  }};

    steps << Step{QStringLiteral("information-history"),
                  QStringLiteral("turn the mouse wheel further down, to the chart under the rows"),
                  QStringLiteral("the whole history chart in view, with the made-up half hour "
                                 "and points read during the tour"),
                  [this] {
                      control::InfoViewController *screen = info();
                      if (!screen)
                          return QStringLiteral("no information screen");
                      platform::ui::TableView *table = screen->tableView();
                      // Ten more notches from the same point, to bring the footer chart into view.
                      return scrollAt(table, table->rect().center(), 10);
                  },
                  [this] {
                      control::InfoViewController *screen = info();
                      control::HistoryChartView *chart = screen ? screen->historyChart() : nullptr;
                      // showsChart() must be true, meaning the chart is shown rather than its
                      // placeholder.
                      if (!chart || !chart->showsChart())
                          return false;
                      QWidget *viewport = screen->tableView()->viewport();
                      // The seeded half hour is a point every 30 s; more came in while the
                      // screen was open.
                      return viewport->rect().contains(
                                 QRect(chart->mapTo(viewport, QPoint(0, 0)), chart->size())) &&
                             chart->outletSeries()->count() > 62;
                  }};

    steps << Step{QStringLiteral("back-to-panel"), QStringLiteral("tap the back button"),
                  QStringLiteral("the control panel again, still connected"),
                  [this] {
                      return info() ? tap(barButton(info()->navigationItem()->leftBarButtonItems()))
                                    : QStringLiteral("no information screen");
                  },
                  [this] {
                      ControlDeviceViewController *p = panel();
                      // Leaving the information screen must not have closed the panel's session.
                      return p && p->isVisible() && p->session()->isConnected();
                  }};

    steps << Step{QStringLiteral("back-to-list"), QStringLiteral("tap the back button"),
                  QStringLiteral("the list again and the panel's connection closed"),
                  [this] {
                      return panel()
                                 ? tap(barButton(panel()->navigationItem()->leftBarButtonItems()))
                                 : QStringLiteral("no panel");
                  },
                  [this, onList] { return onList() && demo_.gateway().connectionCount() == 0; }};

    steps << Step{QStringLiteral("delete-sheet"),
                  QStringLiteral("tap the delete button of the row \"%1\"").arg(AddedUnitName),
                  QStringLiteral("the sheet \"删除设备\" with 删除 and 取消"),
                  [this] {
                      registry::DeviceTableViewCell *row = rowNamed(AddedUnitName);
                      // The delete button belongs to the added unit's row, so the demo row is left
                      // in place.
                      return row ? tap(row->delectBtn())
                                 : QStringLiteral("there is no row \"%1\"").arg(AddedUnitName);
                  },
                  [this] {
                      return sheet() &&
                             sheet()->title() ==
                                 registry::EquipmentViewController::tr("删除设备") &&
                             destructiveButton(sheet());
                  }};

    steps << Step{QStringLiteral("deleted"), QStringLiteral("tap 删除 in the sheet"),
                  QStringLiteral("the list without the added unit and the sheet gone"),
                  [this] {
                      if (!sheet())
                          return QStringLiteral("there is no sheet");
                      if (QPushButton *button = destructiveButton(sheet()))
                          return tap(button);
                      return QStringLiteral("the sheet has no 删除 button");
                  },
                  [this, onList, demoName] {
                      // Returning to the count taken before adding, with the demo row still
                      // present, shows that only the added row went.
                      return onList() && rowCount() == rowsBeforeAdding_ && rowNamed(demoName);
                  }};
    return steps;
}

void DemoTour::start() {
    // Makes the folder if it is missing. If that fails, finished(1) is sent on the next event-loop
    // turn, so it arrives after start() returns, like every other outcome.
    if (!dir_.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "demo tour: cannot make the folder %s\n",
                     qPrintable(dir_.absolutePath()));
        QTimer::singleShot(0, this, [this] { emit finished(1); });
        return;
    }
    // An earlier tour's pictures and transcript would mix with this one's.
    for (const QString &name :
         dir_.entryList({QStringLiteral("[0-9][0-9]-*.png"), TranscriptName}, QDir::Files))
        dir_.remove(name);
    // Times the whole tour for the closing "done" line.
    tourClock_.start();
    writeLine(QStringLiteral("splitac demo tour: gateway 127.0.0.1:%1, unit %2 station 01, "
                             "panel polls every %3 ms")
                  .arg(demo_.gatewayPort())
                  .arg(demo_.demoUnit().euiText())
                  .arg(PanelPollInterval.count()));
    // The first step runs from the event loop, after start() has returned.
    QTimer::singleShot(0, this, &DemoTour::runStep);
}

QString DemoTour::stepLabel() const {
    // Numbers count from 1 and are zero-padded to two digits, so the fifth step gives
    // "05-open-demo-unit". Out of range, value() gives a step with an empty name.
    return QStringLiteral("%1-%2")
        .arg(current_ + 1, 2, 10, QLatin1Char('0'))
        .arg(steps_.value(current_).name);
}

void DemoTour::runStep() {
    ++current_;
    // Passing the last step ends the tour with the elapsed time in seconds, to one decimal.
    if (current_ >= steps_.size()) {
        writeLine(QStringLiteral("done: %1 steps in %2 s")
                      .arg(steps_.size())
                      .arg(double(tourClock_.elapsed()) / 1000.0, 0, 'f', 1));
        emit finished(0);
        return;
    }
    const Step &step = steps_[current_];
    // An act that cannot be made fails the step at once, without any polling.
    if (const QString why = step.act(); !why.isEmpty()) {
        failStep(QStringLiteral("could not %1: %2").arg(step.action, why));
        return;
    }
    // Each step starts with a fresh deadline clock and no earlier success.
    reachedOnce_ = false;
    clock_.start();
    poll_.start();
}

void DemoTour::checkStep() {
    // The outcome must hold on two checks in a row, so the picture shows a settled screen.
    if (steps_[current_].reached()) {
        if (reachedOnce_) {
            poll_.stop();
            completeStep();
            return;
        }
        reachedOnce_ = true;
    } else {
        reachedOnce_ = false;
    }
    // This is checked after the success test, so a step whose outcome held only once when the
    // deadline passed still fails.
    if (clock_.elapsed() > StepDeadline.count()) {
        poll_.stop();
        failStep(QStringLiteral("expected %1 within %2 s")
                     .arg(steps_[current_].expected)
                     .arg(StepDeadline.count() / 1000));
    }
}

QString DemoTour::gatewayReport() {
    const QStringList requests = demo_.gateway().receivedRequests();
    // The gateway keeps its last 1000 requests; a tour sends far fewer.
    const QStringList fresh = requests.mid(qMin(requestsSeen_, requests.size()));
    // Advancing here makes the next step's requestsSinceStep begin after this report.
    requestsSeen_ = requests.size();
    const auto registers = demo_.gateway().registers(demo_.demoUnit());
    return QStringLiteral("gateway received: %1 | unit %2/01 registers: %3")
        .arg(describeRequests(fresh), demo_.demoUnit().euiText(),
             registers ? describeRegisters(*registers) : QStringLiteral("(no unit)"));
}

void DemoTour::completeStep() {
    const Step &step = steps_[current_];
    const QString picture = dir_.filePath(stepLabel() + QStringLiteral(".png"));
    // The picture is taken only after the outcome held twice, so it shows a settled screen.
    if (!window()->grab().save(picture, "PNG")) {
        failStep(QStringLiteral("could not write %1").arg(picture));
        return;
    }
    const bool written = writeLine(QStringLiteral("%1 [%2 ms]: %3 | screen: %4 | %5")
                                       .arg(stepLabel())
                                       .arg(clock_.elapsed())
                                       .arg(step.action, describeScreen(), gatewayReport()));
    if (!written) {
        failStep(QStringLiteral("could not write %1").arg(dir_.filePath(TranscriptName)));
        return;
    }
    // The next step is queued rather than called, so this poll callback returns first.
    QTimer::singleShot(0, this, &DemoTour::runStep);
}

void DemoTour::failStep(const QString &why) {
    std::fprintf(stderr, "demo tour: step %s: %s\n", qPrintable(stepLabel()), qPrintable(why));
    // The results of saving and writing are not checked here; the tour ends with finished(1)
    // either way.
    window()->grab().save(dir_.filePath(stepLabel() + QStringLiteral("-failed.png")), "PNG");
    writeLine(QStringLiteral("%1 FAILED: %2 | screen: %3 | %4")
                  .arg(stepLabel(), why, describeScreen(), gatewayReport()));
    emit finished(1);
}

bool DemoTour::writeLine(const QString &line) {
    // The file is opened per line in append mode, so each finished line is on disk even if the
    // tour stops partway.
    QFile file(dir_.filePath(TranscriptName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    // True only when every byte of the line was written.
    return file.write(bytes) == bytes.size();
}

QString DemoTour::describeScreen() const {
    platform::ui::ViewController *top = topScreen();
    if (!top)
        return QStringLiteral("(no screen)");
    QStringList parts;
    parts << QStringLiteral("\"%1\"").arg(top->navigationItem()->title());
    if (ControlDeviceViewController *p = panel()) {
        parts << QStringLiteral("temperature label \"%1\"").arg(p->settingTempLabel()->text());
        parts << QStringLiteral("fan label \"%1\"").arg(p->speedModelLabel()->text());
        // 开机 is lit while the unit is off, so its look is reported together with the state it
        // implies.
        parts << (lit(p->Btn6()) ? QStringLiteral("开机 lit (off)")
                                 : QStringLiteral("开机 dimmed (on)"));
        QStringList modes;
        for (QPushButton *button : p->modelButtons()) {
            if (lit(button))
                modes << button->text();
        }
        parts << QStringLiteral("mode lit: %1")
                     .arg(modes.isEmpty() ? QStringLiteral("none") : modes.join(QLatin1Char(' ')));
        if (p->pickerView()->isVisible())
            parts << QStringLiteral("picker on %1")
                         .arg(p->pickerView()->titleForRow(
                             p->pickerView()->selectedRowInComponent(0), 0));
    } else if (registry::AddDeviceByEUIController *f = form()) {
        QStringList fields;
        for (QLineEdit *field :
             {f->deviceName(), f->ipName(), f->portName(), f->stationName(), f->EUIName()})
            fields << QStringLiteral("%1=\"%2\"").arg(field->objectName(), field->text());
        parts << fields.join(QLatin1Char(' '));
    } else if (control::InfoViewController *screen = info()) {
        QStringList rows;
        platform::ui::TableView *table = screen->tableView();
        // Lists every row's title and detail as the cells show them.
        for (int i = 0; i < table->numberOfRows(); ++i) {
            platform::ui::TableViewCell *row = table->cellAt(i);
            rows << QStringLiteral("%1 %2").arg(row->textLabel()->text(),
                                                row->detailTextLabel()->text());
        }
        parts << rows.join(QStringLiteral("; "));
        if (control::HistoryChartView *chart = screen->historyChart()) {
            const QList<QPointF> outlet = chart->outletSeries()->points();
            // An empty outlet series means the chart shows its placeholder, whose text is reported
            // instead.
            parts << (outlet.isEmpty()
                          ? QStringLiteral("history chart: %1").arg(chart->placeholder()->text())
                          : QStringLiteral("history chart: %1 points, outlet air last %2\u02DAC")
                                .arg(outlet.size())
                                .arg(outlet.last().y(), 0, 'f', 1));
        }
    } else if (top == app_.listScreen()) {
        QStringList rows;
        platform::ui::TableView *table = app_.listScreen()->tableView();
        for (int i = 0; i < table->numberOfRows(); ++i) {
            // Only rows that are unit cells are listed, each with its name and address label.
            if (auto *row = qobject_cast<registry::DeviceTableViewCell *>(table->cellAt(i)))
                rows << QStringLiteral("%1 (%2)").arg(row->deviceNameLabel()->text(),
                                                      row->ipLabel()->text());
        }
        parts << QStringLiteral("rows: %1").arg(rows.join(QStringLiteral("; ")));
    }
    // A sheet is reported in addition to whatever screen lies beneath it.
    if (platform::ui::AlertController *alert = sheet()) {
        QStringList buttons;
        for (platform::ui::AlertAction *action : alert->actions())
            buttons << action->title();
        parts << QStringLiteral("sheet \"%1\" [%2]")
                     .arg(alert->title(), buttons.join(QStringLiteral("] [")));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace splitac::demo
