// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The key guard on a window of its own: which events lift it, which keep it, and what a key
// does once a pause has let keys through.
#include "widgets/key_guard.h"
#include "widgets/push_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

using namespace korrivel;

namespace {

// A control that counts every key that reaches it.
class KeyCounter final : public QWidget
{
    Q_OBJECT
public:
    explicit KeyCounter(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++presses;
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        ++releases;
        event->accept();
    }
};

// A window with a control that counts keys and a button that must be held, guarded.
class Guarded
{
public:
    Guarded()
        : counter(new KeyCounter(&window)),
          dismiss(new widgets::PushButton(QStringLiteral("終了"), &window)), guard(&window)
    {
        guard.needsHold(dismiss);
        QObject::connect(dismiss, &QPushButton::clicked, dismiss, [this] { ++dismissed; });
    }

    void send(QWidget *to, QEvent::Type type, Qt::Key key, bool repeat = false) const
    {
        QKeyEvent event(type, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
        QApplication::sendEvent(to, &event);
    }
    void send(QEvent::Type type) { sendTo(&window, type); }
    static void sendTo(QWidget *to, QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(to, &event);
    }
    // The window is drawn for the first time.
    void paint()
    {
        QPaintEvent event(QRect(0, 0, 1, 1));
        QApplication::sendEvent(&window, &event);
    }
    // Lets the guard's timer named name go off now: the time it waits for has passed.
    void elapse(const char *name)
    {
        auto *timer = guard.findChild<QTimer *>(name);
        if (!timer || !timer->isActive())
            qFatal("the key guard is not waiting on %s", name);
        QTimerEvent due(timer->timerId());
        QCoreApplication::sendEvent(timer, &due);
    }
    QTimer *timer(const char *name) const { return guard.findChild<QTimer *>(name); }

    QWidget window;
    KeyCounter *counter;
    widgets::PushButton *dismiss;
    widgets::KeyGuard guard;
    int dismissed = 0;
};

enum class Step
{
    Paint,    // the window is drawn
    Activate, // the window gets the focus
    Deactivate,
    Click,  // a pointer press inside it
    Notice, // the user picked its notice
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class KeyGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void onlyEvidenceOfTheUserLiftsTheGuard_data();
    void onlyEvidenceOfTheUserLiftsTheGuard();
    void heldKeysReachNothingAndEveryKeyRestartsThePause_data();
    void heldKeysReachNothingAndEveryKeyRestartsThePause();
    void aKeyLetGoThatWasNeverSeenPressedHoldsAgain_data();
    void aKeyLetGoThatWasNeverSeenPressedHoldsAgain();
    void afterAPauseTheMarkedButtonTakesAHeldKey();
    void afterTheUserShowsTheyMeanItEveryKeyActs();
};

void KeyGuardTest::onlyEvidenceOfTheUserLiftsTheGuard_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("held");
    using S = Step;
    // Activations tell nothing, however they come: as the window maps (Wayland, sway and
    // weston through Xwayland), late after it was drawn (a compositor stopped at the map), or
    // after the window sat inactive (as a switch through the task bar gives it).
    QTest::newRow("activated as it maps") << QList<S>{S::Activate, S::Paint} << true;
    QTest::newRow("activated after it was drawn") << QList<S>{S::Paint, S::Activate} << true;
    QTest::newRow("left inactive, then activated")
        << QList<S>{S::Paint, S::Deactivate, S::Paint, S::Activate} << true;
    QTest::newRow("activated, switched away and back")
        << QList<S>{S::Paint, S::Activate, S::Deactivate, S::Activate} << true;
    // Evidence: the pointer, or the notice.
    QTest::newRow("activated, then clicked") << QList<S>{S::Paint, S::Activate, S::Click} << false;
    QTest::newRow("clicked while inactive") << QList<S>{S::Paint, S::Click} << false;
    QTest::newRow("its notice picked") << QList<S>{S::Paint, S::Notice, S::Activate} << false;
}

void KeyGuardTest::onlyEvidenceOfTheUserLiftsTheGuard()
{
    QFETCH(QList<Step>, steps);
    QFETCH(bool, held);
    Guarded guarded;
    guarded.guard.hold();
    for (Step step : steps) {
        switch (step) {
        case Step::Paint:
            guarded.paint();
            break;
        case Step::Activate:
            guarded.send(QEvent::WindowActivate);
            break;
        case Step::Deactivate:
            guarded.send(QEvent::WindowDeactivate);
            break;
        case Step::Click:
            QTest::mousePress(&guarded.window, Qt::LeftButton);
            break;
        case Step::Notice:
            guarded.guard.release();
            break;
        }
    }
    QCOMPARE(guarded.guard.holding(), held);
    guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_A);
    QCOMPARE(guarded.counter->presses, held ? 0 : 1);
}

void KeyGuardTest::heldKeysReachNothingAndEveryKeyRestartsThePause_data()
{
    QTest::addColumn<QEvent::Type>("type");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("a key pressed") << QEvent::KeyPress << false;
    QTest::newRow("a key repeating") << QEvent::KeyPress << true;
    // Wayland tells a new window nothing of a key pressed before it had the keyboard, until
    // that key is let go.
    QTest::newRow("a key let go") << QEvent::KeyRelease << false;
}

