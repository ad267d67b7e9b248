/*
 * Lists rows as cell widgets in a vertical layout inside a scroll area, and rebuilds that list
 * from the data source on reloadData(). Each reload returns the shown cells to per-identifier
 * pools in order, so a data source that calls dequeueReusableCellWithIdentifier() from
 * cellForRowAtIndexPath() gets the same cells back in the same order. Cells left unclaimed are
 * deleted, and the layout is rebuilt only when rows or rounded spacing moved. Each cell's tapped
 * signal is connected once, when its factory makes it, and leads to rowTapped(), which maps the
 * cell back to its index path for the delegate. Factories must be registered before a reload asks
 * for their identifiers.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/BackgroundFill.h"
#include "platform/ui/TableViewCell.h"

#include <QFrame>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace splitac::platform::ui {

TableView::TableView(QWidget *parent)
    : TableView(Style::Plain, parent) {}

TableView::TableView(Style style, QWidget *parent)
    : QScrollArea(parent)
    , content_(new QWidget)
    , layout_(new QVBoxLayout(content_))
    , style_(style) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The closing stretch keeps the rows at the top when they are shorter than the viewport;
    // layoutRows() adds it back every time.
    layout_->addStretch(1);
    setWidget(content_);
    // The content follows the viewport's width, so rows span the table.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A slim scroll indicator, as touch lists have, rather than a desktop scroll bar.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 5px; background: transparent; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 2px;"
        " min-height: 30px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    if (style_ == Style::Grouped) {
        fillBackground(content_, QColor(239, 239, 244));
    }
}

TableView::~TableView() = default;

void TableView::registerCell(const QString &reuseIdentifier, CellFactory factory) {
    factories_.insert(reuseIdentifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &reuseIdentifier,
                                                            const IndexPath &) {
    QList<TableViewCell *> &pool = reusable_[reuseIdentifier];
    if (!pool.isEmpty())
        return pool.takeFirst();
    const auto factory = factories_.constFind(reuseIdentifier);
    if (factory == factories_.constEnd())
        return nullptr;
    TableViewCell *cell = (*factory)();
    // Connected only here, at creation, so a reused cell never gets a second connection.
    connect(cell, &TableViewCell::tapped, this, [this, cell] { rowTapped(cell); });
    return cell;
}

void TableView::reloadData() {
    // The rows shown go back to their pools in order, still shown: a data source that deals the
    // same rows out again in the same places changes only what they show, and nothing is hidden,
    // shown or laid out again.
    const QList<Row> before = std::exchange(rows_, {});
    const double spaceBelowBefore = spaceBelow_;
    for (const Row &row : before) {
        row.cell->setSelected(false, false);
        reusable_[row.cell->reuseIdentifier()].append(row.cell);
    }
    spaceBelow_ = 0;
    double space = 0;
    const int sections = dataSource_ ? dataSource_->numberOfSectionsInTableView(this) : 0;
    for (int section = 0; section < sections; ++section) {
        // Header and footer space piles up until the next row is placed, so an empty section's
        // header and footer go to the next shown row. E.g. header 20, two rows, footer 10, then a
        // header 20: the rows get 20, 0 and 30 above them.
        if (delegate_)
            space += delegate_->heightForHeaderInSection(this, section);
        const int count = dataSource_->numberOfRowsInSection(this, section);
        for (int r = 0; r < count; ++r) {
            const IndexPath indexPath{section, r};
            TableViewCell *cell = dataSource_->cellForRowAtIndexPath(this, indexPath);
            if (!cell)
                continue;
            const double height =
                delegate_ ? delegate_->heightForRowAtIndexPath(this, indexPath) : 44.0;
            // Reparenting hides a widget, so cells already in the content are left alone;
            // layoutRows() shows any that moved in.
            if (cell->parentWidget() != content_)
                cell->setParent(content_);
            cell->setFixedHeight(qRound(height));
            rows_.append(Row{indexPath, cell, height, space});
            space = 0;
        }
        if (delegate_)
            space += delegate_->heightForFooterInSection(this, section);
    }
    spaceBelow_ = space;
    const auto rowsInSamePlaces = [&] {
        // Rounded, because the layout only ever gets whole-pixel spacing. Heights are not
        // compared, since setFixedHeight() above already applies them on every reload.
        if (rows_.size() != before.size() || qRound(spaceBelow_) != qRound(spaceBelowBefore))
            return false;
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (rows_[i].cell != before[i].cell ||
                qRound(rows_[i].spaceAbove) != qRound(before[i].spaceAbove))
                return false;
        }
        return true;
    };
    const bool samePlaces = rowsInSamePlaces();
    // Rows left over in the pools are dropped: the list only ever shrinks to what it shows.
    for (auto &pool : reusable_) {
        // Anything still pooled was not asked back by the data source; deleting it also leaves the
        // pools empty, so the next reload starts from the rows shown.
        qDeleteAll(pool);
        pool.clear();
    }
    if (!samePlaces)
        layoutRows();
}

void TableView::layoutRows() {
    // The layout holds spacer items between the rows; they are rebuilt, the widgets are kept.
    while (QLayoutItem *item = layout_->takeAt(0))
        delete item;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        int gap = qRound(rows_[i].spaceAbove);
        // Rows that touch are parted by a one-point line unless separators are off.
        if (gap == 0 && i > 0 && separatorStyle_ == SeparatorStyle::SingleLine)
            gap = 1;
        if (gap > 0)
            layout_->addSpacing(gap);
        layout_->addWidget(rows_[i].cell);
        rows_[i].cell->show();
    }
    if (const int gap = qRound(spaceBelow_); gap > 0)
        layout_->addSpacing(gap);
    if (footerView_) {
        layout_->addWidget(footerView_);
        footerView_->show();
    }
    layout_->addStretch(1);
}

TableViewCell *TableView::cellAt(int position) const {
    return position >= 0 && position < rows_.size() ? rows_[position].cell : nullptr;
}

double TableView::rowHeightAt(int position) const {
    return position >= 0 && position < rows_.size() ? rows_[position].height : 0.0;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell *cell) const {
    for (const Row &row : rows_) {
        if (row.cell == cell)
            return row.indexPath;
    }
    return std::nullopt;
}

void TableView::selectRowAtIndexPath(const IndexPath &indexPath) {
    for (const Row &row : std::as_const(rows_)) {
        if (row.indexPath == indexPath) {
            // Goes through rowTapped(), so the delegate hears about it as it would for a tap.
            rowTapped(row.cell);
            return;
        }
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated) {
    for (const Row &row : std::as_const(rows_)) {
        if (row.indexPath == indexPath)
            row.cell->setSelected(false, animated);
    }
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
    separatorStyle_ = style;
    layoutRows();
}

void TableView::setTableFooterView(QWidget *view) {
    if (footerView_ == view)
        return;
    // The QPointer is null if the old footer was already destroyed, and then nothing is deleted.
    // Passing nullptr removes the footer, since the layout is rebuilt without it.
    delete footerView_.data();
    footerView_ = view;
    if (view)
        view->setParent(content_);
    layoutRows();
}

void TableView::rowTapped(TableViewCell *cell) {
    const auto indexPath = indexPathForCell(cell);
    // A cell that is not among the rows shown is ignored.
    if (!indexPath)
        return;
    // Other selected rows stay selected until deselectRowAtIndexPath() or the next reloadData()
    // clears them.
    cell->setSelected(true, false);
    if (delegate_)
        delegate_->didSelectRowAtIndexPath(this, *indexPath);
}

} // namespace splitac::platform::ui
