// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The main window's menu bar: the keyboard's way along it steps over the spacer, and each
// command has a shortcut key that works exactly when its item does.
#include "program.h"
#include "widgets/application.h"
#include "widgets/menu_bar.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <optional>

using namespace korrivel;
using namespace korrivel::testing;

Q_DECLARE_METATYPE(korrivel::CommandState)

namespace {

// What Qt's AT-SPI bridge does with the keys while a screen reader runs: each key the window
// system delivers is held back (the reader is asked whether it wants it) and posted again as
// a copy a little later, when the reader said no.
class ScreenReaderRelay final : public QObject
{
    Q_OBJECT
public:
    ScreenReaderRelay() { qApp->installEventFilter(this); }
    ~ScreenReaderRelay() override { qApp->removeEventFilter(this); }
    // Every key held back has been posted again and delivered.
    [[nodiscard]] bool settle() const
    {
        return QTest::qWaitFor([this] { return m_outstanding == 0; }) &&
               (QCoreApplication::processEvents(), true);
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!event->spontaneous() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        auto *copy = new QKeyEvent(key->type(), key->key(), key->modifiers(), key->text());
        ++m_outstanding;
        QTimer::singleShot(20, this, [this, target = QPointer<QObject>(target), copy] {
            --m_outstanding;
            if (target)
                QCoreApplication::postEvent(target, copy);
            else
                delete copy;
        });
        return true;
    }

private:
    int m_outstanding = 0;
};

// Types key into window as the window system delivers it, to the window, where the bridge takes
// it; pressed and let go at once, as a quick finger does, before the reader has answered for
// it. Then waits until relay (if any) has posted every copy.
[[nodiscard]] bool typeInto(QWidget *window, int key, const std::optional<ScreenReaderRelay> &relay)
{
    QWindow *handle = window->windowHandle();
    QTest::keyPress(handle, Qt::Key(key), key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
    QTest::keyRelease(handle, Qt::Key(key), Qt::NoModifier);
    return !relay || relay->settle();
}

} // namespace

class MenuBarTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void menuKeysStepOverTheSpacer();
    void shortcutsRunTheirCommands_data();
    void shortcutsRunTheirCommands();
    void shortcutsShowInToolTips();
    void altOpensTheBarForTheKeys_data();
    void altOpensTheBarForTheKeys();
    void altAgainAfterACommand_data();
    void altAgainAfterACommand();
};

void MenuBarTest::menuKeysStepOverTheSpacer()
{
    Program program;
    program.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(program.form.get()));
    QMenuBar *bar = program.form->menuBar();
    bar->setActiveAction(program.command("M4"));
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction(), program.command("M3"));
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->activeAction(), program.command("M4"));
    // The spacer is still an ordinary item for the mouse.
    QVERIFY(program.command("D1")->isEnabled());
}

void MenuBarTest::shortcutsRunTheirCommands_data()
{
    QTest::addColumn<QStringList>("before"); // commands chosen first, from the menu
    QTest::addColumn<int>("key");            // pressed with Ctrl
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<CommandState>("after");

    const QStringList none;
    QTest::newRow("Ctrl+S starts the watch")
        << none << int(Qt::Key_S) << "M5" << true << CommandState::Running;
    QTest::newRow("Ctrl+S starts it after the settings")
        << QStringList{"M4"} << int(Qt::Key_S) << "M5" << true << CommandState::Running;
    QTest::newRow("Ctrl+O opens the settings")
        << none << int(Qt::Key_O) << "M4" << true << CommandState::Configuring;
    QTest::newRow("Ctrl+P pauses the watch")
        << QStringList{"M5"} << int(Qt::Key_P) << "M2" << true << CommandState::Paused;
    QTest::newRow("Ctrl+R restarts it")
        << QStringList{"M5", "M2"} << int(Qt::Key_R) << "M1" << true << CommandState::Running;
    QTest::newRow("Ctrl+Q exits") << none << int(Qt::Key_Q) << "M3" << true << CommandState::Ready;
    QTest::newRow("Ctrl+R does nothing before a pause")
        << QStringList{"M5"} << int(Qt::Key_R) << "M1" << false << CommandState::Running;
    QTest::newRow("Ctrl+P does nothing before Start")
        << none << int(Qt::Key_P) << "M2" << false << CommandState::Ready;
    QTest::newRow("Ctrl+S does nothing while watching")
        << QStringList{"M5"} << int(Qt::Key_S) << "M5" << false << CommandState::Running;
    QTest::newRow("Ctrl+S does nothing while paused")
        << QStringList{"M5", "M2"} << int(Qt::Key_S) << "M5" << false << CommandState::Paused;
    QTest::newRow("Ctrl+O does nothing a second time")
        << QStringList{"M4"} << int(Qt::Key_O) << "M4" << false << CommandState::Configuring;
    QTest::newRow("Ctrl+O does nothing once watching")
        << QStringList{"M5"} << int(Qt::Key_O) << "M4" << false << CommandState::Running;
}

