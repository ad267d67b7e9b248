/*
 * Parses the broker URL into settings, renders them back for logs without the password, and reads
 * the password from a file whose type and permissions are checked first. Both parsers report
 * failure as an empty result, with a reason written through why, which therefore must not be null.
 */
#include "mqtt/BrokerSettings.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace splitac::mqtt {

namespace {

// A password longer than this is no password file but something given by mistake.
constexpr qint64 MaxPasswordBytes = 4096;

} // namespace

QString BrokerSettings::displayText() const {
    QString text = tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    return text +
           (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(port);
}

std::optional<BrokerSettings> BrokerSettings::fromUrl(const QString &text, QString *why) {
    const auto refuse = [&](const QString &reason) -> std::optional<BrokerSettings> {
        *why = QStringLiteral("invalid MQTT broker URL '%1': %2").arg(text, reason);
        return std::nullopt;
    };
    // Strict mode makes malformed text invalid rather than tolerating it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(
            QStringLiteral("give it as mqtt://[user@]host[:port] (%1)").arg(url.errorString()));
    BrokerSettings settings;
    if (url.scheme() == QStringLiteral("mqtts"))
        settings.tls = true;
    else if (url.scheme() != QStringLiteral("mqtt"))
        return refuse(QStringLiteral("it must start with mqtt:// or mqtts://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("it names no host"));
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("give the password in a file (--mqtt-password-file), not in "
                                     "the URL"));
    if (url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QStringLiteral("/")))
        return refuse(QStringLiteral("give only mqtt://[user@]host[:port]"));
    settings.host = url.host();
    settings.user = url.userName();
    // Without an explicit port, the default follows the scheme: 1883 for mqtt, 8883 for mqtts.
    const int port = url.port(settings.tls ? DefaultTlsPort : DefaultPort);
    if (port < 1 || port > 65535)
        return refuse(QStringLiteral("its port is no TCP port"));
    settings.port = quint16(port);
    return settings;
}

std::optional<QString> BrokerSettings::readPasswordFile(const QString &path, QString *why) {
    const QString shown = QDir::toNativeSeparators(path);
    const auto refuse = [&](const QString &reason) -> std::optional<QString> {
        *why = QStringLiteral("MQTT password file %1: %2").arg(shown, reason);
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // Checked on the open file, so what is checked is what is read.
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return refuse(QStringLiteral("cannot be checked"));
    if (!S_ISREG(status.st_mode))
        return refuse(QStringLiteral("is no regular file"));
    // Any group or other read bit refuses the file: mode 0640 fails, while 0600 passes.
    if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        return refuse(QStringLiteral("group or others may read it; allow only its owner "
                                     "(chmod 600)"));
    // Reading one byte past the limit tells a file of exactly the limit apart from a longer one.
    const QByteArray content = file.read(MaxPasswordBytes + 1);
    if (content.size() > MaxPasswordBytes)
        return refuse(QStringLiteral("longer than %1 bytes").arg(MaxPasswordBytes));
    // Only the first line counts, and a CRLF ending is trimmed, so a trailing newline from an
    // editor does not become part of the password.
    QByteArray line =
        content.left(content.indexOf('\n') >= 0 ? content.indexOf('\n') : content.size());
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return refuse(QStringLiteral("its first line is empty"));
    return QString::fromUtf8(line);
}

} // namespace splitac::mqtt
