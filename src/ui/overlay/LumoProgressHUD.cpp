/*
 * Implements the progress overlay: a transparent child widget that covers its parent and holds a
 * centred bezel with an indicator, two labels and a button. updateIndicators swaps the indicator
 * whenever the mode changes. Any change to text, size or child visibility runs layoutContents,
 * which stacks the visible items and sizes the bezel. Showing passes through a grace timer and
 * hiding through a minimum-show timer before the fade and zoom animation drives the bezel's and
 * background's effects; done then hides the overlay, may delete it, and calls the completion block
 * and the delegate.
 */
#include "ui/overlay/LumoProgressHUD.h"

#include "platform/DeferredCalls.h"
#include "ui/overlay/LumoActivityIndicatorView.h"
#include "ui/overlay/LumoBackgroundView.h"
#include "ui/overlay/LumoBarProgressView.h"
#include "ui/overlay/LumoFadeZoomEffect.h"
#include "ui/overlay/LumoKeyWindow.h"
#include "ui/overlay/LumoProgressHUDDelegate.h"
#include "ui/overlay/LumoProgressHUDRoundedButton.h"
#include "ui/overlay/LumoRoundProgressView.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <algorithm>
#include <cmath>

using splitac::platform::DeferredCalls;

namespace splitac::overlay {

namespace {

constexpr double kGap = 4.0;
// Length of every show and hide animation.
constexpr int kAnimationMs = 300;

QFont boldSystemFont(int pixelSize) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

QColor withAlpha(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

void setTextColor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

int toMilliseconds(double seconds) {
    // Rounds up, so a short positive time never becomes a zero-length wait, and negative times
    // become 0. For example, 0.0001 s gives 1 ms.
    return qMax(0, qCeil(seconds * 1000.0));
}

} // namespace

LumoProgressHUD::LumoProgressHUD(QWidget *view)
    : QWidget(view)
    , contentColor_(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.7f)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    hide(); // alpha 0: invisible until shown

    // The grace timer puts the show off, so a task that ends within the grace time never shows the
    // overlay.
    graceTimer_.setSingleShot(true);
    graceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&graceTimer_, &QTimer::timeout, this, [this] {
        // A hide asked for during the grace time cancels the show.
        if (!finished_)
            showUsingAnimation(useAnimation_);
    });
    minShowTimer_.setSingleShot(true);
    minShowTimer_.setTimerType(Qt::PreciseTimer);
    // Runs the hide that hideAnimated put off until the minimum display time had passed.
    connect(&minShowTimer_, &QTimer::timeout, this, [this] { hideUsingAnimation(useAnimation_); });

    setupViews();
    updateIndicators();
    // Covers the parent from the start and follows its later resizes.
    followParent(view);
}

LumoProgressHUD::~LumoProgressHUD() {
    // The parent may live on after the overlay, so the overlay's filter is taken off it here.
    if (watchedParent_)
        watchedParent_->removeEventFilter(this);
}

// ---- class operations ----

LumoProgressHUD *LumoProgressHUD::showHUDAddedTo(QWidget *view, bool animated) {
    // The overlay made here deletes itself once hidden, so the caller should not keep the pointer
    // past the hide.
    auto *hud = new LumoProgressHUD(view);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->raise();
    hud->showAnimated(animated);
    return hud;
}

LumoProgressHUD *LumoProgressHUD::HUDForView(QWidget *view) {
    if (!view)
        return nullptr;
    const QObjectList &children = view->children();
    // Children are searched from the last one, so the most recently added overlay is found.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (auto *hud = qobject_cast<LumoProgressHUD *>(*it))
            return hud;
    }
    return nullptr;
}

bool LumoProgressHUD::hideHUDForView(QWidget *view, bool animated) {
    // A null view falls back to the key window. If that is null too, HUDForView returns null and
    // nothing is hidden.
    if (!view)
        view = LumoKeyWindow::keyWindow();
    LumoProgressHUD *hud = HUDForView(view);
    if (!hud)
        return false;
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hideAnimated(animated);
    return true;
}

