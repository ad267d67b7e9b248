#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QAbstractButton;
class QWidget;

namespace splitac::control {
class ControlDeviceViewController;
class InfoViewController;
} // namespace splitac::control
namespace splitac::platform::ui {
class AlertController;
class NavigationController;
class ViewController;
} // namespace splitac::platform::ui
namespace splitac::registry {
class AddDeviceByEUIController;
class DeviceTableViewCell;
class EquipmentViewController;
} // namespace splitac::registry

namespace splitac::demo {

class DemoEnvironment;

// The scripted walk through the demo (`splitac --demo --tour DIR`). Each step taps or types on
// the app's own widgets as a person would (through Qt Test's input functions), waits until the
// screen shows what the step brings, then saves a picture of the window (NN-name.png) and appends
// a line to transcript.txt: what was done, the texts on screen, the requests the simulated gateway
// received since the last step and the registers its unit now holds. A step whose outcome does not
// show in time ends the tour. What it waits for does not depend on the language shown.
class DemoTour final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoTour)
public:
    // What the tour looks at in the running app, handed over by the app: its window, and the
    // list screen at the root of the window's navigation (from which every other screen is
    // reached). Both are asked for at each step and must answer once the app has launched.
    struct App {
        std::function<QWidget *()> window;
        std::function<registry::EquipmentViewController *()> listScreen;
    };
    struct Step {
        QString name;     // names the picture: NN-name.png
        QString action;   // what is done, for the transcript
        QString expected; // what must show afterwards, for the message when it does not
        // Does it; answers why it could not be done, or an empty text.
        std::function<QString()> act;
        // Whether the screen (and the gateway) show the outcome.
        std::function<bool()> reached;
    };

    // How long a step's outcome may take (generous: sanitizer builds on a small machine).
    static constexpr std::chrono::milliseconds StepDeadline{15000};
    // How often the open panel asks the unit for its state during the tour.
    static constexpr std::chrono::milliseconds PanelPollInterval{500};
    static const QString AddedUnitName;
    static const QString AddedUnitStation;

    // The app must have launched; demo must be running and outlive the tour.
    DemoTour(App app, const DemoEnvironment &demo, const QString &directory,
             QObject *parent = nullptr);
    ~DemoTour() override;

    const QList<Step> &steps() const { return steps_; }
    // Makes the folder (removing an earlier tour's pictures and transcript) and runs the steps
    // from the event loop; finished() tells the outcome: 0 when every step showed its outcome.
    void start();

signals:
    void finished(int exitCode);

private:
    QList<Step> makeSteps();
    void runStep();
    void checkStep();
    void completeStep();
    void failStep(const QString &why);
    // One transcript line; false when the file could not be written.
    bool writeLine(const QString &line);
    QString stepLabel() const;
    QString gatewayReport();

    // What the person looks at.
    QWidget *window() const;
    platform::ui::NavigationController *navigation() const;
    platform::ui::ViewController *topScreen() const;
    control::ControlDeviceViewController *panel() const;
    registry::AddDeviceByEUIController *form() const;
    control::InfoViewController *info() const;
    platform::ui::AlertController *sheet() const;
    // The last row showing that unit name, or nullptr.
    registry::DeviceTableViewCell *rowNamed(const QString &name) const;
    int rowCount() const;
    QString describeScreen() const;

    App app_;
    const DemoEnvironment &demo_;
    QDir dir_;
    QList<Step> steps_;
    qsizetype current_ = -1;
    QTimer poll_;
    QElapsedTimer clock_;
    QElapsedTimer tourClock_;
    bool reachedOnce_ = false;
    qsizetype requestsSeen_ = 0;
    // Remembered between steps: the rows before the unit was added, the fan speed before a tap.
    int rowsBeforeAdding_ = 0;
    int speedBefore_ = -1;
};

} // namespace splitac::demo
