#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace splitac::app {

// One app per device list. The first start on a config folder holds the lock file "splitac.lock"
// there for as long as it runs and answers on a local server named after the folder; a later
// start on the same folder asks that one to come to the front instead of showing a second window
// whose writes would undo the first one's. A lock left by an app that crashed is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // configDir: the folder holding the device list (defaults.json).
    explicit SingleInstance(QString configDir, QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    enum class Claim {
        Holder,     // this process holds the list now and answers later starts
        HandedOver, // the app holding the list came to the front: this start should end
        Refused,    // another app holds the list and does not answer (see message())
        Unguarded   // no lock can be made in the folder (see message()): run without one
    };
    // Takes the list or hands over to the app that holds it. Blocks for at most a few seconds
    // while the holder answers; call it before the event loop runs.
    Claim claim();
    // Why the list was refused or is unguarded.
    const QString &message() const { return message_; }

    const QString &lockFilePath() const { return lockFilePath_; }
    // The local server's name for a config folder: a short hash of its canonical path.
    static QString serverNameFor(const QString &configDir);

signals:
    // A later start asked this app to show itself.
    void showRequested();

private:
    bool askHolderToShow();
    void listen();
    void answer(QLocalSocket *socket);

    QString configDir_;
    QString lockFilePath_;
    QLockFile lock_;
    QLocalServer server_;
    QString message_;
};

} // namespace splitac::app
