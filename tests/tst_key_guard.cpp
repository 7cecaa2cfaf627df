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
#include <QSignalSpy>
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

// A window with a control that counts keys, a button and a button that must be held, guarded.
class Guarded
{
public:
    Guarded()
        : counter(new KeyCounter(&window)),
          confirm(new widgets::PushButton(QStringLiteral("確認"), &window)),
          dismiss(new widgets::PushButton(QStringLiteral("終了"), &window)), guard(&window)
    {
        guard.needsHold(dismiss);
        QObject::connect(confirm, &QPushButton::clicked, confirm, [this] { ++confirmed; });
        QObject::connect(dismiss, &QPushButton::clicked, dismiss, [this] { ++dismissed; });
    }

    void send(QWidget *to, QEvent::Type type, Qt::Key key, bool repeat = false) const
    {
        QKeyEvent event(type, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
        QApplication::sendEvent(to, &event);
    }
    // A key as the platform sends it, named by its scan code as well.
    void sendKey(QEvent::Type type, Qt::Key key, quint32 scanCode, bool repeat = false) const
    {
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
        QApplication::sendEvent(counter, &event);
    }
    void hold()
    {
        guard.hold([this] { return keysDown; });
    }
    void send(QEvent::Type type) { sendTo(&window, type); }
    // The platform hands the window the keyboard.
    void enter() { send(QEvent::WindowActivate); }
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
    QList<quint32> keysDown; // what the platform says is down as the window gets the keyboard
    KeyCounter *counter;
    widgets::PushButton *confirm;
    widgets::PushButton *dismiss;
    widgets::KeyGuard guard;
    int confirmed = 0;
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

namespace {

// What happens to the guarded window, in order; each key is named by its scan code.
struct Act
{
    enum Kind
    {
        Enter,          // the window gets the keyboard, with keysDown down
        Press,          // code goes down
        Repeat,         // code repeats
        Release,        // code is let go
        Leave,          // another window gets the keyboard
        LetGoElsewhere, // code is let go while another window has the keyboard
        RepeatAsPair,   // code repeats as X11 repeats it, a release and a press left unmarked
        ListedDown,     // the platform lists code as down, late, with no event for it
        Pause,          // no key for the pause in typing, if the guard waits for one
    } kind;
    quint32 code = 0;
};
constexpr quint32 kBackspace = 22; // X11 and Xwayland key codes, as on Wayland (evdev + 8)
constexpr quint32 kReturn = 36;
constexpr quint32 kAlt = 64;

} // namespace

Q_DECLARE_TYPEINFO(Act, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(QList<Act>)
Q_DECLARE_METATYPE(Act::Kind)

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
    void keysDownAtEntryHoldUntilAPauseAfterTheyAreLetGo_data();
    void keysDownAtEntryHoldUntilAPauseAfterTheyAreLetGo();
    void aPauseCountsOnlyWhileTheWindowHasTheKeyboard_data();
    void aPauseCountsOnlyWhileTheWindowHasTheKeyboard();
    void afterAPauseTheMarkedButtonTakesAHeldKey();
    void aKeyHeldOnAButtonStopsCountingWhenTheGuardHolds_data();
    void aKeyHeldOnAButtonStopsCountingWhenTheGuardHolds();
    void afterTheUserShowsTheyMeanItEveryKeyActs();

private:
    static void runActs();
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
    guarded.hold();
    QSignalSpy turnedTo(&guarded.guard, &widgets::KeyGuard::userTurnedTo);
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
    QCOMPARE(turnedTo.isEmpty(), held);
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
    guarded.hold();
    guarded.enter();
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
    guarded.hold();
    guarded.enter();
    QSignalSpy turnedTo(&guarded.guard, &widgets::KeyGuard::userTurnedTo);
    if (seenPressed)
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_B);
    guarded.elapse("keyGuardPause");
    QVERIFY(guarded.guard.liftedByPause());
    if (repeats)
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_B, /*repeat=*/true);
    guarded.send(guarded.counter, QEvent::KeyRelease, Qt::Key_B, /*repeat=*/false);
    QCOMPARE(guarded.guard.holding(), heldAgain);
    // Neither a key let go after the pause nor one repeating is the user turning to it.
    QCOMPARE(turnedTo.count(), 0);
    // A key pressed at once after: held back too while typing goes on.
    guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_Return);
    QCOMPARE(guarded.counter->presses, heldAgain ? 0 : 1);
    QCOMPARE(turnedTo.isEmpty(), heldAgain); // a key pressed after the pause is
    if (heldAgain) {
        guarded.elapse("keyGuardPause");
        guarded.send(guarded.counter, QEvent::KeyPress, Qt::Key_Return);
        QCOMPARE(guarded.counter->presses, 1);
    }
}

