#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace splitac::platform::ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

// One button of an AlertController; its handler runs after the alert has been dismissed.
class AlertAction final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(AlertAction *)>;

    static AlertAction *actionWithTitle(const QString &title, AlertActionStyle style,
                                        Handler handler = {});

    QString title() const { return title_; }
    AlertActionStyle style() const { return style_; }
    const Handler &handler() const { return handler_; }

private:
    AlertAction(const QString &title, AlertActionStyle style, Handler handler);

    QString title_;
    AlertActionStyle style_;
    Handler handler_;
};

} // namespace splitac::platform::ui
