#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace splitac::app {

// One app per device list. The first start on a config folder holds the lock file "splitac.lock"
// there for as long as it runs and answers on a local socket only the user can reach; a later
// start on the same folder asks that one to come to the front instead of showing a second window
// whose writes would undo the first one's. A lock left by an app that crashed is taken over. A
// socket whose other end is not the process holding the lock is not trusted: the start runs.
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
        Unguarded,  // no lock can be made in the folder (see message()): run without one
        Untrusted   // another program answers on the socket, not the list's holder (see
                    // message()): run without handing over
    };
    // Takes the list or hands over to the app that holds it. Blocks for at most a few seconds
    // while the holder answers; call it before the event loop runs.
    Claim claim();
    // Why the list was refused, is unguarded or the socket untrusted; for a holder, what it found
    // in the socket's place.
    const QString &message() const { return message_; }

    const QString &lockFilePath() const { return lockFilePath_; }
    // The local socket's path for a config folder: "splitac-" and a short hash of the folder's
    // canonical path in $XDG_RUNTIME_DIR when that is a folder of the user's that only the user
    // may enter (mode 0700), else "splitac.socket" in the config folder itself.
    static QString serverPathFor(const QString &configDir);

signals:
    // A later start asked this app to show itself.
    void showRequested();

private:
    enum class Answer { Shown, None, Untrusted };
    Answer askHolderToShow();
    void listen();
    void answer(QLocalSocket *socket);

    QString configDir_;
    QString lockFilePath_;
    QLockFile lock_;
    QLocalServer server_;
    QString message_;
};

} // namespace splitac::app
