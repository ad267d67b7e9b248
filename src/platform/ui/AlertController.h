#pragma once

#include "platform/ui/AlertAction.h"
#include "platform/ui/ViewController.h"

#include <QHash>
#include <QList>

class QPushButton;
class QVBoxLayout;

namespace splitac::platform::ui {

enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

// A modal alert (a centred box) or action sheet (a panel at the bottom) over the whole window,
// with a title, a message and buttons. Show it with ViewController::presentViewController; a tap on
// a button dismisses it and then runs that action's handler.
class AlertController final : public ViewController {
    Q_OBJECT
public:
    static AlertController *alertControllerWithTitle(const QString &title, const QString &message,
                                                     AlertControllerStyle preferredStyle);

    QString title() const { return title_; }
    QString message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    // Takes ownership of action.
    void addAction(AlertAction *action);
    QList<AlertAction *> actions() const { return actions_; }

    // The widget the sheet points at where sheets are shown as popovers; kept for callers that
    // set it, sheets here always slide up from the bottom.
    void setSourceView(QWidget *view) { sourceView_ = view; }
    QWidget *sourceView() const { return sourceView_; }

    // As a tap on the button of action would do.
    void tapAction(AlertAction *action);
    QPushButton *buttonForAction(AlertAction *action) const;

protected:
    void viewDidLoad() override;
    void paintEvent(QPaintEvent *event) override;

private:
    AlertController(const QString &title, const QString &message, AlertControllerStyle style);

    QString title_;
    QString message_;
    AlertControllerStyle style_;
    QList<AlertAction *> actions_;
    QHash<AlertAction *, QPushButton *> buttons_;
    QPointer<QWidget> sourceView_;
    bool handled_ = false;
};

} // namespace splitac::platform::ui