void MenuBarTest::shortcutsRunTheirCommands()
{
    QFETCH(QStringList, before);
    QFETCH(int, key);
    QFETCH(QString, command);
    QFETCH(bool, runs);
    QFETCH(CommandState, after);
    Program program;
    program.form->show();
    activate(program.form.get());
    QVERIFY(QTest::qWaitForWindowActive(program.form.get()));
    for (const QString &name : std::as_const(before))
        program.choose(qPrintable(name));
    activate(program.form.get()); // the settings window may have taken the focus
    QSignalSpy chosen(program.command(qPrintable(command)), &QAction::triggered);
    QTest::keyClick(program.form.get(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(chosen.size(), runs ? 1 : 0);
    QCOMPARE(program.form->commandState(), after);
    QCOMPARE(bool(program.settingsWindow()), before.contains("M4") || (runs && command == "M4"));
}

void MenuBarTest::shortcutsShowInToolTips()
{
    Program program;
    QCOMPARE(widgets::MenuBar::toolTipFor(program.command("M5")),
             QStringLiteral("スタート  Ctrl+S"));
    QCOMPARE(widgets::MenuBar::toolTipFor(program.command("M3")), QStringLiteral("終了  Ctrl+Q"));
    QCOMPARE(program.command("M5")->text(), QStringLiteral("スタート")); // the caption as it was
    QVERIFY(widgets::MenuBar::toolTipFor(program.command("D1")).isEmpty());
}

void MenuBarTest::altOpensTheBarForTheKeys_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::addColumn<QList<int>>("keys"); // after Alt
    QTest::addColumn<QString>("command");
    QTest::addColumn<CommandState>("after");
    for (const bool reader : {false, true}) {
        const char *with = reader ? "with a screen reader" : "alone";
        QTest::addRow("Alt, Return starts the watch, %s", with)
            << reader << QList<int>{Qt::Key_Return} << "M5" << CommandState::Running;
        QTest::addRow("Alt, Space starts the watch, %s", with)
            << reader << QList<int>{Qt::Key_Space} << "M5" << CommandState::Running;
        QTest::addRow("Alt, Right to 設定, Return opens it, %s", with)
            << reader << QList<int>{Qt::Key_Right, Qt::Key_Return} << "M4"
            << CommandState::Configuring;
        QTest::addRow("Alt, Left round to 終了, Return exits, %s", with)
            << reader << QList<int>{Qt::Key_Left, Qt::Key_Return} << "M3" << CommandState::Ready;
    }
}

void MenuBarTest::altOpensTheBarForTheKeys()
{
    QFETCH(bool, screenReader);
    QFETCH(QList<int>, keys);
    QFETCH(QString, command);
    QFETCH(CommandState, after);
    Program program;
    program.form->show();
    activate(program.form.get());
    QVERIFY(QTest::qWaitForWindowActive(program.form.get()));
    std::optional<ScreenReaderRelay> relay;
    if (screenReader)
        relay.emplace();
    QSignalSpy chosen(program.command(qPrintable(command)), &QAction::triggered);
    QVERIFY(typeInto(program.form.get(), Qt::Key_Alt, relay));
    QCOMPARE(program.form->menuBar()->activeAction(), program.command("M5"));
    for (const int key : std::as_const(keys))
        QVERIFY(typeInto(program.form.get(), key, relay));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(program.form->commandState(), after);
}

void MenuBarTest::altAgainAfterACommand_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("alone") << false;
    QTest::newRow("with a screen reader, Alt typed before it answered for Return") << true;
}

void MenuBarTest::altAgainAfterACommand()
{
    QFETCH(bool, screenReader);
    Program program;
    program.form->show();
    activate(program.form.get());
    QVERIFY(QTest::qWaitForWindowActive(program.form.get()));
    std::optional<ScreenReaderRelay> relay;
    if (screenReader)
        relay.emplace();
    QVERIFY(typeInto(program.form.get(), Qt::Key_Alt, relay));
    QMenuBar *bar = program.form->menuBar();
    QCOMPARE(bar->activeAction(), program.command("M5"));
    QVERIFY(typeInto(program.form.get(), Qt::Key_Return, std::nullopt));
    QVERIFY(typeInto(program.form.get(), Qt::Key_Alt, relay));
    QCOMPARE(program.form->commandState(), CommandState::Running);
    QCOMPARE(bar->activeAction(), program.command("M2")); // the first item enabled now
    // And Alt once more leaves the bar.
    QVERIFY(typeInto(program.form.get(), Qt::Key_Alt, relay));
    QCOMPARE(bar->activeAction(), nullptr);
}

QTEST_MAIN(MenuBarTest)
#include "tst_menu_bar.moc"