void KeyGuardTest::keysDownAtEntryHoldUntilAPauseAfterTheyAreLetGo_data()
{
    QTest::addColumn<QList<quint32>>("downAtEntry");
    QTest::addColumn<QList<Act>>("acts");
    QTest::addColumn<bool>("returnActs"); // whether a Return pressed at the end reaches the window
    using A = Act;
    const QList<quint32> backspace{kBackspace};
    // Backspace held to clear a line elsewhere as the alert opens, Return pressed meanwhile.
    QTest::newRow("held, Return during the hold")
        << backspace << QList<A>{{A::Enter}, {A::Press, kReturn}, {A::Release, kReturn}, {A::Pause}}
        << false;
    // Natively nothing repeats in a window that never saw the key go down: a pause goes by.
    QTest::newRow("held, a pause long into the hold")
        << backspace << QList<A>{{A::Enter}, {A::Pause}, {A::Pause}} << false;
    // Through Xwayland a Return tapped stops the held key's repeat; then it is let go.
    QTest::newRow("held, repeating, Return tapped, let go")
        << backspace
        << QList<A>{{A::Enter}, {A::Repeat, kBackspace}, {A::Press, kReturn}, {A::Release, kReturn},
                    {A::Pause}, {A::Release, kBackspace}}
        << false;
    // The same where Qt could not mark the repeats as such: the key is still down all along.
    QTest::newRow("held, repeating unmarked, Return tapped, a pause, let go")
        << backspace << QList<A>{{A::Enter},          {A::RepeatAsPair, kBackspace},
                                 {A::Press, kReturn}, {A::Release, kReturn},
                                 {A::Pause},          {A::Release, kBackspace}}
        << false;
    // Through Xwayland the keys read at the entry may not list it yet.
    QTest::newRow("held, listed late, repeating unmarked, Return tapped, a pause, let go")
        << QList<quint32>{}
        << QList<A>{{A::Enter},
                    {A::ListedDown, kBackspace},
                    {A::RepeatAsPair, kBackspace},
                    {A::Press, kReturn},
                    {A::Release, kReturn},
                    {A::Pause},
                    {A::Release, kBackspace}}
        << false;
    // Natively the compositor tells the program's keyboards of the focus one after the other,
    // and Qt may activate the window before the list of keys down reaches the guard.
    QTest::newRow("held, listed after a pause, Return during the hold")
        << QList<quint32>{}
        << QList<A>{{A::Enter},
                    {A::Pause},
                    {A::ListedDown, kBackspace},
                    {A::Press, kReturn},
                    {A::Release, kReturn}}
        << false;
    QTest::newRow("held, listed after a pause, Return during the hold, let go")
        << QList<quint32>{}
        << QList<A>{{A::Enter},
                    {A::Pause},
                    {A::ListedDown, kBackspace},
                    {A::Press, kReturn},
                    {A::Release, kReturn},
                    {A::Pause},
                    {A::Release, kBackspace}}
        << false;
    QTest::newRow("held, listed after a pause, Return during the hold, let go, a pause")
        << QList<quint32>{}
        << QList<A>{{A::Enter},
                    {A::Pause},
                    {A::ListedDown, kBackspace},
                    {A::Press, kReturn},
                    {A::Release, kReturn},
                    {A::Pause},
                    {A::Release, kBackspace},
                    {A::Pause}}
        << true;
    QTest::newRow("held, let go, a pause")
        << backspace << QList<A>{{A::Enter}, {A::Release, kBackspace}, {A::Pause}} << true;
    QTest::newRow("two held, one let go, a pause")
        << QList<quint32>{kBackspace, kAlt}
        << QList<A>{{A::Enter}, {A::Release, kBackspace}, {A::Pause}} << false;
    // Held, then let go where the window never hears of it.
    QTest::newRow("held, let go elsewhere, back, a pause")
        << backspace
        << QList<A>{{A::Enter}, {A::LetGoElsewhere, kBackspace}, {A::Enter}, {A::Pause}} << true;
    QTest::newRow("held, let go elsewhere, back")
        << backspace << QList<A>{{A::Enter}, {A::LetGoElsewhere, kBackspace}, {A::Enter}} << false;
    // Switched to with Alt+Tab after a pause had lifted the guard: Alt is still down.
    const QList<A> liftedThenLeft{{A::Enter}, {A::Pause}, {A::Leave}, {A::ListedDown, kAlt}};
    QTest::newRow("lifted by a pause, left, entered with Alt down")
        << QList<quint32>{} << (liftedThenLeft + QList<A>{{A::Enter}, {A::Release, kAlt}}) << false;
    QTest::newRow("lifted by a pause, left, entered with Alt down, let go, a pause")
        << QList<quint32>{}
        << (liftedThenLeft + QList<A>{{A::Enter}, {A::Release, kAlt}, {A::Pause}}) << true;
}

