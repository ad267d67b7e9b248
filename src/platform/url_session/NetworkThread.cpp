#include "platform/url_session/NetworkThread.h"

#include "platform/url_session/Transports.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace splitac::url_session {

namespace {

struct Instance {
    QThread thread;
    // Lives on the network thread; jobs are queued to it.
    std::unique_ptr<QObject> context;
    std::unique_ptr<Transports> transports; // made on the network thread by its first job
};

QMutex instanceMutex;
Instance *instance = nullptr;

void shutDown() {
    Instance *dying = nullptr;
    {
        QMutexLocker locker(&instanceMutex);
        dying = instance;
        instance = nullptr;
    }
    if (!dying)
        return;
    // The transports go on their own thread, with the tasks still running, which never complete
    // as the process is ending.
    QMetaObject::invokeMethod(
        dying->context.get(), [dying] { dying->transports.reset(); }, Qt::BlockingQueuedConnection);
    dying->thread.quit();
    dying->thread.wait();
    delete dying;
}

Instance *ensureInstance() {
    QMutexLocker locker(&instanceMutex);
    if (instance)
        return instance;
    if (!QCoreApplication::instance())
        return nullptr;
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
    QMetaObject::invokeMethod(
        current->context.get(),
        [current, job = std::move(job)] {
            if (!current->transports)
                current->transports = std::make_unique<Transports>();
            job(*current->transports);
        },
        Qt::QueuedConnection);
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

} // namespace splitac::url_session
