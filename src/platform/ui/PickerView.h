#pragma once

#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace splitac::platform::ui {

class PickerView;

// Supplies the columns (components) of a PickerView and how many rows each has.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView *pickerView) = 0;
    virtual int numberOfRowsInComponent(PickerView *pickerView, int component) = 0;
};

// Names the rows of a PickerView and hears about the rows the user picks.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString titleForRow(PickerView *pickerView, int row, int component) = 0;
    // The user moved a component to another row (not called for selectRow()).
    virtual void didSelectRow(PickerView *, int /*row*/, int /*component*/) {}
};

// A wheel of titled rows per component, side by side. The selected row sits in the middle band,
// highlighted; the user picks by clicking a row, turning the mouse wheel over a component or with
// the Up/Down keys (Left/Right change the component the keys act on). The rows are asked from the
// data source and delegate when first needed and again on reloadAllComponents().
class PickerView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerView)
public:
    static constexpr int RowHeight = 32;

    explicit PickerView(QWidget *parent = nullptr);
    ~PickerView() override;

    PickerViewDataSource *dataSource() const { return dataSource_; }
    void setDataSource(PickerViewDataSource *dataSource);
    PickerViewDelegate *delegate() const { return delegate_; }
    void setDelegate(PickerViewDelegate *delegate);

    void reloadAllComponents();
    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    // -1 when the component has no rows (or does not exist).
    int selectedRowInComponent(int component) const;
    // Moves a component to a row without telling the delegate; a row out of range is ignored.
    void selectRow(int row, int component, bool animated);

    // The title shown for a row, and where the row is drawn (empty when out of range).
    QString titleForRow(int row, int component) const;
    QRect rectForRow(int row, int component) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Component {
        QStringList titles;
        int selected = -1;
    };
    void loadIfNeeded() const;
    QRect componentRect(int component) const;
    int componentAt(int x) const;
    // The row drawn at a point, -1 for none; *component gets the component there (-1 for none).
    int rowAt(const QPoint &at, int *component) const;
    // The selected rows' titles as the accessible description (what a screen reader reads out).
    void describeSelection();
    // Moves a component to a row as the user asked, telling the delegate when it changed.
    void pick(int component, int row);

    PickerViewDataSource *dataSource_ = nullptr;
    PickerViewDelegate *delegate_ = nullptr;
    // The rows as last asked; asked again after the data source or delegate changes.
    mutable QList<Component> components_;
    mutable bool loaded_ = false;
    int currentComponent_ = 0;
    int wheelDelta_ = 0; // wheel turn not yet worth a whole row (eighths of a degree)
};

} // namespace splitac::platform::ui