void KeyGuardTest::aPauseCountsOnlyWhileTheWindowHasTheKeyboard_data()
{
    QTest::addColumn<QList<quint32>>("downAtEntry");
    QTest::addColumn<QList<Act>>("acts");
    QTest::addColumn<bool>("returnActs");
    using A = Act;
    const QList<quint32> none;
    // Typing went to the window that had the keyboard while this one waited for it: a
    // compositor stopped at the map hands it over late, and the typing goes on into it.
    QTest::newRow("the time before it had the keyboard, then entered")
        << none << QList<A>{{A::Pause}, {A::Enter}} << false;
    QTest::newRow("entered late, typing goes on")
        << none
        << QList<A>{{A::Pause}, {A::Enter}, {A::Press, kBackspace}, {A::Release, kBackspace}}
        << false;
    QTest::newRow("entered, a pause") << none << QList<A>{{A::Enter}, {A::Pause}} << true;
    QTest::newRow("entered, left at once, the time elsewhere, back")
        << none << QList<A>{{A::Enter}, {A::Leave}, {A::Pause}, {A::Enter}} << false;
    QTest::newRow("entered, left at once, the time elsewhere, back, a pause")
        << none << QList<A>{{A::Enter}, {A::Leave}, {A::Pause}, {A::Enter}, {A::Pause}} << true;
    // Lifted, then handed the keyboard anew (a switch through the task bar, or the platform
    // taking the focus away and giving it back): only a pause heard then lifts it again.
    QTest::newRow("lifted by a pause, left, back")
        << none << QList<A>{{A::Enter}, {A::Pause}, {A::Leave}, {A::Enter}} << false;
    QTest::newRow("lifted by a pause, left, back, a pause")
        << none << QList<A>{{A::Enter}, {A::Pause}, {A::Leave}, {A::Enter}, {A::Pause}} << true;
    // A key that reaches the window shows it has the keyboard, whatever Qt has told so far:
    // it counts as the window getting the keyboard, the pause to come included.
    QTest::newRow("a key heard before the activation, a pause")
        << none << QList<A>{{A::Press, kBackspace}, {A::Release, kBackspace}, {A::Pause}} << true;
    QTest::newRow("lifted by a pause, left, back, a key heard before the activation")
        << none << QList<A>{{A::Enter}, {A::Pause}, {A::Leave}} << false;
    // What the window saw before it lost the keyboard tells nothing of what is down when it
    // gets it back: a key seen going down then may be held since, one let go then may be
    // held again.
    QTest::newRow("seen down, left, back, a pause, listed down late")
        << none << QList<A>{{A::Enter}, {A::Press, kBackspace},     {A::Leave}, {A::Enter},
                            {A::Pause}, {A::ListedDown, kBackspace}}
        << false;
    QTest::newRow("seen down, left, back, a pause, let go unseen")
        << none << QList<A>{{A::Enter}, {A::Press, kBackspace},  {A::Leave}, {A::Enter},
                            {A::Pause}, {A::Release, kBackspace}}
        << false;
    QTest::newRow("seen let go, left, back, a pause, let go unseen")
        << none << QList<A>{{A::Enter},
                            {A::Press, kBackspace},
                            {A::Release, kBackspace},
                            {A::Leave},
                            {A::Enter},
                            {A::Pause},
                            {A::Release, kBackspace}}
        << false;
}