void KeyGuardTest::heldKeysReachNothingAndEveryKeyRestartsThePause()
{
    QFETCH(QEvent::Type, type);
    QFETCH(bool, repeat);
    Guarded guarded;
    guarded.guard.hold();
    QTimer *pause = guarded.timer("keyGuardPause");
    QVERIFY(pause->isActive());
    pause->stop(); // as if the pause were about to run out
    guarded.send(guarded.counter, type, Qt::Key_A, repeat);
    QVERIFY2(pause->isActive(), "the pause did not begin anew");
    QVERIFY(guarded.guard.holding());
    QCOMPARE(guarded.counter->presses + guarded.counter->releases, 0);
}

void KeyGuardTest::aKeyLetGoThatWasNeverSeenPressedHoldsAgain_data()
{
    QTest::addColumn<bool>("repeats");
    QTest::addColumn<bool>("seenPressed");
    QTest::addColumn<bool>("heldAgain");
    // Held from before the window had the keyboard: Wayland sends only its release...
    QTest::newRow("held from before, let go") << false << false << true;
    // ... X11 its repeats, then its release.
    QTest::newRow("held from before, repeating") << true << false << true;
    // Pressed while the guard held and let go after the pause: the user's own key.
    QTest::newRow("pressed here, let go") << false << true << false;
}

void KeyGuardTest::aKeyLetGoThatWasNeverSeenPressedHoldsAgain()
{
    QFETCH(bool, repeats);
    QFETCH(bool, seenPressed);
    QFETCH(bool, heldAgain);
    Guarded guarded;
    guarded.guard.hold();
    if (seenPressed)
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_B);
    guarded.elapse("keyGuardPause");
    QVERIFY(guarded.guard.liftedByPause());
    if (repeats)
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_B, /*repeat=*/true);
    guarded.send(guarded.counter, QEvent::KeyRelease, Qt::Key_B, /*repeat=*/false);
    QCOMPARE(guarded.guard.holding(), heldAgain);
    // A key pressed at once after: held back too while typing goes on.
    guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_Return);
    QCOMPARE(guarded.counter->presses, heldAgain ? 0 : 1);
    if (heldAgain) {
        guarded.elapse("keyGuardPause");
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_Return);
        QCOMPARE(guarded.counter->presses, 1);
    }
}

void KeyGuardTest::afterAPauseTheMarkedButtonTakesAHeldKey()
{
    Guarded guarded;
    guarded.guard.hold();
    guarded.elapse("keyGuardPause");
    QVERIFY(guarded.guard.liftedByPause());
    widgets::PushButton *dismiss = guarded.dismiss;

    // Typed on: Space, Return, Enter, each let go at once, press nothing.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        guarded.send(dismiss, QEvent::KeyPress, key);
        guarded.send(dismiss, QEvent::KeyRelease, key);
    }
    QCOMPARE(guarded.dismissed, 0);
    QVERIFY(!dismiss->isDown());

    // Held: drawn down meanwhile, pressed once held for the pause, whatever repeats.
    guarded.send(dismiss, QEvent::KeyPress, Qt::Key_Space);
    QVERIFY(dismiss->isDown());
    guarded.send(dismiss, QEvent::KeyPress, Qt::Key_Space, /*repeat=*/true);
    guarded.elapse("keyGuardHeldKey");
    QCOMPARE(guarded.dismissed, 1);
    QVERIFY(!dismiss->isDown());
    guarded.send(dismiss, QEvent::KeyRelease, Qt::Key_Space);
    QCOMPARE(guarded.dismissed, 1);

    // A held key that loses the focus on the way presses nothing.
    guarded.send(dismiss, QEvent::KeyPress, Qt::Key_Return);
    QVERIFY(guarded.timer("keyGuardHeldKey")->isActive());
    Guarded::sendTo(dismiss, QEvent::FocusOut);
    QVERIFY(!guarded.timer("keyGuardHeldKey")->isActive());
    QVERIFY(!dismiss->isDown());
    QCOMPARE(guarded.dismissed, 1);
}

void KeyGuardTest::afterTheUserShowsTheyMeanItEveryKeyActs()
{
    Guarded guarded;
    guarded.guard.hold();
    guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_C); // held down before the click
    QTest::mousePress(&guarded.window, Qt::LeftButton);
    QVERIFY(!guarded.guard.holding() && !guarded.guard.liftedByPause());
    // A key let go that went down before: no longer a sign of typing elsewhere.
    guarded.send(guarded.counter, QEvent::KeyRelease, Qt::Key_D);
    QVERIFY(!guarded.guard.holding());
    guarded.send(guarded.dismiss, QEvent::KeyPress, Qt::Key_Space);
    guarded.send(guarded.dismiss, QEvent::KeyRelease, Qt::Key_Space);
    QCOMPARE(guarded.dismissed, 1);
}

QTEST_MAIN(KeyGuardTest)
#include "tst_key_guard.moc"