int LumoProgressHUD::hideAllHUDsForView(QWidget *view, bool animated) {
    const QList<LumoProgressHUD *> huds = allHUDsForView(view);
    for (LumoProgressHUD *hud : huds) {
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hideAnimated(animated);
    }
    // Returns how many overlays were asked to hide. Unlike hideHUDForView, a null view has no
    // fallback here and gives 0.
    return int(huds.size());
}

QList<LumoProgressHUD *> LumoProgressHUD::allHUDsForView(QWidget *view) {
    QList<LumoProgressHUD *> huds;
    if (!view)
        return huds;
    for (QObject *child : view->children()) {
        if (auto *hud = qobject_cast<LumoProgressHUD *>(child))
            huds.append(hud);
    }
    return huds;
}

// ---- set-up ----

void LumoProgressHUD::setupViews() {
    // The background covers the whole overlay and starts fully transparent, with its effect at
    // opacity 0.
    backgroundView_ = new LumoBackgroundView(this);
    backgroundView_->setStyle(LumoBackgroundStyle::SolidColor);
    backgroundView_->setColor(Qt::transparent);
    backgroundEffect_ = new LumoFadeZoomEffect(backgroundView_);
    backgroundEffect_->setOpacity(0.0);
    backgroundView_->setGraphicsEffect(backgroundEffect_);

    bezelView_ = new LumoBackgroundView(this);
    bezelView_->setCornerRadius(5.0);
    bezelEffect_ = new LumoFadeZoomEffect(bezelView_);
    bezelEffect_->setOpacity(0.0);
    bezelView_->setGraphicsEffect(bezelEffect_);
    // Label text changes ask the bezel for a layout; that is our cue to lay out again.
    bezelView_->installEventFilter(this);

    // Labels show plain text only, so any markup in the text is shown as typed.
    label_ = new QLabel(bezelView_);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(boldSystemFont(16));

    detailsLabel_ = new QLabel(bezelView_);
    detailsLabel_->setTextFormat(Qt::PlainText);
    detailsLabel_->setAlignment(Qt::AlignCenter);
    // Only the details label wraps; layoutContents measures it against the content width.
    detailsLabel_->setWordWrap(true);
    detailsLabel_->setFont(boldSystemFont(12));

    button_ = new LumoProgressHUDRoundedButton(bezelView_);
    button_->setFont(boldSystemFont(12));

    // These three, like the indicator, send their layout requests and their show and hide events
    // to eventFilter, so the bezel is laid out again.
    for (QWidget *widget : {static_cast<QWidget *>(label_), static_cast<QWidget *>(detailsLabel_),
                            static_cast<QWidget *>(button_)}) {
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->installEventFilter(this);
    }
}

void LumoProgressHUD::updateIndicators() {
    // Keeps the current indicator when it already has the kind the mode needs. The bar is the
    // exception: it is always made anew. A replaced custom view is parked rather than deleted.
    QWidget *old = indicator_;
    QWidget *next = old;
    switch (mode_) {
    case LumoProgressHUDMode::Indeterminate:
        if (!qobject_cast<LumoActivityIndicatorView *>(old)) {
            auto *spinner = new LumoActivityIndicatorView(bezelView_);
            spinner->startAnimating();
            next = spinner;
        }
        break;
    case LumoProgressHUDMode::DeterminateHorizontalBar:
        next = new LumoBarProgressView(bezelView_);
        break;
    case LumoProgressHUDMode::Determinate:
    case LumoProgressHUDMode::AnnularDeterminate:
        if (!qobject_cast<LumoRoundProgressView *>(old))
            next = new LumoRoundProgressView(bezelView_);
        // The round view serves both modes; only its annular flag differs.
        static_cast<LumoRoundProgressView *>(next)->setAnnular(
            mode_ == LumoProgressHUDMode::AnnularDeterminate);
        break;
    case LumoProgressHUDMode::CustomView:
        next = customView_;
        break;
    case LumoProgressHUDMode::Text:
        // Text mode has no indicator, so layoutContents stacks only the labels and the button.
        next = nullptr;
        break;
    }

    if (old && old != next) {
        if (old == customView_) {
            // Kept for a later return to custom-view mode.
            old->hide();
            old->setParent(this);
            old->hide();
        } else {
            delete old;
        }
    }
    indicator_ = next;
    if (next) {
        if (next->parentWidget() != bezelView_)
            next->setParent(bezelView_);
        next->show();
        // Any indicator with a progress property, a custom view included, gets the current value.
        if (next->metaObject()->indexOfProperty("progress") >= 0)
            next->setProperty("progress", progress_);
        // Lets the indicator's layout requests and its show and hide events reach eventFilter.
        next->installEventFilter(this);
    }
    // A new indicator takes the current content colour before the bezel is laid out around it.
    updateViewsForColor(contentColor_);
    layoutContents();
}

