#pragma once

#include "platform/ui/IndexPath.h"

#include <QWidget>

namespace splitac::platform::ui {

// One row of a TableView. Rows are reused by their reuse identifier; a click on the row's
// background (not on one of its buttons) selects it.
class TableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    QString reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString reuseIdentifier_;
    bool selected_ = false;
    bool pressed_ = false;
};

} // namespace splitac::platform::ui
