#pragma once

#include "platform/ui/BarButtonItem.h"

#include <QList>
#include <QObject>
#include <QString>

namespace splitac::platform::ui {

// What a screen shows in the navigation bar while it is on top: a title and the left and right
// bar-button items (owned by the item; replacing them destroys the old ones).
class NavigationItem final : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString &title);

    QList<BarButtonItem *> leftBarButtonItems() const { return left_; }
    QList<BarButtonItem *> rightBarButtonItems() const { return right_; }
    void setLeftBarButtonItems(const QList<BarButtonItem *> &items);
    void setRightBarButtonItems(const QList<BarButtonItem *> &items);

signals:
    void changed();

private:
    void replace(QList<BarButtonItem *> &slot, const QList<BarButtonItem *> &items);

    QString title_;
    QList<BarButtonItem *> left_;
    QList<BarButtonItem *> right_;
};

} // namespace splitac::platform::ui
