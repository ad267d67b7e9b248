#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace splitac::testing {

// Starts one of the tool programs on a free loopback port and returns the port it reports
// ("listening on 127.0.0.1:PORT"), or 0 when it did not get that far.
inline quint16 startServing(QProcess &process, const QString &program,
                            const QStringList &extra = {}) {
    process.start(program,
                  QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} + extra);
    if (!process.waitForStarted(10000))
        return 0;
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    while (process.waitForReadyRead(10000)) {
        output += process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return static_cast<quint16>(match.captured(1).toUInt());
    }
    return 0;
}

} // namespace splitac::testing
