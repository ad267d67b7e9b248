#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAbstractButton;

namespace splitac::util {

// Drives one button's count-down: a timer on the button's (GUI) thread ticks at a fixed interval
// (at once, then every interval) and each tick changes the button. Lives as a child of the button,
// so the ticking stops when the button goes.
class CountDownTicker final : public QObject {
    Q_OBJECT
public:
    CountDownTicker(QAbstractButton *button, qint64 seconds, const QString &title,
                    const QString &countDownTitle, const QColor &mainColor,
                    const QColor &countColor, int tickMs);
    Q_DISABLE_COPY_MOVE(CountDownTicker)

    void start();

signals:
    // After each change of the button; finished is true for the restoring one.
    void stepped(bool finished);

private:
    void tick();

    QPointer<QAbstractButton> button_;
    qint64 mainCounter_;
    qint64 secondCounter_ = 10;
    QString title_;
    QString countDownTitle_;
    QColor mainColor_;
    QColor countColor_;
    int tickMs_;
    bool finished_ = false;
    QTimer timer_;
};

} // namespace splitac::util
