/*
 * Counts a button down in two phases and then gives the button back. The ticker is a child of the
 * button, and its timer calls tick. Each tick first shows the main count with countDownTitle on
 * countColor. After that it shows a grey count from 10 down. The button stays disabled through
 * both phases. The tick after the last grey step restores mainColor and title, enables the button,
 * emits stepped(true) and deletes the ticker. With seconds = 3 the ticks show 03, 02 and 01, then
 * ten grey steps, then the restore: fourteen ticks in all.
 */
#include "util/ui/CountDownTicker.h"

#include <QCoreApplication>

#include "util/ui/ButtonCountDown.h"

#include <QAbstractButton>

namespace splitac::util {

namespace {
const QColor kWaitGrey = QColor::fromRgbF(231.0f / 255.0f, 231.0f / 255.0f, 231.0f / 255.0f, 1.0f);
}

CountDownTicker::CountDownTicker(QAbstractButton *button, qint64 seconds, const QString &title,
                                 const QString &countDownTitle, const QColor &mainColor,
                                 const QColor &countColor, int tickMs)
    : QObject(button)
    , button_(button)
    , mainCounter_(seconds)
    , title_(title)
    , countDownTitle_(countDownTitle)
    , mainColor_(mainColor)
    , countColor_(countColor)
    , tickMs_(qMax(1, tickMs)) {
    timer_.setInterval(tickMs_);
    connect(&timer_, &QTimer::timeout, this, &CountDownTicker::tick);
}

void CountDownTicker::start() {
    // The first tick comes on the next turn of the event loop, the others every interval.
    QMetaObject::invokeMethod(this, &CountDownTicker::tick, Qt::QueuedConnection);
    timer_.start();
}

void CountDownTicker::tick() {
    // finished_ drops a queued or pending tick that comes after the restore. Through the QPointer,
    // a destroyed button stops the ticking before anything touches it.
    if (finished_ || !button_)
        return;
    QAbstractButton *button = button_;
    if (secondCounter_ < 1) {
        finished_ = true;
        timer_.stop();
        countdown::setBackgroundColor(button, mainColor_);
        button->setText(title_);
        button->setEnabled(true);
        emit stepped(true);
        // deleteLater rather than delete, because this object is still inside its own tick.
        deleteLater();
        return;
    }
    // A seconds value of 0 or less skips the main phase and starts at the grey count.
    if (mainCounter_ < 1) {
        countdown::setBackgroundColor(button, kWaitGrey);
        button->setText(QCoreApplication::translate("CountDownTicker", "%1s再次验证")
                            .arg(secondCounter_, 2, 10, QLatin1Char('0')));
        button->setEnabled(false);
        --secondCounter_;
    } else {
        const QString number =
            QStringLiteral("%1").arg(qint32(mainCounter_), 2, 10, QLatin1Char('0'));
        countdown::setBackgroundColor(button, countColor_);
        button->setText(number + countDownTitle_);
        button->setEnabled(false);
        --mainCounter_;
    }
    emit stepped(false);
}

} // namespace splitac::util
