#include "platform/url_session/NetworkThread.h"

#include "platform/url_session/SessionTransport.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkCookieJar>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace splitac::url_session {

namespace {

struct Instance {
    QThread thread;
    // Lives on the network thread; jobs are queued to it. The sessions' transports are its
    // children.
    std::unique_ptr<QObject> context;
    // The cookies every session keeps, made on the network thread with the first transport.
    std::unique_ptr<QNetworkCookieJar> cookies;
    // Set once the thread is being stopped: nothing more is posted to it.
    bool stopping = false;
};

QMutex instanceMutex;
Instance *instance = nullptr;
// The application object whose end stopped the thread: while it is still being destroyed (its
// later post routines, objects it deletes), nothing starts the thread again.
const QCoreApplication *stoppedWith = nullptr;

void shutDown() {
    Instance *dying = nullptr;
    {
        QMutexLocker locker(&instanceMutex);
        dying = instance;
        if (dying)
            dying->stopping = true;
    }
    if (!dying)
        return;
    // The transports go on their own thread, with the tasks still running, which never complete
    // as the process is ending; a session that goes with them posts nothing more.
    QObject *context = dying->context.get();
    QMetaObject::invokeMethod(
        context,
        [dying, context] {
            const QObjectList transports = context->children();
            for (QObject *transport : transports)
                delete transport;
            dying->cookies.reset();
        },
        Qt::BlockingQueuedConnection);
    dying->thread.quit();
    dying->thread.wait();
    {
        QMutexLocker locker(&instanceMutex);
        instance = nullptr;
        stoppedWith = QCoreApplication::instance();
    }
    delete dying;
}

// The running thread, started when needed; null without an application object or while the
// thread stops.
Instance *ensureInstance() {
    QMutexLocker locker(&instanceMutex);
    if (instance)
        return instance->stopping ? nullptr : instance;
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || application == stoppedWith)
        return nullptr;
    stoppedWith = nullptr;
    auto *created = new Instance;
    created->thread.setObjectName(QStringLiteral("splitac network"));
    created->context = std::make_unique<QObject>();
    created->context->moveToThread(&created->thread);
    created->thread.start();
    instance = created;
    qAddPostRoutine(shutDown);
    return instance;
}

} // namespace

void NetworkThread::post(Job job) {
    Instance *current = ensureInstance();
    if (!current)
        return;
    QMetaObject::invokeMethod(current->context.get(), std::move(job), Qt::QueuedConnection);
}

dispatch::DispatchQueue NetworkThread::serialQueue(const QString &label) {
    return dispatch::DispatchQueue::serial(label, [](dispatch::DispatchQueue::Job job) {
        Instance *current = ensureInstance();
        if (!current) {
            QThreadPool::globalInstance()->start(std::move(job));
            return;
        }
        QMetaObject::invokeMethod(current->context.get(), std::move(job), Qt::QueuedConnection);
    });
}

SessionTransport *NetworkThread::makeSessionTransport() {
    Instance *current = nullptr;
    {
        QMutexLocker locker(&instanceMutex);
        current = instance;
    }
    Q_ASSERT(current && QThread::currentThread() == &current->thread);
    if (!current->cookies)
        current->cookies = std::make_unique<QNetworkCookieJar>();
    return new SessionTransport(*current->cookies, current->context.get());
}

} // namespace splitac::url_session