void LumoProgressHUD::updateViewsForColor(const QColor &color) {
    setTextColor(label_, color);
    setTextColor(detailsLabel_, color);
    button_->setTitleColor(color);

    QWidget *indicator = indicator_;
    if (!indicator)
        return;
    // An invalid activityIndicatorColor_ means none was set, so the indicator follows the content
    // colour.
    const QColor tint = activityIndicatorColor_.isValid() ? activityIndicatorColor_ : color;
    if (auto *spinner = qobject_cast<LumoActivityIndicatorView *>(indicator)) {
        spinner->setColor(tint);
    } else if (auto *round = qobject_cast<LumoRoundProgressView *>(indicator)) {
        round->setProgressTintColor(tint);
        // The round track is always the content colour at one-tenth alpha, whatever indicator
        // colour is set.
        round->setBackgroundTintColor(withAlpha(color, 0.1f));
    } else if (auto *bar = qobject_cast<LumoBarProgressView *>(indicator)) {
        bar->setProgressColor(tint);
        bar->setLineColor(tint);
    } else if (indicator->metaObject()->indexOfProperty("tintColor") >= 0) {
        indicator->setProperty("tintColor", tint);
    }
}

// ---- properties ----

void LumoProgressHUD::setMode(LumoProgressHUDMode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    updateIndicators();
}

void LumoProgressHUD::setCustomView(QWidget *view) {
    if (view == customView_)
        return;
    QPointer<QWidget> old = customView_; // the rebuild below may already delete it
    customView_ = view;
    if (view) {
        view->hide();
        view->setParent(this);
        view->hide();
    }
    if (mode_ == LumoProgressHUDMode::CustomView)
        updateIndicators();
    // Outside custom-view mode, the old view was only parked, so it is deleted here. The QPointer
    // is null if the rebuild already deleted it.
    if (old && old != indicator_)
        delete old;
}

void LumoProgressHUD::setProgress(float progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    // Only indicators with a progress property react. The value is kept in progress_ either way
    // and handed to the next indicator.
    if (indicator_ && indicator_->metaObject()->indexOfProperty("progress") >= 0)
        indicator_->setProperty("progress", progress);
}

void LumoProgressHUD::setContentColor(const QColor &color) {
    if (color == contentColor_)
        return;
    contentColor_ = color;
    // The content colour reaches the labels, the button and the indicator at once.
    updateViewsForColor(color);
}

void LumoProgressHUD::setOffset(const QPointF &offset) {
    if (offset == offset_)
        return;
    offset_ = offset;
    layoutContents();
}

void LumoProgressHUD::setMinSize(const QSizeF &size) {
    if (size == minSize_)
        return;
    minSize_ = size;
    layoutContents();
}

void LumoProgressHUD::setSquare(bool square) {
    if (square == square_)
        return;
    square_ = square;
    layoutContents();
}

void LumoProgressHUD::setMargin(double margin) {
    if (margin == margin_)
        return;
    margin_ = margin;
    layoutContents();
}

double LumoProgressHUD::bezelAlpha() const {
    // The bezel's alpha is its effect's opacity, which the animations drive.
    return bezelEffect_->opacity();
}

double LumoProgressHUD::backgroundAlpha() const {
    return backgroundEffect_->opacity();
}

void LumoProgressHUD::setNeedsLayout() {
    // Lays out at once rather than on a later event loop pass.
    layoutContents();
}

// ---- layout ----

