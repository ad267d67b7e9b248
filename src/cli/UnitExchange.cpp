/*
 * Drives a control session through a list of orders one at a time. run checks that the unit can be
 * addressed and reached; startStep arms a single-shot timer and hands the current order to the
 * session; onReply advances only when a decoded reply answers that order. A refusal, a wrong echo,
 * a connection or checksum-service failure, or the timer firing ends the exchange through finish,
 * which stops the timer, closes the session and emits finished. frameWritten_ lets a time-out tell
 * an order that never left apart from one the unit did not answer.
 */
#include "cli/UnitExchange.h"

#include "cli/UnitReport.h"
#include "modbus/Functions.h"
#include "modbus/HexText.h"
#include "platform/ConsoleLog.h"
#include "registry/Device.h"

namespace splitac::cli {

using control::ReplyEffects;

namespace {

// Milliseconds as seconds with up to six significant digits, so 2500 ms gives "2.5".
QString seconds(std::chrono::milliseconds duration) {
    return QString::number(double(duration.count()) / 1000.0, 'g', 6);
}

} // namespace

UnitExchange::UnitExchange(std::shared_ptr<registry::Device> unit,
                           const net::ChecksumEndpoint &endpoint, std::chrono::milliseconds timeout,
                           QObject *parent)
    : QObject(parent)
    , session_(std::move(unit), endpoint)
    , timeout_(timeout) {
    // The session's own count of missing replies must not speak before this time-out does.
    session_.setReplyTimeout(timeout);
    // Single-shot, so each order gets one deadline; startStep re-arms it for every order.
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &UnitExchange::onTimeout);
    // Records that the current order's frame actually went out, which onTimeout uses to choose its
    // message.
    connect(&session_, &control::ControlSession::frameSent, this, [this](const QString &frameText) {
        frameWritten_ = true;
        // Beside the session's own reply lines; shown with --verbose.
        platform::ConsoleLog::log(QStringLiteral("sent: %1").arg(frameText));
    });
    connect(&session_, &control::ControlSession::replyDecoded, this, &UnitExchange::onReply);
    // A failed connect and a connect reported with no connection both end the exchange the same
    // way.
    const auto unreachable = [this] {
        finish(Outcome::failure(
            Outcome::GatewayUnreachable,
            QStringLiteral("cannot connect to the gateway of %1").arg(unitText())));
    };
    connect(&session_, &control::ControlSession::connectFailed, this, unreachable);
    connect(&session_, &control::ControlSession::connectReportedWithoutConnection, this,
            unreachable);
    connect(&session_, &control::ControlSession::checksumServiceOffline, this, [this] {
        finish(Outcome::failure(Outcome::NetworkOffline,
                                QStringLiteral("no network: the checksum service at %1 cannot be "
                                               "asked (%2)")
                                    .arg(session_.checksumClient().endpoint().baseURL(),
                                         net::ChecksumEndpoint::OfflineDescription)));
    });
    connect(&session_, &control::ControlSession::checksumServiceFailed, this,
            [this](const QString &description) {
                finish(Outcome::failure(
                    Outcome::ChecksumServiceFailed,
                    QStringLiteral("the checksum service at %1 failed: %2")
                        .arg(session_.checksumClient().endpoint().baseURL(), description)));
            });
}

UnitExchange::~UnitExchange() = default;

QString UnitExchange::unitText() const {
    const registry::Device &unit = *session_.device();
    return QStringLiteral("'%1' at %2").arg(unit.deviceName(), UnitReport::address(unit));
}

// Both checks fail as UnknownUnit before any order goes out, because the stored record itself
// cannot be used to build or send a frame.
void UnitExchange::run(QList<Step> steps) {
    steps_ = std::move(steps);
    current_ = 0;
    if (!session_.canBuildFrames()) {
        const registry::Device &unit = *session_.device();
        finish(Outcome::failure(Outcome::UnknownUnit,
                                QStringLiteral("unit '%1' cannot be addressed: its EUI '%2' and "
                                               "station '%3' must be whole hexadecimal bytes")
                                    .arg(unit.deviceName(), unit.EUI(), unit.station())));
        return;
    }
    if (!session_.hasValidPort()) {
        const registry::Device &unit = *session_.device();
        finish(Outcome::failure(Outcome::UnknownUnit,
                                QStringLiteral("unit '%1' cannot be reached: its stored port %2 "
                                               "is not a TCP port (1 to 65535)")
                                    .arg(unit.deviceName())
                                    .arg(unit.port())));
        return;
    }
    startStep();
}

