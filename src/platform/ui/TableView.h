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
};

// A vertical list of rows asked from a data source on reloadData(). Meant for short lists: every
// row exists as a widget; rows are reused across reloads by reuse identifier.
class TableView final : public QScrollArea {
    Q_OBJECT
public:
    enum class SeparatorStyle { None = 0, SingleLine = 1 };
    using CellFactory = std::function<TableViewCell *()>;

    explicit TableView(QWidget *parent = nullptr);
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

private:
    struct Row {
        IndexPath indexPath;
        TableViewCell *cell = nullptr;
        double height = 0;
    };
    void rowTapped(TableViewCell *cell);

    TableViewDataSource *dataSource_ = nullptr;
    TableViewDelegate *delegate_ = nullptr;
    QHash<QString, CellFactory> factories_;
    QHash<QString, QList<TableViewCell *>> reusable_;
    QList<Row> rows_;
    QWidget *content_;
    QVBoxLayout *layout_;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
};

} // namespace splitac::platform::ui