void LumoProgressHUD::layoutContents() {
    const double areaW = width();
    const double areaH = height();
    const double m = margin_;
    // The bezel keeps a margin from each edge of the overlay, and its content keeps a further
    // margin inside the bezel. For a 300-wide overlay with margin 20, the bezel is at most 260
    // wide and the content at most 220.
    const double maxBezelW = std::max(0.0, areaW - 2 * m);
    const double maxBezelH = std::max(0.0, areaH - 2 * m);
    const double maxContentW = std::max(0.0, maxBezelW - 2 * m);

    struct Item {
        QWidget *widget;
        QSizeF size;
        bool visible;
        double y;
    };
    QList<Item> items;
    auto natural = [&](QWidget *widget) -> QSizeF {
        if (auto *text = qobject_cast<QLabel *>(widget)) {
            // An empty label measures 0 by 0, so it counts as invisible below.
            if (text->text().isEmpty())
                return {};
            // Wrapping text is first measured unwrapped and capped at the content width. It then
            // gets the height it needs at that width.
            if (text->wordWrap()) {
                const QFontMetrics metrics(text->font());
                const double w = std::min<double>(
                    std::ceil(metrics.boundingRect(QRect(), Qt::AlignCenter, text->text()).width()),
                    maxContentW);
                return {w, double(text->heightForWidth(int(w)))};
            }
            return QSizeF(text->sizeHint());
        }
        return QSizeF(widget->sizeHint());
    };
    for (QWidget *widget :
         {static_cast<QWidget *>(indicator_), static_cast<QWidget *>(label_),
          static_cast<QWidget *>(detailsLabel_), static_cast<QWidget *>(button_)}) {
        if (!widget)
            continue;
        QSizeF size = natural(widget).expandedTo(QSizeF(0, 0));
        size.setWidth(std::ceil(std::min(size.width(), maxContentW)));
        size.setHeight(std::ceil(size.height()));
        // An item counts only if it is shown within the bezel and both its sides are above 0.
        // Items that don't count still get a zero geometry below.
        const bool visible = widget->isVisibleTo(bezelView_) && !size.isEmpty();
        items.append({widget, size, visible, 0.0});
    }

    // Items stack from the top with 4-point gaps; an invisible item and the gap above it vanish.
    double contentW = 0;
    double contentH = 0;
    bool anyAbove = false;
    for (Item &item : items) {
        if (!item.visible)
            continue;
        contentH += anyAbove ? kGap : 0.0;
        // For example, an indicator 37 high followed by a label 20 high puts the label at y 41 and
        // makes contentH 61.
        item.y = contentH;
        contentH += item.size.height();
        contentW = std::max(contentW, item.size.width());
        anyAbove = true;
    }

    // minSize_ can only enlarge the bezel; square then uses the larger side for both.
    double bezelW = std::max(contentW + 2 * m, minSize_.width());
    double bezelH = std::max(contentH + 2 * m, minSize_.height());
    if (square_)
        bezelW = bezelH = std::max(bezelW, bezelH);
    // The overlay's bounds win over minSize_ and square, so a small parent can make the bezel
    // smaller than minSize_ or not square.
    bezelW = std::min(bezelW, maxBezelW);
    bezelH = std::min(bezelH, maxBezelH);

    // Centred and displaced by offset, but never closer than margin to an edge.
    const double left =
        std::clamp(areaW / 2 + offset_.x() - bezelW / 2, m, std::max(m, areaW - m - bezelW));
    // In both clamps, the upper bound is raised to m when the bezel fills the area, which keeps
    // std::clamp's low bound no greater than its high bound.
    const double top =
        std::clamp(areaH / 2 + offset_.y() - bezelH / 2, m, std::max(m, areaH - m - bezelH));
    bezelView_->setGeometry(qRound(left), qRound(top), qRound(bezelW), qRound(bezelH));

    // Content is centred vertically in the bezel, or starts at the bezel's top when the content is
    // taller.
    const double contentTop = std::max(0.0, (bezelH - contentH) / 2);
    for (const Item &item : items) {
        // Items that don't count collapse to zero size at the content top.
        const double w = item.visible ? item.size.width() : 0.0;
        const double h = item.visible ? item.size.height() : 0.0;
        item.widget->setGeometry(qRound((bezelW - w) / 2), qRound(contentTop + item.y), qRound(w),
                                 qRound(h));
    }
    // The background always covers the whole overlay.
    backgroundView_->setGeometry(rect());
}

