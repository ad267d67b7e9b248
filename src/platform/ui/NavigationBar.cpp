/*
 * Draws the top bar of a navigation stack and lays out its title and two side areas from a
 * NavigationItem. setItem follows the item's changed signal, and each change runs rebuild, which
 * refills both areas through fillSide and then places them with layoutAreas. A resize only runs
 * layoutAreas.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace splitac::platform::ui {

namespace {

// Fills one side of the bar. A fixed space adds its width; a negative width pulls what follows
// towards the screen edge, shrinking the bar's own 16-point edge margin.
void fillSide(QWidget *area, const QList<BarButtonItem *> &items, bool leftSide) {
    // The previous fill's views are unparented rather than deleted, because the bar button items
    // own them.
    for (QWidget *old : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
    }
    constexpr int edgeMargin = 16;
    constexpr int gap = 8;
    int offset = edgeMargin;
    int x = 0;
    QList<QWidget *> views;
    for (BarButtonItem *item : items) {
        if (item->isFixedSpace()) {
            offset += int(item->width());
            continue;
        }
        if (QWidget *view = item->customView()) {
            view->setParent(area);
            views.append(view);
        }
    }
    // Example: one fixed space of -10 gives an offset of 6. A space of -20 would give -4, which is
    // clamped to 0 so that no view starts outside the area.
    offset = qMax(0, offset);
    int total = offset;
    // The area's width is the offset plus each view's width and an 8-point gap, so two 30-wide
    // views with offset 16 make 16 + 38 + 38 = 92.
    for (QWidget *view : views)
        total += view->width() + gap;
    area->setFixedWidth(qMax(total, 0));
    x = offset;
    for (QWidget *view : views) {
        const int y = (NavigationBar::Height - view->height()) / 2;
        // On the right side x counts from the area's right edge, so the first item sits nearest
        // the screen edge.
        const int left = leftSide ? x : area->width() - x - view->width();
        view->move(left, y);
        view->show();
        x += view->width() + gap;
    }
}

} // namespace

NavigationBar::Appearance &NavigationBar::appearance() {
    static Appearance shared;
    return shared;
}

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
    , title_(new QLabel(this))
    , left_(new QWidget(this))
    , right_(new QWidget(this)) {
    setFixedHeight(Height);
    setAttribute(Qt::WA_StyledBackground, false);
    const Appearance &look = appearance();
    if (!look.backgroundImage.isEmpty())
        background_ = pixmapAt(look.backgroundImage);
    title_->setAlignment(Qt::AlignCenter);
    QFont font = title_->font();
    font.setPointSizeF(17);
    font.setBold(true);
    title_->setFont(font);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, look.titleColor);
    title_->setPalette(palette);
    left_->setFixedHeight(Height);
    right_->setFixedHeight(Height);
}

void NavigationBar::setItem(NavigationItem *item) {
    if (item_)
        disconnect(item_, nullptr, this, nullptr);
    item_ = item;
    if (item_)
        connect(item_, &NavigationItem::changed, this, &NavigationBar::rebuild);
    rebuild();
}

QString NavigationBar::title() const {
    return title_->text();
}

QColor NavigationBar::titleColor() const {
    return title_->palette().color(QPalette::WindowText);
}

void NavigationBar::rebuild() {
    title_->setText(item_ ? item_->title() : QString());
    fillSide(left_, item_ ? item_->leftBarButtonItems() : QList<BarButtonItem *>{}, true);
    fillSide(right_, item_ ? item_->rightBarButtonItems() : QList<BarButtonItem *>{}, false);
    layoutAreas();
}

void NavigationBar::layoutAreas() {
    left_->move(0, 0);
    right_->move(width() - right_->width(), 0);
    // Both sides reserve the wider area's width so the title stays centred. On a bar narrower than
    // twice that width, the title gets zero width.
    const int side = qMax(left_->width(), right_->width());
    title_->setGeometry(side, 0, qMax(0, width() - 2 * side), Height);
}

void NavigationBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutAreas();
}

void NavigationBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!background_.isNull())
        painter.drawPixmap(rect(), background_);
    else
        painter.fillRect(rect(), palette().window());
}

} // namespace splitac::platform::ui
