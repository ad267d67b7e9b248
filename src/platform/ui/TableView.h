#pragma once

#include "platform/ui/IndexPath.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace splitac::platform::ui {

class TableView;
class TableViewCell;

// Supplies the rows of a TableView.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *) { return 1; }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView,
                                                 const IndexPath &indexPath) = 0;
};

// Hears about the rows of a TableView; every method is optional.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRowAtIndexPath(TableView *, const IndexPath &) { return 44.0; }
    virtual void didSelectRowAtIndexPath(TableView *, const IndexPath &) {}
    // Space above and below a section's rows; none unless the delegate asks for it.
    virtual double heightForHeaderInSection(TableView *, int) { return 0.0; }
    virtual double heightForFooterInSection(TableView *, int) { return 0.0; }
};

// A vertical list of rows asked from a data source on reloadData(). Meant for short lists: every
// row exists as a widget; rows are reused across reloads by reuse identifier. Sections are
// separated by the header and footer space the delegate gives them; the grouped style shows the
// rows on a light grey-blue background.
class TableView final : public QScrollArea {
    Q_OBJECT
public:
    enum class Style { Plain = 0, Grouped = 1 };
    enum class SeparatorStyle { None = 0, SingleLine = 1 };
    using CellFactory = std::function<TableViewCell *()>;

    explicit TableView(QWidget *parent = nullptr);
    explicit TableView(Style style, QWidget *parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource *dataSource) { dataSource_ = dataSource; }
    void setDelegate(TableViewDelegate *delegate) { delegate_ = delegate; }

    void registerCell(const QString &reuseIdentifier, CellFactory factory);
    // A row for this identifier: a reused one if the last reload left one over, else a new one
    // from the registered factory (nullptr if none is registered).
    TableViewCell *dequeueReusableCellWithIdentifier(const QString &reuseIdentifier,
                                                     const IndexPath &indexPath);

    void reloadData();
    int numberOfRows() const { return int(rows_.size()); }
    // The row shown at a flat position (all sections in order), or nullptr.
    TableViewCell *cellAt(int position) const;
    double rowHeightAt(int position) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell *cell) const;

    void selectRowAtIndexPath(const IndexPath &indexPath); // as a user's tap would
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);

    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style);
    Style style() const { return style_; }

    // A view shown below the last row (the table takes it); an empty one just ends the list.
    void setTableFooterView(QWidget *view);
    QWidget *tableFooterView() const { return footerView_; }

private:
    struct Row {
        IndexPath indexPath;
        TableViewCell *cell = nullptr;
        double height = 0;
        double spaceAbove = 0; // section footer and header space between this row and the last
    };
    void rowTapped(TableViewCell *cell);
    // Puts the rows, the section space, the footer view and the closing stretch into the layout.
    void layoutRows();

    TableViewDataSource *dataSource_ = nullptr;
    TableViewDelegate *delegate_ = nullptr;
    QHash<QString, CellFactory> factories_;
    QHash<QString, QList<TableViewCell *>> reusable_;
    QList<Row> rows_;
    double spaceBelow_ = 0; // after the last row: the remaining section footers and headers
    QWidget *content_;
    QVBoxLayout *layout_;
    QPointer<QWidget> footerView_;
    Style style_ = Style::Plain;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
};

} // namespace splitac::platform::ui
