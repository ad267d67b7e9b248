#include "platform/ui/TableView.h"

#include "platform/ui/TableViewCell.h"

#include <QFrame>
#include <QVBoxLayout>

namespace splitac::platform::ui {

TableView::TableView(QWidget *parent)
    : QScrollArea(parent)
    , content_(new QWidget)
    , layout_(new QVBoxLayout(content_)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch(1);
    setWidget(content_);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    connect(cell, &TableViewCell::tapped, this, [this, cell] { rowTapped(cell); });
    return cell;
}

void TableView::reloadData() {
    for (const Row &row : std::as_const(rows_)) {
        layout_->removeWidget(row.cell);
        row.cell->hide();
        row.cell->setSelected(false, false);
        reusable_[row.cell->reuseIdentifier()].append(row.cell);
    }
    rows_.clear();
    if (!dataSource_)
        return;
    const int sections = dataSource_->numberOfSectionsInTableView(this);
    for (int section = 0; section < sections; ++section) {
        const int count = dataSource_->numberOfRowsInSection(this, section);
        for (int r = 0; r < count; ++r) {
            const IndexPath indexPath{section, r};
            TableViewCell *cell = dataSource_->cellForRowAtIndexPath(this, indexPath);
            if (!cell)
                continue;
            const double height =
                delegate_ ? delegate_->heightForRowAtIndexPath(this, indexPath) : 44.0;
            cell->setParent(content_);
            cell->setFixedHeight(qRound(height));
            layout_->insertWidget(layout_->count() - 1, cell);
            cell->show();
            rows_.append(Row{indexPath, cell, height});
        }
    }
    // Rows left over in the pools are dropped: the list only ever shrinks to what it shows.
    for (auto &pool : reusable_) {
        qDeleteAll(pool);
        pool.clear();
    }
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
    layout_->setSpacing(style == SeparatorStyle::None ? 0 : 1);
}

void TableView::rowTapped(TableViewCell *cell) {
    const auto indexPath = indexPathForCell(cell);
    if (!indexPath)
        return;
    cell->setSelected(true, false);
    if (delegate_)
        delegate_->didSelectRowAtIndexPath(this, *indexPath);
}

} // namespace splitac::platform::ui
