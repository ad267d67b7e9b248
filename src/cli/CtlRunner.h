#pragma once

#include "cli/CtlOptions.h"
#include "cli/Outcome.h"
#include "cli/StoredUnits.h"

#include <QObject>

#include <functional>
#include <memory>

namespace splitac::cli {

class UnitExchange;

// Carries out one parsed splitac-ctl command: reads the stored list, talks to the unit through a
// UnitExchange, prints the result and stores the unit's last known state. Output goes through
// the two given writers (standard output and standard error in the program).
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
    void talk(QList<RequestedSettings::Change> steps);
    void onExchangeFinished(const Outcome &outcome);
    void finish(const Outcome &outcome);

    CtlOptions options_;
    Writer out_;
    Writer err_;
    StoredUnits stored_;
    std::unique_ptr<UnitExchange> exchange_;
};

} // namespace splitac::cli
