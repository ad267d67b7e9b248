/*
 * Sets the process-wide time-stamped log pattern and writes single log lines through qInfo.
 */
#include "platform/ConsoleLog.h"

#include <QDebug>

namespace splitac::platform {

void ConsoleLog::install() {
    qSetMessagePattern(
        QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} splitac[%{pid}] %{message}"));
}

void ConsoleLog::log(const QString &line) {
    qInfo().noquote() << line;
}

} // namespace splitac::platform
