#pragma once

#include "cli/CtlOptions.h"
#include "cli/Outcome.h"
#include "cli/StoredUnits.h"
#include "control/UnitHistoryWriter.h"
#include "history/HistoryStore.h"

#include <QObject>

#include <functional>
#include <memory>

namespace splitac::cli {

class UnitExchange;

// Carries out one parsed splitac-ctl command: reads the stored list, talks to the unit through a
// UnitExchange, prints the result and stores the unit's last known state and what it read into
// the measurement history (or prints the history). Output goes through the two given writers
// (standard output and standard error in the program).
class CtlRunner final : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QString &text)>;

    CtlRunner(CtlOptions options, Writer out, Writer err, QObject *parent = nullptr);
    ~CtlRunner() override;
    Q_DISABLE_COPY_MOVE(CtlRunner)

    // Starts the command; finished() follows exactly once, possibly before this returns.
    void start();

signals:
    void finished(int exitStatus);

private:
    void list();
    void printHistory();
    void talk(QList<RequestedSettings::Change> steps);
    // Opens the history for what status and set read; a history that cannot be kept is one
    // warning line, and the command goes on without it.
    void openHistoryForWriting();
    void warnHistory(const platform::Error &error);
    void onExchangeFinished(const Outcome &outcome);
    void finish(const Outcome &outcome);
    void editSchedule();
    void reportAgent();

    CtlOptions options_;
    Writer out_;
    Writer err_;
    StoredUnits stored_;
    history::HistoryStore history_;
    control::UnitHistoryWriter historyWriter_;
    bool historyWarned_ = false;
    std::unique_ptr<UnitExchange> exchange_;
};

} // namespace splitac::cli