void LumoProgressHUD::followParent(QWidget *parent) {
    // Asking to follow the same widget again keeps the one filter already installed.
    if (watchedParent_ == parent)
        return;
    if (watchedParent_)
        watchedParent_->removeEventFilter(this);
    watchedParent_ = parent;
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool LumoProgressHUD::event(QEvent *event) {
    // Reparenting moves the resize watch to the new parent and refits the overlay to cover it.
    if (event->type() == QEvent::ParentChange)
        followParent(parentWidget());
    return QWidget::event(event);
}

bool LumoProgressHUD::eventFilter(QObject *watched, QEvent *event) {
    // A parent resize refits the overlay, which leads to resizeEvent and a new layout. Layout
    // requests and show or hide events from the bezel and its children lay the bezel out again.
    if (watched == watchedParent_ && event->type() == QEvent::Resize) {
        setGeometry(watchedParent_->rect());
    } else if (watched != watchedParent_ &&
               (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent ||
                event->type() == QEvent::HideToParent)) {
        layoutContents();
    }
    // The base class decides, so the watched widgets still receive their events.
    return QWidget::eventFilter(watched, event);
}

void LumoProgressHUD::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutContents();
}

// ---- show and hide ----

void LumoProgressHUD::showAnimated(bool animated) {
    // Remembers the animation choice for the show or hide that a timer runs later.
    useAnimation_ = animated;
    // finished_ false marks a show as wanted; the grace timer checks this before showing.
    finished_ = false;
    if (graceTime_ > 0.0) {
        // With a grace time, the show waits; 0.5 s waits 500 ms. A hide in between sets finished_,
        // and the timer then does nothing.
        graceTimer_.start(toMilliseconds(graceTime_));
        return;
    }
    showUsingAnimation(animated);
}

void LumoProgressHUD::hideAnimated(bool animated) {
    useAnimation_ = animated;
    finished_ = true;
    // showStarted_ false means nothing is on screen yet, so the hide runs at once. Otherwise an
    // early hide is put off: with minShowTime_ 1 s and 0.3 s shown, the hide runs about 700 ms
    // later.
    if (minShowTime_ > 0.0 && showStarted_) {
        const double shownFor = double(showClock_.elapsed()) / 1000.0;
        if (shownFor < minShowTime_) {
            minShowTimer_.start(toMilliseconds(minShowTime_ - shownFor));
            return;
        }
    }
    hideUsingAnimation(animated);
}

void LumoProgressHUD::hideAnimated(bool animated, double delaySeconds) {
    // The delayed hide is queued through DeferredCalls for this overlay; showUsingAnimation and
    // done both call DeferredCalls::cancelAll for it.
    DeferredCalls::perform(this, delaySeconds, [this, animated] { hideAnimated(animated); });
}

void LumoProgressHUD::showAnimated(bool animated, std::function<void()> work,
                                   std::function<void()> completion) {
    // taskInProgress_ stays true until the watcher reports the work finished.
    taskInProgress_ = true;
    // An empty completion keeps any block set before.
    if (completion)
        completionBlock_ = std::move(completion);
    showAnimated(animated);
    // The watcher is a member: its signals come on the GUI thread and stop with the overlay.
    workWatcher_.disconnect(this);
    // When the work finishes, the overlay hides using the animation choice of the most recent show
    // or hide.
    connect(&workWatcher_, &QFutureWatcher<void>::finished, this, [this] {
        taskInProgress_ = false;
        hideAnimated(useAnimation_);
    });
    // The work runs on Qt's global thread pool; an empty function finishes at once.
    workWatcher_.setFuture(QtConcurrent::run([work = std::move(work)] {
        if (work)
            work();
    }));
}

void LumoProgressHUD::cancelWork() {
    workWatcher_.cancel();
}

void LumoProgressHUD::showUsingAnimation(bool animated) {
    // Drops whatever DeferredCalls holds for this overlay before showing it.
    DeferredCalls::cancelAll(this);
    // A show wins over a hide still waiting for the minimum display time or animating out.
    minShowTimer_.stop();
    stopAnimation();
    // hideAnimated measures the minimum display time against showStarted_ and showClock_.
    showStarted_ = true;
    showClock_.start();
    setVisible(true);
    // Raised so it covers siblings that were added after it.
    raise();
    layoutContents();
    if (animated) {
        // Animates from the effects' current values, so a show that interrupts a hide continues
        // from where the hide stood.
        animateIn(true, animationType_, {});
    } else {
        bezelEffect_->setScale(1.0);
        // The bezel rests at opacity_, not at 1, so the overlay's own opacity setting applies.
        bezelEffect_->setOpacity(opacity_);
        backgroundEffect_->setOpacity(1.0);
    }
}