void KeyGuardTest::keysDownAtEntryHoldUntilAPauseAfterTheyAreLetGo()
{
    runActs();
}

void KeyGuardTest::aPauseCountsOnlyWhileTheWindowHasTheKeyboard()
{
    runActs();
}

// Plays the row's acts on a guarded window that is not active as the guard begins, then
// presses Return: whether it reaches the window is the row's returnActs.
void KeyGuardTest::runActs()
{
    QFETCH(QList<quint32>, downAtEntry);
    QFETCH(QList<Act>, acts);
    QFETCH(bool, returnActs);
    Guarded guarded;
    guarded.keysDown = downAtEntry;
    guarded.hold();
    for (const Act &act : acts) {
        switch (act.kind) {
        case Act::Enter:
            guarded.enter();
            break;
        case Act::Leave:
            guarded.send(QEvent::WindowDeactivate);
            break;
        case Act::Press:
        case Act::Repeat:
            guarded.sendKey(QEvent::KeyPress, Qt::Key_unknown, act.code, act.kind == Act::Repeat);
            break;
        case Act::Release:
            guarded.keysDown.removeAll(act.code); // as the platform has it when Qt tells
            guarded.sendKey(QEvent::KeyRelease, Qt::Key_unknown, act.code);
            break;
        case Act::ListedDown:
            guarded.keysDown.append(act.code);
            break;
        case Act::RepeatAsPair:
            guarded.sendKey(QEvent::KeyRelease, Qt::Key_unknown, act.code);
            guarded.sendKey(QEvent::KeyPress, Qt::Key_unknown, act.code);
            break;
        case Act::LetGoElsewhere:
            guarded.send(QEvent::WindowDeactivate);
            guarded.keysDown.removeAll(act.code);
            break;
        case Act::Pause:
            if (guarded.timer("keyGuardPause")->isActive())
                guarded.elapse("keyGuardPause");
            break;
        }
    }
    QCOMPARE(guarded.counter->presses, 0);
    guarded.sendKey(QEvent::KeyPress, Qt::Key_Return, kReturn);
    QCOMPARE(guarded.counter->presses, returnActs ? 1 : 0);
}

