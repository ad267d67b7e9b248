#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace splitac::net {

// Names of the notifications the session managers post.
inline const QString TaskDidResumeNotification = QStringLiteral("splitac.networking.task.resume");
inline const QString TaskDidSuspendNotification = QStringLiteral("splitac.networking.task.suspend");
inline const QString TaskDidCompleteNotification =
    QStringLiteral("splitac.networking.task.complete");
inline const QString SessionDidInvalidateNotification =
    QStringLiteral("splitac.networking.session.invalidate");

// User-info keys of TaskDidCompleteNotification.
inline const QString TaskDidCompleteResponseSerializerKey =
    QStringLiteral("splitac.networking.task.complete.responseserializer");
inline const QString TaskDidCompleteResponseDataKey =
    QStringLiteral("splitac.networking.complete.finish.responsedata");
inline const QString TaskDidCompleteSerializedResponseKey =
    QStringLiteral("splitac.networking.task.complete.serializedresponse");
inline const QString TaskDidCompleteErrorKey =
    QStringLiteral("splitac.networking.task.complete.error");
inline const QString TaskDidCompleteAssetPathKey =
    QStringLiteral("splitac.networking.task.complete.assetpath");

// One posted notification: its name, the object it is about (a task or a session, as a
// url_session::URLSessionDataTaskPtr or URLSessionPtr) and extra entries.
struct Notification final {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

} // namespace splitac::net

Q_DECLARE_METATYPE(splitac::net::Notification)