void LumoProgressHUD::hideUsingAnimation(bool animated) {
    // A hide before anything was shown, for example during the grace time, skips the animation and
    // finishes at once.
    const bool wasShown = showStarted_;
    showStarted_ = false;
    if (animated && wasShown) {
        animateIn(false, animationType_, [this] { done(); });
        return;
    }
    bezelEffect_->setOpacity(0.0);
    backgroundEffect_->setOpacity(1.0);
    done();
}

void LumoProgressHUD::stopAnimation() {
    if (!animation_)
        return;
    // Disconnecting drops the interrupted animation's value updates and its completion, so a hide
    // cut short by a show never reaches done.
    animation_->disconnect(this);
    animation_->stop();
    delete animation_;
}

void LumoProgressHUD::animateIn(bool animatingIn, LumoProgressHUDAnimation type,
                                std::function<void()> completion) {
    // Zoom means zooming in on the way in and zooming out on the way out.
    if (type == LumoProgressHUDAnimation::Zoom)
        type = animatingIn ? LumoProgressHUDAnimation::ZoomIn : LumoProgressHUDAnimation::ZoomOut;
    // Only a fully invisible bezel starts at the zoomed scale: ZoomIn grows from 0.5 and ZoomOut
    // shrinks from 1.5. A bezel caught mid-fade continues from its current scale.
    if (animatingIn && bezelEffect_->opacity() == 0.0) {
        if (type == LumoProgressHUDAnimation::ZoomIn)
            bezelEffect_->setScale(0.5);
        else if (type == LumoProgressHUDAnimation::ZoomOut)
            bezelEffect_->setScale(1.5);
    }

    const double fromScale = bezelEffect_->scale();
    const double fromBezel = bezelEffect_->opacity();
    const double fromBackground = backgroundEffect_->opacity();
    double toScale = 1.0;
    // On the way out, ZoomIn grows to 1.5 and ZoomOut shrinks to 0.5; any other type keeps the
    // scale as it is.
    if (!animatingIn && type == LumoProgressHUDAnimation::ZoomIn)
        toScale = 1.5;
    else if (!animatingIn && type == LumoProgressHUDAnimation::ZoomOut)
        toScale = 0.5;
    else if (!animatingIn)
        toScale = fromScale;
    const double toBezel = animatingIn ? opacity_ : 0.0;
    const double toBackground = animatingIn ? 1.0 : 0.0;

    stopAnimation();
    auto *animation = new QVariantAnimation(this);
    animation_ = animation;
    animation->setDuration(kAnimationMs);
    // The animation runs a factor from 0 to 1, and each value change interpolates the scale and
    // both opacities. Halfway through a fade-in from 0 to an opacity_ of 1, OutCubic has already
    // put the bezel at 0.875.
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Critically damped spring: eases out without overshoot.
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        bezelEffect_->setScale(fromScale + (toScale - fromScale) * t);
        bezelEffect_->setOpacity(fromBezel + (toBezel - fromBezel) * t);
        backgroundEffect_->setOpacity(fromBackground + (toBackground - fromBackground) * t);
    });
    connect(animation, &QVariantAnimation::finished, this,
            [this, completion = std::move(completion)] {
                // deleteLater is used because the animation is still emitting finished. animation_
                // is cleared before the completion runs, so a show started from the completion
                // makes a fresh animation.
                animation_->deleteLater();
                animation_ = nullptr;
                if (completion)
                    completion();
            });
    animation->start();
}

