#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace splitac::platform::ui {

class NavigationItem;

// The bar at the top of a navigation stack: background image, centred title, left and right
// bar-button items of the top screen.
class NavigationBar final : public QWidget {
    Q_OBJECT
public:
    // The look shared by every bar of the process, set once at start-up before bars are made.
    struct Appearance {
        QString backgroundImage; // resource path; empty = plain background
        QColor titleColor = Qt::black;
    };
    static Appearance &appearance();

    static constexpr int Height = 44;

    explicit NavigationBar(QWidget *parent = nullptr);

    void setItem(NavigationItem *item);
    NavigationItem *item() const { return item_; }

    QString title() const;
    QColor titleColor() const;
    // Where each side's bar-button views sit (for layout checks).
    QWidget *leftArea() const { return left_; }
    QWidget *rightArea() const { return right_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutAreas();

    QPointer<NavigationItem> item_;
    QPixmap background_;
    QLabel *title_;
    QWidget *left_;
    QWidget *right_;
};

} // namespace splitac::platform::ui
