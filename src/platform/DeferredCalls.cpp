#include "platform/DeferredCalls.h"

#include <QTimer>
#include <QtMath>

namespace splitac::platform {

namespace {

const char *const kMarker = "splitac.deferredCall";

class PendingCall final : public QTimer {
public:
    PendingCall(QObject *target, const QString &name)
        : QTimer(target) {
        setObjectName(QString::fromLatin1(kMarker) + QLatin1Char(':') + name);
        setSingleShot(true);
    }
    bool hasName(const QString &name) const {
        return name.isEmpty() ||
               objectName() == QString::fromLatin1(kMarker) + QLatin1Char(':') + name;
    }
};

QList<PendingCall *> pendingCalls(const QObject *target) {
    QList<PendingCall *> result;
    for (QObject *child : target->children()) {
        if (child->objectName().startsWith(QString::fromLatin1(kMarker)))
            result.append(static_cast<PendingCall *>(child));
    }
    return result;
}

} // namespace

void DeferredCalls::perform(QObject *target, double delaySeconds, std::function<void()> call,
                            const QString &name) {
    Q_ASSERT(target);
    auto *timer = new PendingCall(target, name);
    QObject::connect(timer, &QTimer::timeout, target, [timer, call = std::move(call)] {
        // The call may cancel or destroy anything, the timer included, so detach it first.
        timer->setObjectName(QString());
        timer->deleteLater();
        call();
    });
    const double ms = delaySeconds > 0 ? delaySeconds * 1000.0 : 0.0;
    timer->start(ms > double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                              : qCeil(ms));
}

void DeferredCalls::cancelAll(QObject *target) {
    cancel(target, QString());
}

void DeferredCalls::cancel(QObject *target, const QString &name) {
    for (PendingCall *timer : pendingCalls(target)) {
        if (timer->hasName(name)) {
            timer->stop();
            timer->setObjectName(QString());
            timer->deleteLater();
        }
    }
}

int DeferredCalls::pendingCount(const QObject *target, const QString &name) {
    int count = 0;
    for (PendingCall *timer : pendingCalls(target))
        count += timer->hasName(name) ? 1 : 0;
    return count;
}

} // namespace splitac::platform
