#pragma once

#include "cli/Outcome.h"
#include "cli/RequestedSettings.h"
#include "control/ControlSession.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace splitac::cli {

// Gives a unit a list of orders, one at a time, through a control session: each order waits for
// its answer (a state or measurement answer for a poll, the echo of the same write for a command)
// before the next one goes out, within a time-out per order. The session decodes every answer
// into the unit's record, as for the panel; it connects with the first order and never polls on
// its own.
class UnitExchange final : public QObject {
    Q_OBJECT
public:
    using Step = RequestedSettings::Change;

    UnitExchange(std::shared_ptr<registry::Device> unit, const net::ChecksumEndpoint &endpoint,
                 std::chrono::milliseconds timeout, QObject *parent = nullptr);
    ~UnitExchange() override;
    Q_DISABLE_COPY_MOVE(UnitExchange)

    // Starts with the first step; finished() follows exactly once (at once for no steps).
    void run(QList<Step> steps);

    // Replies decoded into the record so far.
    int decodedReplies() const { return decodedReplies_; }
    const std::shared_ptr<registry::Device> &unit() const { return session_.device(); }
    // The session that decodes the unit's replies (replyDecoded tells each one).
    control::ControlSession &session() { return session_; }

    // Whether a decoded reply answers this order: a 03 or 04 answer for that poll, or the echo of
    // exactly this write (same register, same value).
    static bool answers(const QString &order, const control::ReplyEffects &effects);
    // The reason a reply that is no answer the session understands ends the exchange, such as
    // "Modbus exception 03 (illegal data value)".
    static QString refusalText(const control::ReplyEffects &effects);

signals:
    void stepConfirmed(const QString &description);
    void finished(const splitac::cli::Outcome &outcome);

private:
    void startStep();
    void onReply(const control::ReplyEffects &effects);
    void onTimeout();
    void finish(const Outcome &outcome);
    QString unitText() const;

    control::ControlSession session_;
    std::chrono::milliseconds timeout_;
    QTimer stepTimer_;
    QList<Step> steps_;
    qsizetype current_ = 0;
    bool frameWritten_ = false;
    bool finished_ = false;
    int decodedReplies_ = 0;
};

} // namespace splitac::cli
