#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace splitac::platform::ui {

// One item of a navigation bar: a fixed space of a width in points (negative pulls the next item
// towards the screen edge) or a custom view.
class BarButtonItem final : public QObject {
    Q_OBJECT
public:
    enum class SystemItem { FixedSpace = 6 };

    explicit BarButtonItem(SystemItem systemItem, QObject *parent = nullptr);
    // Takes ownership of view.
    explicit BarButtonItem(QWidget *customView, QObject *parent = nullptr);
    ~BarButtonItem() override;

    bool isFixedSpace() const { return !customView_ && isSpace_; }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    QWidget *customView() const { return customView_; }

private:
    bool isSpace_ = false;
    double width_ = 0;
    QPointer<QWidget> customView_;
};

} // namespace splitac::platform::ui