void KeyGuardTest::afterAPauseTheMarkedButtonTakesAHeldKey()
{
    Guarded guarded;
    guarded.hold();
    guarded.enter();
    guarded.elapse("keyGuardPause");
    QVERIFY(guarded.guard.liftedByPause());
    widgets::PushButton *dismiss = guarded.dismiss;

    // Typed on: Space, Return, Enter, each let go at once, press nothing; nor does Space with a
    // modifier, which a button takes as Space.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        guarded.send(dismiss, QEvent::KeyPress, key);
        guarded.send(dismiss, QEvent::KeyRelease, key);
    }
    dismiss->setFocus();
    QTest::keyClick(dismiss, Qt::Key_Space, Qt::ShiftModifier);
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

    // Held on a loaded X11 display: its repeats come as a release and a press that Qt could
    // not mark as repeats. The key is still down, as the platform says: still held.
    const auto space = [dismiss](QEvent::Type type) {
        constexpr quint32 kSpace = 65;
        QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, kSpace, 0, 0, QStringLiteral(" "));
        QApplication::sendEvent(dismiss, &event);
    };
    guarded.keysDown = {65};
    space(QEvent::KeyPress);
    QTimer *held = guarded.timer("keyGuardHeldKey");
    const int heldSince = held->timerId();
    space(QEvent::KeyRelease);
    QVERIFY2(held->isActive() && held->timerId() == heldSince, "the hold began anew");
    QVERIFY(dismiss->isDown());
    space(QEvent::KeyPress);
    QCOMPARE(held->timerId(), heldSince);
    guarded.elapse("keyGuardHeldKey");
    QCOMPARE(guarded.dismissed, 2);
    guarded.keysDown.clear();
    space(QEvent::KeyRelease);
    // Let go for real, as the platform says, too soon: nothing.
    space(QEvent::KeyPress);
    space(QEvent::KeyRelease);
    QVERIFY(!guarded.timer("keyGuardHeldKey")->isActive());
    QCOMPARE(guarded.dismissed, 2);

    // A held key that loses the focus on the way presses nothing.
    guarded.send(dismiss, QEvent::KeyPress, Qt::Key_Return);
    QVERIFY(guarded.timer("keyGuardHeldKey")->isActive());
    Guarded::sendTo(dismiss, QEvent::FocusOut);
    QVERIFY(!guarded.timer("keyGuardHeldKey")->isActive());
    QVERIFY(!dismiss->isDown());
    QCOMPARE(guarded.dismissed, 2);
}

void KeyGuardTest::aKeyHeldOnAButtonStopsCountingWhenTheGuardHolds_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<Act::Kind>("meanwhile");
    // Space goes down on a button after a pause; then typing meant elsewhere shows again, or
    // the window gets the keyboard anew. Held on for a pause (no repeats), then let go.
    const struct
    {
        const char *name;
        Act::Kind kind;
    } meanwhile[] = {
        {"a key let go unseen", Act::Release},
        {"a key repeating unseen", Act::Repeat},
        {"the keyboard given again", Act::Enter},
    };
    for (const auto &m : meanwhile) {
        QTest::addRow("終了, %s", m.name) << true << m.kind;
        QTest::addRow("確認, %s", m.name) << false << m.kind;
    }
}

void KeyGuardTest::aKeyHeldOnAButtonStopsCountingWhenTheGuardHolds()
{
    QFETCH(bool, marked);
    QFETCH(Act::Kind, meanwhile);
    constexpr quint32 kB = 56;
    Guarded guarded;
    widgets::PushButton *button = marked ? guarded.dismiss : guarded.confirm;
    guarded.hold();
    guarded.enter();
    guarded.elapse("keyGuardPause");
    guarded.send(button, QEvent::KeyPress, Qt::Key_Space);
    QVERIFY(button->isDown());
    if (meanwhile == Act::Enter)
        guarded.enter();
    else
        guarded.sendKey(meanwhile == Act::Release ? QEvent::KeyRelease : QEvent::KeyPress,
                        Qt::Key_B, kB, /*repeat=*/meanwhile == Act::Repeat);
    QVERIFY(guarded.guard.holding());
    QVERIFY2(!button->isDown(), "still drawn held");
    QVERIFY2(!guarded.timer("keyGuardHeldKey")->isActive(), "the hold still counts");
    guarded.elapse("keyGuardPause");
    guarded.send(button, QEvent::KeyRelease, Qt::Key_Space);
    QCOMPARE(guarded.confirmed + guarded.dismissed, 0);
}

void KeyGuardTest::afterTheUserShowsTheyMeanItEveryKeyActs()
{
    Guarded guarded;
    guarded.hold();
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
