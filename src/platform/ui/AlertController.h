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
// a button dismisses it and then runs that action's handler. From the keyboard, as in a dialog:
// Esc answers with the cancel-style action (or the only one), Return with the preferred or only
// action (or the focused button), and Tab keeps to the alert's own buttons.
class AlertController final : public ViewController {
    Q_OBJECT
public:
    static AlertController *alertControllerWithTitle(const QString &title, const QString &message,
                                                     AlertControllerStyle preferredStyle);
    ~AlertController() override;

    QString title() const { return title_; }
    QString message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    // Takes ownership of action.
    void addAction(AlertAction *action);
    QList<AlertAction *> actions() const { return actions_; }

    // The action Return answers with when no button has the focus; must be one of actions().
    void setPreferredAction(AlertAction *action);
    AlertAction *preferredAction() const { return preferredAction_; }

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
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    AlertController(const QString &title, const QString &message, AlertControllerStyle style);
    // The action Esc and Return answer with; null when the alert leaves that key alone.
    AlertAction *cancelAction() const;
    AlertAction *returnAction() const;
    // Buttons in the order they are shown.
    QList<QPushButton *> orderedButtons() const;
    // The open alert on top of host's children, if any; it keeps the keyboard.
    static AlertController *topAlertIn(const QWidget *host);
    bool isTopAlert() const;
    void keepFocusInside(QWidget *now);

    QString title_;
    QString message_;
    AlertControllerStyle style_;
    QList<AlertAction *> actions_;
    QHash<AlertAction *, QPushButton *> buttons_;
    QPointer<QWidget> sourceView_;
    AlertAction *preferredAction_ = nullptr;
    QMetaObject::Connection focusWatch_;
    bool focusMovedByUser_ = false;
    bool handled_ = false;
};

} // namespace splitac::platform::ui
