#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace splitac::testing {

// Runs this test program again inside a fresh network namespace (`unshare -n`, where even
// loopback is down, so every connection fails as it does with no network at all), with the given
// arguments. Answers its standard output, or sets *skipReason when no namespace can be made here.
inline QString runOffline(const QStringList &arguments, QString *skipReason,
                          QString *errors = nullptr) {
    QProcess child;
    child.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("-n"), QCoreApplication::applicationFilePath()} +
                    arguments);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString stderrText = QString::fromUtf8(child.readAllStandardError());
    if (errors)
        *errors = stderrText;
    if (child.exitCode() != 0 && output.isEmpty() &&
        (stderrText.contains(QLatin1String("Operation not permitted")) ||
         stderrText.contains(QLatin1String("No such file")) ||
         child.error() == QProcess::FailedToStart))
        *skipReason =
            QStringLiteral("cannot create a network namespace here: ") + stderrText.trimmed();
    return output;
}

} // namespace splitac::testing
