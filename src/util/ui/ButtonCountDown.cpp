/*
 * Starts count-downs on buttons and keeps a button's background colour. startWithTime hands the
 * timing to a CountDownTicker child of the button. The colour helpers store the colour in a
 * dynamic property beside the stylesheet that shows it.
 */
#include "util/ui/ButtonCountDown.h"

#include "util/ui/CountDownTicker.h"

#include <QAbstractButton>
#include <QVariant>

namespace splitac::countdown {

namespace {
const char *const kBackgroundProperty = "splitac.countDownBackground";
}

void startWithTime(QAbstractButton *button, qint64 seconds, const QString &title,
                   const QString &countDownTitle, const QColor &mainColor, const QColor &countColor,
                   int tickMs) {
    // A null button is ignored.
    if (!button)
        return;
    // Two count-downs on one button would fight over its title.
    const auto running = button->findChildren<util::CountDownTicker *>(Qt::FindDirectChildrenOnly);
    // Only direct children are searched, so tickers on nested widgets keep running.
    for (util::CountDownTicker *old : running)
        delete old;
    // Parented to the button, so it is destroyed with the button or by the next startWithTime on
    // it.
    auto *ticker = new util::CountDownTicker(button, seconds, title, countDownTitle, mainColor,
                                             countColor, tickMs);
    ticker->start();
}

QColor backgroundColor(const QAbstractButton *button) {
    // An unset property gives an invalid QColor.
    return button->property(kBackgroundProperty).value<QColor>();
}

void setBackgroundColor(QAbstractButton *button, const QColor &color) {
    button->setProperty(kBackgroundProperty, color);
    // Replaces the button's whole stylesheet. Alpha is written as a fraction, so an alpha of 128
    // becomes about 0.502.
    button->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, %4); border: none;")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue())
                              .arg(color.alphaF()));
}

} // namespace splitac::countdown
