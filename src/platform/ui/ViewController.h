#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace splitac::platform::ui {

class NavigationController;
class NavigationItem;

// A screen: a widget with a navigation item and a view-did-load hook that runs once, before the
// screen is first shown (or when loadViewIfNeeded() is called).
class ViewController : public QWidget {
    Q_OBJECT
public:
    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    NavigationItem *navigationItem() const { return navigationItem_; }
    // The navigation controller whose stack holds this screen, if any.
    NavigationController *navigationController() const;

    void loadViewIfNeeded();
    bool isViewLoaded() const { return viewLoaded_; }

    // Shows another screen (an alert, a sheet) modally over this screen's window; the presented
    // screen is owned by the window until it is dismissed.
    void presentViewController(ViewController *controller, bool animated,
                               std::function<void()> completion = {});
    ViewController *presentedViewController() const { return presented_; }
    // Removes this presented screen and destroys it later.
    void dismissViewController(bool animated, std::function<void()> completion = {});

    // Makes the window give up keyboard focus (any text field stops editing).
    void endEditing();

protected:
    virtual void viewDidLoad() {}
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class NavigationController;
    void setNavigationController(NavigationController *controller);

    NavigationItem *navigationItem_;
    QPointer<NavigationController> navigationController_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    bool viewLoaded_ = false;
};

} // namespace splitac::platform::ui
