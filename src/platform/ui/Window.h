#pragma once

#include <QPointer>
#include <QWidget>

namespace splitac::platform::ui {

class ViewController;

// The application's one top-level window, sized like a phone screen, showing a root screen.
class Window final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize PhoneSize{375, 667};

    explicit Window(QWidget *parent = nullptr);

    // Takes ownership of controller and fills the window with it.
    void setRootViewController(ViewController *controller);
    ViewController *rootViewController() const;

    void makeKeyAndVisible();
    // Shows the window again in front of the others, also when it was minimised.
    void bringToFront();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Esc that no control took goes back one screen (see NavigationController::goBack).
    void keyPressEvent(QKeyEvent *event) override;
    // Return and Enter on a focused button of this window press it (watched on the application).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool insideAlert(const QWidget *widget);

    QPointer<ViewController> root_;
};

} // namespace splitac::platform::ui
