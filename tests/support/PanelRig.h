#pragma once

// The app as main() starts it, with one unit in its list behind the in-process gateway and the
// checksum service behind its front (UnitRig), and every message overlay the window shows
// recorded as "title/details" in the order shown. Panels poll every 300 ms and count a reply
// missing after 1 s unless told otherwise.

#include "platform/ui/AlertController.h"
#include "support/AppUnderTest.h"
#include "support/UnitRig.h"
#include "ui/overlay/LumoProgressHUD.h"

#include <QChildEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace splitac::testing {

struct PanelRigOptions {
    tools::gateway::UnitRegisters registers;
    bool gatewayUp = true;
    // Shapes the stored record before launch (state, mode, a port out of range...).
    std::function<void(registry::Device &)> record;
    std::chrono::milliseconds pollInterval{300};
    std::chrono::milliseconds replyTimeout{1000};
    std::chrono::milliseconds commandLifetime = control::ControlSession::CommandLifetime;
    // Gets the config folder before the app starts (to prepare what it finds).
    std::function<void(const QString &folder)> beforeLaunch;
};

// Records the message overlays and alerts put on a window, with their texts ("title/details";
// an alert as "alert:title/message").
class MessageLog : public QObject {
public:
    explicit MessageLog(QWidget *window) { window->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded) {
            // Not whole yet when added: its text is read once the call that made it is done.
            QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                if (auto *hud = qobject_cast<overlay::LumoProgressHUD *>(child.data()))
                    texts << hud->label()->text() + u'/' + hud->detailsLabelText();
                else if (auto *alert = qobject_cast<platform::ui::AlertController *>(child.data()))
                    texts << QStringLiteral("alert:") + alert->title() + u'/' + alert->message();
            });
        }
        return false;
    }
};

class PanelRig : public UnitRig, public AppUnderTest {
public:
    // Call startApp() next.
    PanelRig() = default;

    void startApp(const PanelRigOptions &options = {}) {
        startUnit(options.registers, options.gatewayUp);
        auto device = unitRecord();
        if (options.record)
            options.record(*device);
        start({device}, endpoint(), [this, options](app::AppDelegate &delegate) {
            if (options.beforeLaunch)
                options.beforeLaunch(QFileInfo(path()).absolutePath());
            delegate.setPanelTimingForTesting(options.pollInterval, options.replyTimeout,
                                              options.commandLifetime);
        });
        messages_ = std::make_unique<MessageLog>(window());
    }

    // Every message shown since the app started, as "title/details".
    const QStringList &messages() const { return messages_->texts; }
    // Those with this title.
    QStringList messagesTitled(const QString &title) const {
        QStringList found;
        for (const QString &text : messages_->texts) {
            if (text.startsWith(title + u'/'))
                found << text;
        }
        return found;
    }

    // Saves a picture (as shot()) once the message with this title is fully faded in.
    void shotOfMessage(const QString &title, const QString &name) {
        const auto shown = [this, &title] {
            for (auto *hud : overlay::LumoProgressHUD::allHUDsForView(window())) {
                if (hud->label()->text() == title && hud->bezelAlpha() >= 1.0)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(shown());
        QVERIFY(shot(name));
    }

private:
    std::unique_ptr<MessageLog> messages_;
};

} // namespace splitac::testing
