#include "platform/ui/AlertController.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace splitac::platform::ui {

AlertController *AlertController::alertControllerWithTitle(const QString &title,
                                                           const QString &message,
                                                           AlertControllerStyle preferredStyle) {
    return new AlertController(title, message, preferredStyle);
}

AlertController::AlertController(const QString &title, const QString &message,
                                 AlertControllerStyle style)
    : title_(title)
    , message_(message)
    , style_(style) {
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    // Nothing under the alert may take the keyboard while it is up.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

AlertController::~AlertController() {
    // The base destructor moves the focus away, which must not reach this half-destroyed alert.
    disconnect(focusWatch_);
}

void AlertController::setPreferredAction(AlertAction *action) {
    if (action && actions_.contains(action))
        preferredAction_ = action;
}

void AlertController::addAction(AlertAction *action) {
    action->setParent(this);
    actions_.append(action);
}

void AlertController::viewDidLoad() {
    auto *outer = new QVBoxLayout(this);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("alertBox"));
    box->setStyleSheet(
        QStringLiteral("#alertBox { background: white; border-radius: 12px; }"
                       "QPushButton { border: none; border-top: 1px solid #dcdcdc; padding: 10px;"
                       " font-size: 17px; color: #007aff; background: transparent; }"
                       "QPushButton[destructive=\"true\"] { color: #ff3b30; }"
                       "QPushButton[cancel=\"true\"] { font-weight: bold; }"));
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(0, 16, 0, 0);
    inner->setSpacing(4);
    if (!title_.isEmpty()) {
        auto *label = new QLabel(title_, box);
        label->setObjectName(QStringLiteral("alertTitle"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        inner->addWidget(label);
    }
    if (!message_.isEmpty()) {
        auto *label = new QLabel(message_, box);
        label->setObjectName(QStringLiteral("alertMessage"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setContentsMargins(16, 0, 16, 8);
        inner->addWidget(label);
    }
    // Sheets list the cancel action last, apart from the others, as people expect.
    QList<AlertAction *> ordered = actions_;
    if (style_ == AlertControllerStyle::ActionSheet)
        std::stable_partition(ordered.begin(), ordered.end(), [](AlertAction *a) {
            return a->style() != AlertActionStyle::Cancel;
        });
    for (AlertAction *action : ordered) {
        auto *button = new QPushButton(action->title(), box);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setProperty("destructive", action->style() == AlertActionStyle::Destructive);
        button->setProperty("cancel", action->style() == AlertActionStyle::Cancel);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, action] { tapAction(action); });
        inner->addWidget(button);
        buttons_.insert(action, button);
    }
    if (style_ == AlertControllerStyle::Alert) {
        outer->setContentsMargins(40, 0, 40, 0);
        outer->addStretch(1);
        outer->addWidget(box);
        outer->addStretch(1);
    } else {
        outer->setContentsMargins(8, 0, 8, 8);
        outer->addStretch(1);
        outer->addWidget(box);
    }
}

QPushButton *AlertController::buttonForAction(AlertAction *action) const {
    return buttons_.value(action, nullptr);
}

void AlertController::tapAction(AlertAction *action) {
    if (handled_)
        return; // one answer per alert, however fast the taps
    handled_ = true;
    const AlertAction::Handler handler = action->handler();
    QWidget *host = parentWidget();
    dismissViewController(true);
    // The alert under this one, if any, takes the keyboard back.
    if (AlertController *next = topAlertIn(host))
        next->setFocus(Qt::OtherFocusReason);
    if (handler)
        handler(action);
}

QList<QPushButton *> AlertController::orderedButtons() const {
    QList<QPushButton *> result;
    if (!layout())
        return result;
    // The buttons sit in the box in the order they are shown.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (buttons_.key(button, nullptr))
            result.append(button);
    }
    std::sort(result.begin(), result.end(),
              [](QPushButton *a, QPushButton *b) { return a->y() < b->y(); });
    return result;
}

AlertAction *AlertController::cancelAction() const {
    for (AlertAction *action : actions_) {
        if (action->style() == AlertActionStyle::Cancel)
            return action;
    }
    return actions_.size() == 1 ? actions_.first() : nullptr;
}

AlertAction *AlertController::returnAction() const {
    if (preferredAction_)
        return preferredAction_;
    return actions_.size() == 1 ? actions_.first() : nullptr;
}

void AlertController::keyPressEvent(QKeyEvent *event) {
    AlertAction *action = nullptr;
    switch (event->key()) {
    case Qt::Key_Escape:
        action = cancelAction();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A button the user moved to with Tab answers for itself.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget());
            focusMovedByUser_ && focused && isAncestorOf(focused))
            action = buttons_.key(focused, nullptr);
        if (!action)
            action = returnAction();
        break;
    default:
        break;
    }
    if (action) {
        tapAction(action);
        event->accept();
        return;
    }
    // The keys stop here: nothing under the alert reacts while it is up.
    event->accept();
}

void AlertController::focusInEvent(QFocusEvent *event) {
    ViewController::focusInEvent(event);
    // The alert itself holds the focus only until a button can take it.
    AlertAction *first = returnAction() ? returnAction() : cancelAction();
    QPushButton *button = first ? buttonForAction(first) : nullptr;
    if (!button && !orderedButtons().isEmpty())
        button = orderedButtons().first();
    if (button)
        button->setFocus(Qt::OtherFocusReason);
}

bool AlertController::focusNextPrevChild(bool next) {
    // A dismissed alert lets the focus go on as usual (the alert under it then takes it).
    if (handled_ || !isVisible())
        return ViewController::focusNextPrevChild(next);
    focusMovedByUser_ = true;
    const QList<QPushButton *> buttons = orderedButtons();
    if (buttons.isEmpty())
        return true;
    const qsizetype at = buttons.indexOf(qobject_cast<QPushButton *>(focusWidget()));
    const qsizetype count = buttons.size();
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    buttons[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

AlertController *AlertController::topAlertIn(const QWidget *host) {
    if (!host)
        return nullptr;
    // raise() moves a widget to the end of its parent's children: the last open alert is on top.
    AlertController *top = nullptr;
    for (QObject *child : host->children()) {
        auto *alert = qobject_cast<AlertController *>(child);
        if (alert && alert->isVisible() && !alert->handled_)
            top = alert;
    }
    return top;
}

bool AlertController::isTopAlert() const {
    return topAlertIn(parentWidget()) == this;
}

void AlertController::keepFocusInside(QWidget *now) {
    if (handled_ || now == this || (now && isAncestorOf(now)))
        return;
    // Focus going nowhere (the focused alert above was closed) comes here too.
    if (now ? now->window() != window() : !window()->isActiveWindow())
        return;
    if (!isTopAlert())
        return;
    setFocus(Qt::OtherFocusReason);
}

void AlertController::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

} // namespace splitac::platform::ui
