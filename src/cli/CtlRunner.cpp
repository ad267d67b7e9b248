/*
 * Runs one parsed splitac-ctl command to its end and reports it through finished() with the exit
 * status. start() picks a path by command. List and history only read files, schedule hands the
 * work to ScheduleCommand, and agent asks AgentPresence. Status and set go through talk(), which
 * builds a UnitExchange and continues in onExchangeFinished(). Every path ends in finish() or a
 * direct emit of finished(). The history store is shared: printHistory() only reads it, while
 * talk() opens it for writing so that the UnitHistoryWriter records each decoded reply.
 */
#include "cli/CtlRunner.h"

#include "schedule/AgentPresence.h"
#include "cli/HistoryReport.h"
#include "cli/ScheduleCommand.h"
#include "cli/UnitExchange.h"
#include "cli/UnitReport.h"
#include "control/OrderCatalogue.h"
#include "registry/Device.h"

#include <QDir>
#include <QTimeZone>

namespace splitac::cli {

// stored_ and history_ take their paths from options_. This works because options_ is declared
// before them in the class and so is moved in first. Reordering those members would build them
// from a moved-from object.
CtlRunner::CtlRunner(CtlOptions options, Writer out, Writer err, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , out_(std::move(out))
    , err_(std::move(err))
    , stored_(options_.defaultsFilePath())
    , history_(options_.historyFilePath()) {}

CtlRunner::~CtlRunner() = default;

void CtlRunner::start() {
    switch (options_.command) {
    case CtlOptions::Command::List:
        list();
        return;
    case CtlOptions::Command::Status:
        // The state poll goes before the measurement poll, matching the order HistoryReport
        // assumes for records of the same instant.
        talk({{control::OrderCatalogue::StatePoll, QStringLiteral("the state poll")},
              {control::OrderCatalogue::MeasurementPoll, QStringLiteral("the measurement poll")}});
        return;
    case CtlOptions::Command::Set:
        // A requested value without an order is dropped by changes(), so this list can be shorter
        // than what was asked for.
        talk(options_.settings.changes());
        return;
    case CtlOptions::Command::History:
        printHistory();
        return;
    case CtlOptions::Command::Schedule:
        editSchedule();
        return;
    case CtlOptions::Command::Agent:
        reportAgent();
        return;
    }
}

void CtlRunner::editSchedule() {
    // The current UTC time and the system zone are read once here, so every next run in a listing
    // is computed against the same instant.
    const ScheduleCommand command(options_, stored_, QDateTime::currentDateTimeUtc(),
                                  QTimeZone::systemTimeZone());
    const ScheduleCommand::Result result = command.run();
    // Warnings go to standard error before the output. A failed outcome from ScheduleCommand
    // carries an empty out, so only its warnings and the error line appear.
    if (!result.warnings.isEmpty())
        err_(result.warnings);
    out_(result.out);
    finish(result.outcome);
}

void CtlRunner::reportAgent() {
    // An answer, not a failure: printed on standard output either way; the status tells.
    const QString folder = QDir::toNativeSeparators(options_.configFolder());
    // An agent is looked up with the configured folder. The native-separator form is used only in
    // the printed line.
    if (const auto pid = schedule::AgentPresence::runningAgent(options_.configFolder())) {
        out_(QStringLiteral("an agent runs for %1 (process %2)\n").arg(folder).arg(*pid));
        emit finished(Outcome::Done);
        return;
    }
    out_(QStringLiteral("no agent runs for %1\n").arg(folder));
    // finished() is emitted directly instead of through finish(), so status 11 prints no
    // "splitac-ctl:" error line.
    emit finished(Outcome::AgentNotRunning);
}

void CtlRunner::printHistory() {
    const StoredUnits::Unit unit = stored_.find(options_.unitName);
    if (unit.failure) {
        finish(*unit.failure);
        return;
    }
    // Reading removes nothing: rows go only in programs that write. A damaged file is moved aside
    // and the history starts afresh: said, and an empty history.
    if (const platform::Error error = history_.openForReading()) {
        // If there is an error but the store is still open, it recovered by starting afresh, so
        // one warning is printed and the command goes on. If the store stayed closed, the command
        // ends with status 10.
        if (!history_.isOpen()) {
            finish(Outcome::failure(Outcome::HistoryUnreadable, error.localizedDescription()));
            return;
        }
        warnHistory(error);
    }
    const history::UnitKey key = control::UnitHistoryWriter::keyOf(*unit.device);
    // This is the start of the window: with --hours 24 it is now minus 86400 seconds. The product
    // is formed in 64 bits.
    const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-qint64(options_.hours) * 3600);
    platform::Error error;
    const QList<history::Measurement> measurements = history_.measurements(key, since, &error);
    // State changes are read only when the measurements came back without error, so one error
    // value covers both reads.
    const QList<history::StateChange> states =
        error ? QList<history::StateChange>() : history_.stateChanges(key, since, &error);
    if (error) {
        finish(Outcome::failure(Outcome::HistoryUnreadable, error.localizedDescription()));
        return;
    }
    out_(options_.json ? HistoryReport::json(*unit.device, options_.hours, measurements, states)
                       : HistoryReport::csv(measurements, states));
    finish(Outcome::done());
}

void CtlRunner::openHistoryForWriting() {
    if (const platform::Error error = history_.open())
        warnHistory(error);
    // Later failures of the store reach warnHistory too.
    connect(&history_, &history::HistoryStore::failed, this, &CtlRunner::warnHistory);
    historyWriter_.setStore(&history_);
}

void CtlRunner::warnHistory(const platform::Error &error) {
    // historyWarned_ limits the whole run to one history warning, whether it came from opening or
    // from a later failure. The suffix tells when no history is being kept at all.
    if (historyWarned_)
        return;
    historyWarned_ = true;
    err_(QStringLiteral("splitac-ctl: warning: %1%2\n")
             .arg(error.localizedDescription(),
                  history_.isOpen() ? QString() : QStringLiteral(" (no history kept)")));
}

void CtlRunner::list() {
    const StoredUnits::Units units = stored_.load();
    if (units.failure) {
        finish(*units.failure);
        return;
    }
    out_(options_.json ? UnitReport::listJson(units.devices) : UnitReport::listText(units.devices));
    finish(Outcome::done());
}

void CtlRunner::talk(QList<RequestedSettings::Change> steps) {
    const StoredUnits::Unit unit = stored_.find(options_.unitName);
    if (unit.failure) {
        finish(*unit.failure);
        return;
    }
    // The history is opened before the exchange exists, so the first decoded reply can already be
    // recorded.
    openHistoryForWriting();
    // exchange_ is held by the runner so that the lambdas below and onExchangeFinished() can still
    // reach it after talk() returns.
    exchange_ =
        std::make_unique<UnitExchange>(unit.device, options_.checksumService, options_.timeout);
    // Every answer the unit gives goes into its history, as the panel keeps it.
    connect(&exchange_->session(), &control::ControlSession::replyDecoded, this,
            [this](const control::ReplyEffects &effects) {
                historyWriter_.record(effects, *exchange_->unit());
            });
    if (options_.command == CtlOptions::Command::Set) {
        // Only set reports each confirmed step as it happens; status prints its report once, at
        // the end.
        connect(exchange_.get(), &UnitExchange::stepConfirmed, this,
                [this](const QString &description) {
                    out_(description + QStringLiteral(": confirmed\n"));
                });
    }
    // All connections are made before run(), so signals emitted while run() is still working are
    // not missed.
    connect(exchange_.get(), &UnitExchange::finished, this, &CtlRunner::onExchangeFinished);
    exchange_->run(std::move(steps));
}

void CtlRunner::onExchangeFinished(const Outcome &outcome) {
    const registry::Device &unit = *exchange_->unit();
    // Whatever the unit answered is its last known state, also when a later order failed (the
    // panel, too, keeps what it decoded).
    if (exchange_->decodedReplies() > 0) {
        if (const platform::Error error = stored_.storeState(unit))
            err_(QStringLiteral("splitac-ctl: warning: %1\n").arg(error.localizedDescription()));
    }
    if (outcome.succeeded() && options_.command == CtlOptions::Command::Status) {
        // A unit that is off does not report its settings: they stay the last known ones.
        const bool settingsFromUnit = unit.state() != 0;
        out_(options_.json ? UnitReport::statusJson(unit, settingsFromUnit)
                           : UnitReport::statusText(unit, settingsFromUnit));
    }
    finish(outcome);
}

void CtlRunner::finish(const Outcome &outcome) {
    // Only failures print a line on standard error, prefixed with the program name; success prints
    // nothing here.
    if (!outcome.succeeded())
        err_(QStringLiteral("splitac-ctl: %1\n").arg(outcome.message()));
    emit finished(outcome.status());
}

} // namespace splitac::cli