void UnitExchange::startStep() {
    // Past the last step the exchange succeeds. With an empty list this happens at once.
    if (current_ >= steps_.size()) {
        finish(Outcome::done());
        return;
    }
    // Cleared before the order is handed over, so the flag describes only this step.
    frameWritten_ = false;
    stepTimer_.start(timeout_);
    session_.orderOperationWithOrderTag(steps_.at(current_).order);
}

// The order's first two hex digits are its function code. Any poll answer of the matching kind
// counts. A write echo counts only when the reply text from its third character, over the order's
// length and ignoring case, equals the order.
bool UnitExchange::answers(const QString &order, const ReplyEffects &effects) {
    const std::optional<quint8> function = modbus::byteFromHex(order.left(2));
    if (function == modbus::function::ReadHoldingRegisters)
        return effects.kind == ReplyEffects::Kind::StateAnswer;
    if (function == modbus::function::ReadInputRegisters)
        return effects.kind == ReplyEffects::Kind::MeasurementAnswer;
    // An echo repeats the request: function, register and value.
    return effects.kind == ReplyEffects::Kind::WriteEcho &&
           effects.text.mid(2, order.size()).compare(order, Qt::CaseInsensitive) == 0;
}

QString UnitExchange::refusalText(const ReplyEffects &effects) {
    // The reply's function byte is read from characters 2–3 of its text. When its exception-flag
    // bit is set, characters 4–5 are read as the exception code.
    const std::optional<quint8> function = modbus::byteFromHex(effects.text.mid(2, 2));
    if (function && (*function & modbus::function::ExceptionFlag) != 0) {
        if (const std::optional<quint8> code = modbus::byteFromHex(effects.text.mid(4, 2)))
            return QStringLiteral("Modbus exception %1 (%2)")
                .arg(effects.text.mid(4, 2), modbus::exception::name(*code));
    }
    // Anything else, including an exception whose code is not hex, is shown as received.
    return QStringLiteral("an unknown reply %1").arg(effects.text);
}

void UnitExchange::onReply(const ReplyEffects &effects) {
    // A reply already queued can still arrive after finish; it is ignored.
    if (finished_)
        return;
    // Counted before matching, so replies that end the exchange are counted too.
    if (effects.recognised())
        ++decodedReplies_;
    const Step &step = steps_.at(current_);
    if (answers(step.order, effects)) {
        // Stopped before the next step starts, so the old deadline cannot fire against the new
        // order.
        stepTimer_.stop();
        emit stepConfirmed(step.description);
        ++current_;
        startStep();
        return;
    }
    // An echo reaching this point failed answers, so it repeats a different register or value.
    if (!effects.recognised() || effects.kind == ReplyEffects::Kind::WriteEcho) {
        // An exception, an unknown function, or an echo of another value: the unit did not take
        // the order as given.
        const QString what = effects.recognised() ? QStringLiteral("the echo %1").arg(effects.text)
                                                  : refusalText(effects);
        finish(Outcome::failure(
            Outcome::UnitRefused,
            QStringLiteral("unit %1 answered %2 with %3").arg(unitText(), step.description, what)));
    }
    // A poll answer while a command waits is left to the record; the wait goes on.
}

void UnitExchange::onTimeout() {
    // The bound check keeps steps_.at() in range if the timer fires after the last step.
    if (finished_ || current_ >= steps_.size())
        return;
    const Step &step = steps_.at(current_);
    // Sent but unanswered means the unit or gateway stayed silent. Never sent means the checksum
    // or connection stage stalled.
    if (frameWritten_) {
        finish(Outcome::failure(Outcome::TimedOut,
                                QStringLiteral("no answer from unit %1 to %2 within %3 s")
                                    .arg(unitText(), step.description, seconds(timeout_))));
    } else {
        finish(Outcome::failure(
            Outcome::TimedOut,
            QStringLiteral("%1 for unit %2 was not sent within %3 s: no checksum from %4 or no "
                           "connection to the gateway")
                .arg(step.description, unitText(), seconds(timeout_),
                     session_.checksumClient().endpoint().baseURL())));
    }
}

void UnitExchange::finish(const Outcome &outcome) {
    // Whichever of success, failure or time-out comes first is the one reported; later calls do
    // nothing.
    if (finished_)
        return;
    finished_ = true;
    stepTimer_.stop();
    // Late answers and callbacks change nothing from here on.
    session_.close();
    emit finished(outcome);
}

} // namespace splitac::cli
