#pragma once

#include <QString>

#include <optional>

namespace splitac::mqtt {

// Where the agent's MQTT broker is and how to log in: from a URL
// (mqtt://[user@]host[:port] or mqtts://...) and a password file.
struct BrokerSettings {
    static constexpr quint16 DefaultPort = 1883;
    static constexpr quint16 DefaultTlsPort = 8883;

    QString host;
    quint16 port = DefaultPort;
    bool tls = false;
    QString user;     // empty: no login
    QString password; // from the password file; never logged
    QString caFile;   // TLS: the certificate authorities to trust (empty: the system's)

    // The URL without any password, for logs: "mqtt://user@host:1883".
    QString displayText() const;

    // Parses mqtt://[user@]host[:port] or mqtts://[user@]host[:port]; nothing with *why set for
    // anything else (a password in the URL is refused: it would show in `ps`).
    static std::optional<BrokerSettings> fromUrl(const QString &text, QString *why);

    // The password in `path`: its first line, without the line end. Refused (nothing, *why set)
    // when the file cannot be read, when group or others may read it, or when it is empty.
    static std::optional<QString> readPasswordFile(const QString &path, QString *why);
};

} // namespace splitac::mqtt
