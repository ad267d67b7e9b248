#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QFutureWatcher>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace splitac::overlay {

class LumoBackgroundView;
class LumoFadeZoomEffect;
class LumoProgressHUDDelegate;
class LumoProgressHUDRoundedButton;

enum class LumoProgressHUDMode : qint64 {
    Indeterminate = 0,
    Determinate = 1,
    DeterminateHorizontalBar = 2,
    AnnularDeterminate = 3,
    CustomView = 4,
    Text = 5,
};

enum class LumoProgressHUDAnimation : qint64 { Fade = 0, Zoom = 1, ZoomOut = 2, ZoomIn = 3 };

// A modal overlay laid over a parent widget: a rounded bezel in the middle (or displaced by
// offset) showing an indicator, a label, a details label and an optional button. It blocks input
// to what lies under it while visible, fades or zooms in and out, and reports when it is gone.
class LumoProgressHUD final : public QWidget {
    Q_OBJECT
public:
    // Covers view (which may be null) and follows its size. Starts hidden.
    explicit LumoProgressHUD(QWidget *view);
    ~LumoProgressHUD() override;
    Q_DISABLE_COPY_MOVE(LumoProgressHUD)

    // Creates an overlay on view that removes (and deletes) itself when hidden, shows it on top of
    // the view's children and returns it.
    static LumoProgressHUD *showHUDAddedTo(QWidget *view, bool animated);
    // The topmost overlay among view's direct children, or null.
    static LumoProgressHUD *HUDForView(QWidget *view);
    // Hides the topmost overlay of view (the key window when view is null); false if none.
    static bool hideHUDForView(QWidget *view, bool animated);
    // Hides every overlay among view's direct children and returns how many there were.
    static int hideAllHUDsForView(QWidget *view, bool animated);
    static QList<LumoProgressHUD *> allHUDsForView(QWidget *view);

    void showAnimated(bool animated);
    void hideAnimated(bool animated);
    void hideAnimated(bool animated, double delaySeconds);
    // Shows, runs work on the thread pool (QtConcurrent) and hides (on the GUI thread) when it has
    // returned; then runs completion, if any. The overlay watches the job but does not own what
    // work touches: destroyed first, it is simply not told; the job never calls into it.
    void showAnimated(bool animated, std::function<void()> work,
                      std::function<void()> completion = {});
    // Skips the work of showAnimated(animated, work) if it has not started yet; the overlay hides
    // once the work has returned or been skipped. Work already running is waited for.
    void cancelWork();

    LumoProgressHUDMode mode() const { return mode_; }
    void setMode(LumoProgressHUDMode mode);
    QWidget *customView() const { return customView_; }
    // Takes ownership of view; a replaced custom view is deleted.
    void setCustomView(QWidget *view);
    float progress() const { return progress_; }
    void setProgress(float progress);
    QColor contentColor() const { return contentColor_; }
    void setContentColor(const QColor &color);
    QPointF offset() const { return offset_; }
    void setOffset(const QPointF &offset);
    QSizeF minSize() const { return minSize_; }
    void setMinSize(const QSizeF &size);
    bool square() const { return square_; }
    void setSquare(bool square);
    double margin() const { return margin_; }
    void setMargin(double margin);
    bool defaultMotionEffectsEnabled() const { return defaultMotionEffectsEnabled_; }
    void setDefaultMotionEffectsEnabled(bool enabled) { defaultMotionEffectsEnabled_ = enabled; }

