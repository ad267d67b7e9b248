/*
 * Shows each component as a column of titled rows and keeps, per component, the titles and the
 * selected row in components_. components_ is filled lazily by loadIfNeeded(), which the queries
 * run first. So setDataSource() and setDelegate() only mark it stale, while reloadAllComponents()
 * rebuilds it at once. Clicks, the wheel and keys all go through pick(), which clamps the row,
 * repaints, refreshes the accessible description and tells the delegate only on a real change.
 * Painting and hit-testing share rectForRow(), so the rows drawn are the rows clicked.
 */
#include "platform/ui/PickerView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace splitac::platform::ui {

namespace {
constexpr int WheelStep = 120; // one notch of a common mouse wheel
} // namespace

PickerView::PickerView(QWidget *parent)
    : QWidget(parent) {
    // Wheel focus lets a click, Tab or the wheel give the picker focus, which the key handling
    // needs and which paintEvent shows by tinting the band.
    setFocusPolicy(Qt::WheelFocus);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(PickerViewDataSource *dataSource) {
    dataSource_ = dataSource;
    loaded_ = false;
    update();
}

void PickerView::setDelegate(PickerViewDelegate *delegate) {
    delegate_ = delegate;
    loaded_ = false;
    update();
}

void PickerView::reloadAllComponents() {
    loaded_ = false;
    loadIfNeeded();
    update();
    describeSelection();
}

// Const so that the const queries can load on first use; components_ and loaded_ are mutable for
// this.
void PickerView::loadIfNeeded() const {
    if (loaded_)
        return;
    // Set before asking the data source, so a query made from inside a data source or delegate
    // call sees the partial list instead of loading again.
    loaded_ = true;
    auto *self = const_cast<PickerView *>(this); // the data source is handed the picker itself
    const int count = dataSource_ ? qMax(0, dataSource_->numberOfComponentsInPickerView(self)) : 0;
    QList<Component> components(count);
    for (int c = 0; c < count; ++c) {
        const int rows = qMax(0, dataSource_->numberOfRowsInComponent(self, c));
        Component &component = components[c];
        component.titles.reserve(rows);
        for (int r = 0; r < rows; ++r)
            component.titles << (delegate_ ? delegate_->titleForRow(self, r, c) : QString());
        // A reload keeps the selected row where it still exists and starts new wheels at the top.
        const int before = c < components_.size() ? components_[c].selected : -1;
        // E.g. row 7 was selected and the wheel now has 5 rows: qBound(0, 7, 4) gives 4. A new
        // component has before = -1 and gets 0; a wheel with no rows gets -1.
        component.selected = rows == 0 ? -1 : qBound(0, before, rows - 1);
    }
    components_ = std::move(components);
}

int PickerView::numberOfComponents() const {
    loadIfNeeded();
    return int(components_.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
    loadIfNeeded();
    if (component < 0 || component >= components_.size())
        return 0;
    return int(components_[component].titles.size());
}

int PickerView::selectedRowInComponent(int component) const {
    loadIfNeeded();
    if (component < 0 || component >= components_.size())
        return -1;
    return components_[component].selected;
}

void PickerView::selectRow(int row, int component, bool animated) {
    Q_UNUSED(animated);
    // numberOfRowsInComponent() loads first and rejects a bad component with 0, so the index below
    // is valid whenever this passes.
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return;
    components_[component].selected = row;
    update();
    describeSelection();
}

QString PickerView::titleForRow(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return QString();
    return components_[component].titles[row];
}

QRect PickerView::componentRect(int component) const {
    const int count = numberOfComponents();
    if (count == 0)
        return QRect();
    // Integer division spreads the remainder: a width of 320 with 3 components gives columns at 0,
    // 106 and 213, which are 106, 107 and 107 wide and tile the width exactly.
    const int left = width() * component / count;
    const int right = width() * (component + 1) / count;
    return QRect(left, 0, right - left, height());
}

int PickerView::componentAt(int x) const {
    const int count = numberOfComponents();
    if (count == 0 || width() <= 0)
        return -1;
    // x == width() would give count, so the result is bounded to the last column.
    return qBound(0, x * count / width(), count - 1);
}

QRect PickerView::rectForRow(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component))
        return QRect();
    // The selected row is centred; the others follow above and below it.
    const QRect column = componentRect(component);
    // E.g. height 216: the middle band starts at (216 - 32) / 2 = 92, and the row after the
    // selected one starts at 124.
    const int centreTop = (height() - RowHeight) / 2;
    const int top = centreTop + (row - components_[component].selected) * RowHeight;
    return QRect(column.left(), top, column.width(), RowHeight);
}

void PickerView::pick(int component, int row) {
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0)
        return;
    // An out-of-range row, such as Up on row 0, is clamped and then matches the selection, so
    // nothing is repainted or reported.
    row = qBound(0, row, rows - 1);
    // The clicked or wheeled component becomes the one the keys act on, even when its row does not
    // change.
    currentComponent_ = component;
    if (components_[component].selected == row)
        return;
    components_[component].selected = row;
    update();
    describeSelection();
    if (delegate_)
        delegate_->didSelectRow(this, row, component);
}

