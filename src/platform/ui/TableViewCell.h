#pragma once

#include "platform/ui/IndexPath.h"

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;

namespace splitac::platform::ui {

// One row of a TableView. Rows are reused by their reuse identifier; a click on the row's
// background (not on one of its buttons) selects it. A row made with a style has a content view
// holding a title on the left and, in the Value1 style, a detail text on the right; a row laid
// out by its own form does not use them.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    enum class Style { Default = 0, Value1 = 1 };

    explicit TableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);
    TableViewCell(Style style, const QString &reuseIdentifier, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    // Made on first use: the area filling the row that holds the labels (object name
    // "contentView", for style sheets).
    QFrame *contentView();
    QLabel *textLabel();
    // The right-hand detail text of a Value1 row; nullptr in the Default style.
    QLabel *detailTextLabel();
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

signals:
    void tapped();
    // The row's actions are asked for, at globalPos: a right click, the Menu key (on the row or a
    // control inside it), or a press held without moving (a long press, which is then no tap).
    void menuRequested(const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The Menu key and Shift+F10 on the row or a control inside it that leaves them alone; Return,
    // Enter and Space on a focused row.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void makeContentView();

    QString reuseIdentifier_;
    Style style_ = Style::Default;
    QFrame *contentView_ = nullptr;
    QLabel *textLabel_ = nullptr;
    QLabel *detailTextLabel_ = nullptr;
    bool selected_ = false;
    bool pressed_ = false;
    QPoint pressedAt_;
    QTimer *holdTimer_ = nullptr;
};

} // namespace splitac::platform::ui
