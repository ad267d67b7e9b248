/*
 * Drives a presented AlertController with real key presses in an active Window and checks which
 * action answers, where the keyboard focus goes, and that no key reaches the widgets underneath.
 * Screen builds a window with a text field and a button under the alert. It presents alerts whose
 * action handlers append their own titles to a shared answered list, which each test then reads.
 * The data-driven test covers Esc, Return and Enter on sheets and plain alerts. The other two
 * check that Tab stays inside the alert, and that after a second stacked alert answers, the
 * keyboard goes back to the first.
 */
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace splitac::platform::ui;

namespace {

// A screen with a text field under the alert, in a shown and active window.
class Screen {
public:
    // The constructor waits until the window is active before giving the field the focus, so an
    // alert presented afterwards has a real focus to take away; the final check on the field's
    // text relies on it.
    Screen() {
        root = new ViewController;
        field = new QLineEdit(root);
        auto *layout = new QVBoxLayout(root);
        layout->addWidget(field);
        layout->addWidget(new QPushButton(QStringLiteral("under"), root));
        window.setRootViewController(root);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // Presents an alert whose actions record which one answered.
    AlertController *present(AlertControllerStyle style,
                             const QList<QPair<QString, AlertActionStyle>> &actions) {
        // Each handler captures this, so the Screen must outlive the alert's actions; answered
        // then lists the titles of the actions that fired, in firing order.
        auto *alert = AlertController::alertControllerWithTitle(QStringLiteral("标题"),
                                                                QStringLiteral("内容"), style);
        for (const auto &[title, actionStyle] : actions)
            alert->addAction(AlertAction::actionWithTitle(
                title, actionStyle, [this](AlertAction *a) { answered << a->title(); }));
        // The alert is presented with true, and the tests wait with QTRY_VERIFY for the focus to
        // arrive rather than checking it at once.
        root->presentViewController(alert, true);
        return alert;
    }

    // The window is declared first, so it exists before root is created in the constructor and
    // handed to it.
    Window window;
    ViewController *root = nullptr;
    QLineEdit *field = nullptr;
    // An empty list means no action answered.
    QStringList answered;
};

} // namespace

class TestAlertController : public QObject {
    Q_OBJECT
private slots:
    // Enum values are stored as int in the table and cast back in the test; titles and styles are
    // parallel lists and must have the same length.
    void keysAnswerAsInADialog_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("styles");
        QTest::addColumn<int>("preferred"); // index into titles, or -1
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer"); // empty: the alert stays up
        const int sheet = int(AlertControllerStyle::ActionSheet);
        const int box = int(AlertControllerStyle::Alert);
        const int cancel = int(AlertActionStyle::Cancel);
        const int destructive = int(AlertActionStyle::Destructive);
        const int plain = int(AlertActionStyle::Default);
        const QStringList deleteSheet = {QStringLiteral("删除"), QStringLiteral("取消")};
        // Esc picks the Cancel-style action even though it is listed second, after the destructive
        // one.
        QTest::newRow("Esc on a sheet cancels")
            << sheet << deleteSheet << QList<int>{destructive, cancel} << -1 << int(Qt::Key_Escape)
            << QStringLiteral("取消");
        // With no preferred action set, Return answers nothing on a two-action sheet, so the
        // expected answer is empty.
        QTest::newRow("Return on a sheet without a preferred action waits")
            << sheet << deleteSheet << QList<int>{destructive, cancel} << -1 << int(Qt::Key_Return)
            << QString();
        QTest::newRow("Return takes the preferred action")
            << sheet << deleteSheet << QList<int>{destructive, cancel} << 0 << int(Qt::Key_Return)
            << QStringLiteral("删除");
        // A single action answers Esc even though its style is Default rather than Cancel.
        QTest::newRow("Esc closes a one-button alert")
            << box << QStringList{QStringLiteral("我知道了")} << QList<int>{plain} << -1
            << int(Qt::Key_Escape) << QStringLiteral("我知道了");
        // This row presses Key_Enter while the others press Key_Return, so both keys are covered.
        QTest::newRow("Return answers a one-button alert")
            << box << QStringList{QStringLiteral("好的,我知道了")} << QList<int>{plain} << -1
            << int(Qt::Key_Enter) << QStringLiteral("好的,我知道了");
        // With two Default actions and no Cancel action, Esc has nothing to choose.
        QTest::newRow("Esc without a cancel action waits")
            << box << QStringList{QStringLiteral("甲"), QStringLiteral("乙")}
            << QList<int>{plain, plain} << -1 << int(Qt::Key_Escape) << QString();
    }
    // Builds the action list by pairing each title with the style at the same index.
    void keysAnswerAsInADialog() {
        QFETCH(int, style);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, styles);
        QFETCH(int, preferred);
        QFETCH(int, key);
        QFETCH(QString, answer);
        Screen screen;
        QList<QPair<QString, AlertActionStyle>> actions;
        for (int i = 0; i < titles.size(); ++i)
            actions.append({titles[i], AlertActionStyle(styles[i])});
        AlertController *alert = screen.present(AlertControllerStyle(style), actions);
        if (preferred >= 0)
            alert->setPreferredAction(alert->actions().at(preferred));
        // The QPointer turns null once the alert is deleted, which is how the test sees the alert
        // go away after answering.
        QPointer<AlertController> alive = alert;
        // The key is sent to whatever widget holds the focus, as a real key press would be, so the
        // focus must first have moved into the alert.
        QTRY_VERIFY(alert->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // An empty answer means the alert must still be shown and no handler has run.
        if (answer.isEmpty()) {
            QVERIFY(alive && alive->isVisible());
            QVERIFY(screen.answered.isEmpty());
        } else {
            QCOMPARE(screen.answered, QStringList{answer});
            // The alert may be deleted later than its handler runs, so its deletion is polled.
            QTRY_VERIFY(!alive);
        }
        QVERIFY(screen.field->text().isEmpty()); // no key went to the field under the alert
    }

