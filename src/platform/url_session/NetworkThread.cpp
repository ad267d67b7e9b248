#include "platform/url_session/NetworkThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace splitac::url_session {

namespace {

struct Instance {
    QThread thread;
    // Lives on the network thread; jobs are queued to it. The access manager and every task
    // runner are its children.
    std::unique_ptr<QObject> context;
    QNetworkAccessManager *manager = nullptr; // created on the network thread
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
    QObject *context = dying->context.get();
    // Runners and replies go on their own thread, runners first so that no reply reports to
    // one while the access manager aborts it; tasks still running then never complete, as the
    // process is ending.
    QMetaObject::invokeMethod(
        context,
        [dying, context] {
            const QObjectList children = context->children();
            for (QObject *child : children) {
                if (child != dying->manager)
                    delete child;
            }
            delete dying->manager;
            dying->manager = nullptr;
        },
        Qt::BlockingQueuedConnection);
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
    QObject *context = current->context.get();
    QMetaObject::invokeMethod(
        context,
        [current, context, job = std::move(job)] {
            if (!current->manager) {
                current->manager = new QNetworkAccessManager(context);
                current->manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
                current->manager->setAutoDeleteReplies(false);
            }
            job(*current->manager);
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
