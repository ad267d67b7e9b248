#include "platform/DeferredCalls.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtMath>

#include <limits>
#include <vector>

namespace splitac::platform {

namespace {

// The pending calls of one target: a child of the target that owns one single-shot QTimer per
// call, so destroying the target drops its calls. Found again with a type-checked child lookup.
class PendingCalls final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QTimer *timer;
        QString name;
    };

    explicit PendingCalls(QObject *target)
        : QObject(target) {}

    static PendingCalls *of(const QObject *target) {
        return target->findChild<PendingCalls *>(QString(), Qt::FindDirectChildrenOnly);
    }

    static PendingCalls *ensure(QObject *target) {
        PendingCalls *calls = of(target);
        return calls ? calls : new PendingCalls(target);
    }

    void add(int delayMs, std::function<void()> call, const QString &name) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        entries_.push_back({timer, name});
        connect(timer, &QTimer::timeout, this, [this, timer, call = std::move(call)] {
            // The call may cancel or destroy anything, this object included, so forget the timer
            // first and let it go once control is back in the event loop.
            remove(timer);
            timer->deleteLater();
            call();
        });
        timer->start(delayMs);
    }

    void cancel(const QString &name) {
        std::vector<QTimer *> doomed;
        for (const Entry &entry : entries_) {
            if (name.isEmpty() || entry.name == name)
                doomed.push_back(entry.timer);
        }
        for (QTimer *timer : doomed) {
            remove(timer);
            timer->stop();
            timer->deleteLater();
        }
    }

    int count(const QString &name) const {
        int n = 0;
        for (const Entry &entry : entries_)
            n += (name.isEmpty() || entry.name == name) ? 1 : 0;
        return n;
    }

private:
    void remove(QTimer *timer) {
        std::erase_if(entries_, [timer](const Entry &entry) { return entry.timer == timer; });
    }

    std::vector<Entry> entries_;
};

bool onTargetThread(const QObject *target) {
    return QThread::currentThread() == target->thread();
}

int delayMilliseconds(double delaySeconds) {
    const double ms = delaySeconds > 0 ? delaySeconds * 1000.0 : 0.0;
    return ms > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                        : qCeil(ms);
}

} // namespace

void DeferredCalls::perform(QObject *target, double delaySeconds, std::function<void()> call,
                            const QString &name) {
    Q_ASSERT(target);
    if (!onTargetThread(target)) {
        // Timers belong to the target's thread: set the call up there. The target is the context,
        // so a target destroyed before then drops the call.
        QMetaObject::invokeMethod(
            target,
            [target, delaySeconds, call = std::move(call), name]() mutable {
                perform(target, delaySeconds, std::move(call), name);
            },
            Qt::QueuedConnection);
        return;
    }
    PendingCalls::ensure(target)->add(delayMilliseconds(delaySeconds), std::move(call), name);
}

void DeferredCalls::cancelAll(QObject *target) {
    cancel(target, QString());
}

void DeferredCalls::cancel(QObject *target, const QString &name) {
    Q_ASSERT(target);
    if (!onTargetThread(target)) {
        // Queued behind any perform() this thread queued before, so those are cancelled too.
        QMetaObject::invokeMethod(
            target, [target, name] { cancel(target, name); }, Qt::QueuedConnection);
        return;
    }
    if (PendingCalls *calls = PendingCalls::of(target))
        calls->cancel(name);
}

int DeferredCalls::pendingCount(const QObject *target, const QString &name) {
    Q_ASSERT(target);
    if (!onTargetThread(target))
        qFatal("DeferredCalls::pendingCount called outside the target's thread");
    const PendingCalls *calls = PendingCalls::of(target);
    return calls ? calls->count(name) : 0;
}

} // namespace splitac::platform

#include "DeferredCalls.moc"