void LumoProgressHUD::done() {
    // Ends every pending timer, deferred call and animation, so nothing fires after the hide.
    DeferredCalls::cancelAll(this);
    graceTimer_.stop();
    minShowTimer_.stop();
    stopAnimation();
    setVisible(false);
    // Reset so a later show starts from scale 1 unless its zoom sets another scale.
    bezelEffect_->setScale(1.0);

    // self shows whether the completion block destroyed the overlay. deleteLater alone does not
    // null it, because that deletion waits for the event loop.
    QPointer<LumoProgressHUD> self(this);
    if (removeFromSuperViewOnHide_) {
        // Nothing else owns an overlay once it has left its parent, so it ends here.
        followParent(nullptr);
        setParent(nullptr);
        deleteLater();
    }
    if (completionBlock_) {
        // Cleared before the call: the block may show the overlay again and set a new one.
        std::function<void()> block = std::move(completionBlock_);
        completionBlock_ = nullptr;
        block();
        // The delegate is not told when the block destroyed the overlay.
        if (!self)
            return;
    }
    if (delegate_)
        delegate_->hudWasHidden(this);
}

// ---- compatibility ----

QString LumoProgressHUD::labelText() const {
    return label_->text();
}

void LumoProgressHUD::setLabelText(const QString &text) {
    // Each text setter lays out again at once, so the bezel fits the new text before the next
    // paint.
    label_->setText(text);
    layoutContents();
}

QFont LumoProgressHUD::labelFont() const {
    return label_->font();
}

void LumoProgressHUD::setLabelFont(const QFont &font) {
    label_->setFont(font);
    layoutContents();
}

QColor LumoProgressHUD::labelColor() const {
    return label_->palette().color(QPalette::WindowText);
}

void LumoProgressHUD::setLabelColor(const QColor &color) {
    // A later setContentColor or indicator change overwrites this colour with the content colour.
    setTextColor(label_, color);
}

QString LumoProgressHUD::detailsLabelText() const {
    return detailsLabel_->text();
}

void LumoProgressHUD::setDetailsLabelText(const QString &text) {
    detailsLabel_->setText(text);
    layoutContents();
}

QFont LumoProgressHUD::detailsLabelFont() const {
    return detailsLabel_->font();
}

void LumoProgressHUD::setDetailsLabelFont(const QFont &font) {
    detailsLabel_->setFont(font);
    layoutContents();
}

QColor LumoProgressHUD::detailsLabelColor() const {
    return detailsLabel_->palette().color(QPalette::WindowText);
}

void LumoProgressHUD::setDetailsLabelColor(const QColor &color) {
    setTextColor(detailsLabel_, color);
}

QColor LumoProgressHUD::color() const {
    // The overlay's colour is the bezel's fill.
    return bezelView_->color();
}

void LumoProgressHUD::setColor(const QColor &color) {
    bezelView_->setColor(color);
}

void LumoProgressHUD::setXOffset(double x) {
    // Each axis setter keeps the other axis of offset_.
    setOffset(QPointF(x, offset_.y()));
}

void LumoProgressHUD::setYOffset(double y) {
    setOffset(QPointF(offset_.x(), y));
}

double LumoProgressHUD::cornerRadius() const {
    return bezelView_->cornerRadius();
}

void LumoProgressHUD::setCornerRadius(double radius) {
    bezelView_->setCornerRadius(radius);
}

bool LumoProgressHUD::dimBackground() const {
    // True only for the exact dim colour that setDimBackground sets.
    return backgroundView_->style() == LumoBackgroundStyle::SolidColor &&
           backgroundView_->color() == QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.2f);
}

void LumoProgressHUD::setDimBackground(bool dim) {
    // Turning dimming off leaves a transparent solid background, whatever style the background had
    // before.
    backgroundView_->setStyle(LumoBackgroundStyle::SolidColor);
    backgroundView_->setColor(dim ? QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.2f)
                                  : QColor(Qt::transparent));
}

QSize LumoProgressHUD::bezelSize() const {
    return bezelView_->size();
}

void LumoProgressHUD::setActivityIndicatorColor(const QColor &color) {
    if (color == activityIndicatorColor_)
        return;
    activityIndicatorColor_ = color;
    // Only a spinner takes the new colour at once; round, bar and custom indicators pick it up at
    // the next updateViewsForColor.
    if (auto *spinner = qobject_cast<LumoActivityIndicatorView *>(indicator_.data()))
        spinner->setColor(color);
}

} // namespace splitac::overlay
