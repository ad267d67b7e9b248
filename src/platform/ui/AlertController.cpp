#include "platform/ui/AlertController.h"

#include <QFrame>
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
    dismissViewController(true);
    if (handler)
        handler(action);
}

void AlertController::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

} // namespace splitac::platform::ui