    double graceTime() const { return graceTime_; }
    void setGraceTime(double seconds) { graceTime_ = seconds; }
    double minShowTime() const { return minShowTime_; }
    void setMinShowTime(double seconds) { minShowTime_ = seconds; }
    bool removeFromSuperViewOnHide() const { return removeFromSuperViewOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeFromSuperViewOnHide_ = remove; }
    LumoProgressHUDAnimation animationType() const { return animationType_; }
    void setAnimationType(LumoProgressHUDAnimation type) { animationType_ = type; }
    LumoProgressHUDDelegate *delegate() const { return delegate_; }
    void setDelegate(LumoProgressHUDDelegate *delegate) { delegate_ = delegate; }
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }

    bool useAnimation() const { return useAnimation_; }
    bool finished() const { return finished_; }
    bool taskInProgress() const { return taskInProgress_; }
    // True between a show becoming visible and the following hide proceeding.
    bool isShowStarted() const { return showStarted_; }

    LumoBackgroundView *bezelView() const { return bezelView_; }
    LumoBackgroundView *backgroundView() const { return backgroundView_; }
    QLabel *label() const { return label_; }
    QLabel *detailsLabel() const { return detailsLabel_; }
    LumoProgressHUDRoundedButton *button() const { return button_; }
    QWidget *indicator() const { return indicator_; }
    // Current alpha of the bezel and the background (their fade), 0 to 1.
    double bezelAlpha() const;
    double backgroundAlpha() const;

    // Lays the bezel and its content out again (after changing label texts directly, say).
    void setNeedsLayout();

    // Thin mappings kept for older callers.
    QString labelText() const;
    void setLabelText(const QString &text);
    QFont labelFont() const;
    void setLabelFont(const QFont &font);
    QColor labelColor() const;
    void setLabelColor(const QColor &color);
    QString detailsLabelText() const;
    void setDetailsLabelText(const QString &text);
    QFont detailsLabelFont() const;
    void setDetailsLabelFont(const QFont &font);
    QColor detailsLabelColor() const;
    void setDetailsLabelColor(const QColor &color);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    QColor color() const;
    void setColor(const QColor &color);
    double xOffset() const { return offset_.x(); }
    void setXOffset(double x);
    double yOffset() const { return offset_.y(); }
    void setYOffset(double y);
    double cornerRadius() const;
    void setCornerRadius(double radius);
    bool dimBackground() const;
    void setDimBackground(bool dim);
    QSize bezelSize() const;
    QColor activityIndicatorColor() const { return activityIndicatorColor_; }
    void setActivityIndicatorColor(const QColor &color);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupViews();
    void updateIndicators();
    void updateViewsForColor(const QColor &color);
    void layoutContents();
    void followParent(QWidget *parent);
    void showUsingAnimation(bool animated);
    void hideUsingAnimation(bool animated);
    void animateIn(bool animatingIn, LumoProgressHUDAnimation type,
                   std::function<void()> completion);
    void stopAnimation();
    void done();

    LumoProgressHUDMode mode_ = LumoProgressHUDMode::Indeterminate;
    LumoProgressHUDAnimation animationType_ = LumoProgressHUDAnimation::Fade;
    double margin_ = 20.0;
    double opacity_ = 1.0;
    bool defaultMotionEffectsEnabled_ = true;
    QColor contentColor_;
    QColor activityIndicatorColor_;
    bool removeFromSuperViewOnHide_ = false;
    bool square_ = false;
    bool useAnimation_ = false;
    bool finished_ = false;
    bool taskInProgress_ = false;
    QFutureWatcher<void> workWatcher_;
    float progress_ = 0.0f;
    double graceTime_ = 0.0;
    double minShowTime_ = 0.0;
    QPointF offset_;
    QSizeF minSize_;
    LumoProgressHUDDelegate *delegate_ = nullptr;
    std::function<void()> completionBlock_;

    LumoBackgroundView *backgroundView_ = nullptr;
    LumoBackgroundView *bezelView_ = nullptr;
    LumoFadeZoomEffect *backgroundEffect_ = nullptr;
    LumoFadeZoomEffect *bezelEffect_ = nullptr;
    QLabel *label_ = nullptr;
    QLabel *detailsLabel_ = nullptr;
    LumoProgressHUDRoundedButton *button_ = nullptr;
    QPointer<QWidget> customView_;
    QPointer<QWidget> indicator_;
    QPointer<QWidget> watchedParent_;
    QPointer<QVariantAnimation> animation_;
    QTimer graceTimer_;
    QTimer minShowTimer_;
    QElapsedTimer showClock_;
    bool showStarted_ = false;
};

} // namespace splitac::overlay