    void tabKeepsToTheAlertsButtonsAndReturnAnswersTheFocusedOne() {
        Screen screen;
        AlertController *alert =
            screen.present(AlertControllerStyle::ActionSheet,
                           {{QStringLiteral("删除"), AlertActionStyle::Destructive},
                            {QStringLiteral("取消"), AlertActionStyle::Cancel}});
        QTRY_VERIFY(alert->isAncestorOf(QApplication::focusWidget()));
        QSet<QWidget *> visited;
        // Six presses across two buttons wrap around at least twice, so a Tab that escaped to the
        // field or the button under the alert would be caught.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY2(alert->isAncestorOf(focused), "Tab left the alert");
            visited.insert(focused);
        }
        QCOMPARE(visited.size(), 2); // both buttons, nothing else

        // Something under the alert asking for the focus does not get the keyboard.
        screen.field->setFocus();
        // The check is polled, since the focus may come back to the alert only after events are
        // processed.
        QTRY_VERIFY(alert->isAncestorOf(QApplication::focusWidget()));

        // Tabs until the destructive action's button holds the focus. Return then answers that
        // focused button; no preferred action is set here.
        QPushButton *remove = alert->buttonForAction(alert->actions().at(0));
        while (QApplication::focusWidget() != remove)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(remove, Qt::Key_Return);
        QCOMPARE(screen.answered, QStringList{QStringLiteral("删除")});
    }

    // The second alert is presented while the first is still up, both from the same root.
    void twoAlertsOneAfterTheOther() {
        Screen screen;
        AlertController *first = screen.present(
            AlertControllerStyle::Alert, {{QStringLiteral("第一"), AlertActionStyle::Cancel}});
        AlertController *second = screen.present(
            AlertControllerStyle::Alert, {{QStringLiteral("第二"), AlertActionStyle::Cancel}});
        QTRY_VERIFY(second->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(screen.answered, QStringList{QStringLiteral("第二")});
        // The first one takes the keyboard back and answers the next Esc.
        QTRY_VERIFY(first->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The extra parentheses keep the comma inside the list from splitting the macro's
        // arguments.
        QCOMPARE(screen.answered, (QStringList{QStringLiteral("第二"), QStringLiteral("第一")}));
    }
};

QTEST_MAIN(TestAlertController)
#include "tst_AlertController.moc"
