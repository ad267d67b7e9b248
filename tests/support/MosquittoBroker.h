#pragma once

// A Mosquitto broker (Debian's /usr/sbin/mosquitto) for one test, on loopback: its own config
// file in a temporary folder (a listener on 127.0.0.1, persistence off, anonymous clients or a
// password file made with mosquitto_passwd), started and stopped by the test, and startable again
// on the same port (a broker restart keeps no retained message: persistence is off).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace splitac::testing {

class MosquittoBroker {
public:
    static inline const QString Program = QStringLiteral("/usr/sbin/mosquitto");
    static inline const QString PasswdProgram = QStringLiteral("/usr/bin/mosquitto_passwd");

    MosquittoBroker() = default;
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Only these users may connect from now on (effective at the next start).
    bool addUser(const QString &user, const QString &password) {
        QStringList arguments{QStringLiteral("-b")};
        if (!QFile::exists(passwordFile()))
            arguments.prepend(QStringLiteral("-c"));
        arguments << passwordFile() << user << password;
        QProcess passwd;
        passwd.start(PasswdProgram, arguments);
        if (!passwd.waitForFinished(10000) || passwd.exitCode() != 0)
            return false;
        passwords_ = true;
        return true;
    }

    // Makes the listener speak TLS with this certificate and key (PEM files).
    void useTls(const QString &certificateFile, const QString &keyFile) {
        certificateFile_ = certificateFile;
        keyFile_ = keyFile;
    }

    // Starts on `port` (0: a free one the first time, the same one on a restart); answers
    // whether it accepts connections.
    bool start(quint16 port = 0) {
        if (!dir_.isValid())
            return false;
        if (port != 0)
            port_ = port;
        if (port_ == 0) {
            QTcpServer probe; // a free loopback port, given back for the broker to take
            if (!probe.listen(QHostAddress::LocalHost, 0))
                return false;
            port_ = probe.serverPort();
        }
        QFile config(dir_.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray text = "listener " + QByteArray::number(port_) +
                          " 127.0.0.1\n"
                          "persistence false\n"
                          "log_dest stderr\n"
                          "log_type error\nlog_type warning\nlog_type notice\n"
                          "log_type information\n"
                          "connection_messages true\n";
        if (!certificateFile_.isEmpty()) {
            text += "certfile " + QFile::encodeName(certificateFile_) + "\nkeyfile " +
                    QFile::encodeName(keyFile_) + "\n";
        }
        text += passwords_ ? "allow_anonymous false\npassword_file " +
                                 QFile::encodeName(passwordFile()) + "\n"
                           : QByteArray("allow_anonymous true\n");
        // As root the broker would switch to its own user, which cannot read the test's files.
        if (::geteuid() == 0)
            text += "user root\n";
        config.write(text);
        config.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(Program, {QStringLiteral("-c"), config.fileName()});
        if (!process_.waitForStarted(10000))
            return false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(100))
                return true;
            if (process_.state() != QProcess::Running)
                return false;
            QTest::qWait(50); // the broker starts in another process: nothing to wait on
        }
        return false;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        log_ += process_.readAll();
    }

    bool isRunning() const { return process_.state() == QProcess::Running; }
    quint16 port() const { return port_; }
    QString passwordFile() const { return dir_.filePath(QStringLiteral("passwords")); }
    // What the broker logged (connections, refusals), up to now.
    QString log() {
        log_ += process_.readAll();
        return QString::fromUtf8(log_);
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool passwords_ = false;
    QString certificateFile_;
    QString keyFile_;
    QByteArray log_;
};

} // namespace splitac::testing