QSize PickerView::sizeHint() const {
    return QSize(320, 216);
}

QSize PickerView::minimumSizeHint() const {
    // Room for the middle band and one row above and below it.
    return QSize(80, 3 * RowHeight);
}

void PickerView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect band(0, (height() - RowHeight) / 2, width(), RowHeight);
    // The band is tinted with the highlight colour while focused, and with faint black otherwise.
    QColor bandColour = hasFocus() ? palette().highlight().color() : QColor(0, 0, 0);
    bandColour.setAlpha(hasFocus() ? 45 : 18);
    painter.fillRect(band, bandColour);
    painter.setPen(QColor(200, 200, 200));
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.bottomLeft(), band.bottomRight());

    QFont selectedFont = font();
    selectedFont.setPixelSize(20);
    QFont otherFont = font();
    otherFont.setPixelSize(17);
    for (int c = 0; c < numberOfComponents(); ++c) {
        const Component &component = components_[c];
        // Only the rows that fall inside the widget are drawn.
        const int first = qMax(0, component.selected - (height() / RowHeight / 2 + 1));
        const int last = qMin(int(component.titles.size()) - 1,
                              component.selected + height() / RowHeight / 2 + 1);
        for (int r = first; r <= last; ++r) {
            const bool selected = r == component.selected;
            painter.setFont(selected ? selectedFont : otherFont);
            painter.setPen(selected ? palette().text().color() : QColor(150, 150, 150));
            painter.drawText(rectForRow(r, c), Qt::AlignCenter, component.titles[r]);
        }
    }
}

int PickerView::rowAt(const QPoint &at, int *component) const {
    *component = componentAt(at.x());
    if (*component < 0)
        return -1;
    const QRect selected = rectForRow(selectedRowInComponent(*component), *component);
    if (selected.isNull())
        return -1;
    // Rows are RowHeight apart from the selected one; above the first or below the last row
    // there is none.
    const int offset = at.y() - selected.top();
    // Floor division for negative offsets: -1 through -32 give row selected - 1, and -33 gives
    // selected - 2.
    const int row = selectedRowInComponent(*component) +
                    (offset >= 0 ? offset / RowHeight : -((-offset - 1) / RowHeight) - 1);
    return row >= 0 && row < numberOfRowsInComponent(*component) ? row : -1;
}

void PickerView::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    int component = -1;
    const int row = rowAt(event->position().toPoint(), &component);
    if (component < 0)
        return;
    if (row >= 0)
        pick(component, row);
    else
        currentComponent_ = component;
    event->accept();
}

bool PickerView::event(QEvent *event) {
    // The tool tip names the row under the pointer, as a screen reader names the selected one.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        int component = -1;
        const int row = rowAt(help->pos(), &component);
        if (row >= 0)
            QToolTip::showText(help->globalPos(), titleForRow(row, component), this);
        else
            QToolTip::hideText();
        // Handled either way, so the default tool tip never shows instead.
        return true;
    }
    return QWidget::event(event);
}

void PickerView::describeSelection() {
    QStringList titles;
    for (int c = 0; c < numberOfComponents(); ++c)
        titles << titleForRow(selectedRowInComponent(c), c);
    setAccessibleDescription(titles.join(u' '));
}

void PickerView::wheelEvent(QWheelEvent *event) {
    const int component = componentAt(event->position().toPoint().x());
    if (component < 0 || numberOfRowsInComponent(component) == 0) {
        event->ignore();
        return;
    }
    wheelDelta_ += event->angleDelta().y();
    // Integer division truncates towards zero, so the remainder keeps its sign: 180 gives one step
    // and keeps 60, and -60 gives no step and keeps -60.
    const int steps = wheelDelta_ / WheelStep;
    wheelDelta_ -= steps * WheelStep;
    // Turning the wheel away from the user moves up the list, towards earlier rows.
    if (steps != 0)
        pick(component, selectedRowInComponent(component) - steps);
    event->accept();
}

void PickerView::keyPressEvent(QKeyEvent *event) {
    const int count = numberOfComponents();
    // Components may have gone since the keys last moved one.
    const int component = qBound(0, currentComponent_, qMax(0, count - 1));
    // With no components this is -1, and the pick() calls below return at once because the
    // component has no rows.
    const int row = selectedRowInComponent(component);
    switch (event->key()) {
    case Qt::Key_Up:
        pick(component, row - 1);
        break;
    case Qt::Key_Down:
        pick(component, row + 1);
        break;
    case Qt::Key_Home:
        pick(component, 0);
        break;
    case Qt::Key_End:
        pick(component, numberOfRowsInComponent(component) - 1);
        break;
    case Qt::Key_Left:
        // Left and Right only change the component the keys act on; they move no row and repaint
        // nothing.
        currentComponent_ = qMax(0, component - 1);
        break;
    case Qt::Key_Right:
        currentComponent_ = qBound(0, component + 1, qMax(0, count - 1));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace splitac::platform::ui
