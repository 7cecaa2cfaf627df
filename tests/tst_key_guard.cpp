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
using Arming = widgets::KeyGuard::Arming;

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
    Paint,    // the window is drawn for the first time
    Settle,   // the window has stayed as it is since it was drawn
    Activate, // the window gets the focus
    Deactivate,
};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class KeyGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void activationCountsOnlyAfterTheWindowWasLeftInactive_data();
    void activationCountsOnlyAfterTheWindowWasLeftInactive();
    void heldKeysReachNothingAndEveryKeyRestartsThePause_data();
    void heldKeysReachNothingAndEveryKeyRestartsThePause();
    void aKeyLetGoThatWasNeverSeenPressedHoldsAgain_data();
    void aKeyLetGoThatWasNeverSeenPressedHoldsAgain();
    void afterAPauseTheMarkedButtonTakesAHeldKey();
    void afterTheUserShowsTheyMeanItEveryKeyActs();
};

void KeyGuardTest::activationCountsOnlyAfterTheWindowWasLeftInactive_data()
{
    QTest::addColumn<Arming>("arming");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<bool>("held");
    using S = Step;
    // Wayland gives every new window the focus: its activation tells nothing of the user.
    QTest::newRow("Wayland, activated later")
        << Arming::PointerOrPause << QList<S>{S::Paint, S::Settle, S::Activate} << true;
    // X11: a window manager that focuses the window as it maps it (sway through Xwayland).
    QTest::newRow("X11, activated as it maps")
        << Arming::AlsoByActivation << QList<S>{S::Paint, S::Activate} << true;
    QTest::newRow("X11, activated before it is drawn")
        << Arming::AlsoByActivation << QList<S>{S::Activate, S::Paint, S::Settle, S::Activate}
        << true;
    QTest::newRow("X11, activated as it maps, then switched away and back")
        << Arming::AlsoByActivation
        << QList<S>{S::Paint, S::Activate, S::Settle, S::Deactivate, S::Activate} << true;
    // X11: the window manager left it without the focus; only the user gives it.
    QTest::newRow("X11, left inactive, then activated")
        << Arming::AlsoByActivation << QList<S>{S::Paint, S::Settle, S::Activate} << false;
    QTest::newRow("X11, left inactive, not activated")
        << Arming::AlsoByActivation << QList<S>{S::Paint, S::Settle} << true;
}

void KeyGuardTest::activationCountsOnlyAfterTheWindowWasLeftInactive()
{
    QFETCH(Arming, arming);
    QFETCH(QList<Step>, steps);
    QFETCH(bool, held);
    Guarded guarded;
    guarded.guard.hold(arming);
    for (Step step : steps) {
        switch (step) {
        case Step::Paint:
            guarded.paint();
            break;
        case Step::Settle:
            if (guarded.timer("keyGuardSettle")->isActive())
                guarded.elapse("keyGuardSettle");
            break;
        case Step::Activate:
            guarded.send(QEvent::WindowActivate);
            break;
        case Step::Deactivate:
            guarded.send(QEvent::WindowDeactivate);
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
    guarded.guard.hold(Arming::PointerOrPause);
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
    guarded.guard.hold(Arming::PointerOrPause);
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
    guarded.guard.hold(Arming::PointerOrPause);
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
    guarded.guard.hold(Arming::PointerOrPause);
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
