// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// The driver of the window tests: the program started in a fresh folder on a given data.txt,
// its main window as start-up leaves it, and what the tests ask of it.

#include "alert/form2.h"
#include "desktop/window_system.h"
#include "monitor/form1.h"
#include "settings_window/form3.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <memory>
#include <utility>

namespace korrivel::testing {

// The control of root named name; ends the test run naming it when there is none, rather
// than crashing on a null pointer with no word of which control was meant.
template <typename T> T *child(const QObject *root, const QString &name)
{
    T *found = root ? root->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no %s named %s in %s", T::staticMetaObject.className(), qPrintable(name),
               root ? qPrintable(root->objectName()) : "(no window)");
    return found;
}
template <typename T> T *child(const QObject *root, const char *name)
{
    return child<T>(root, QString::fromLatin1(name));
}

// Tells the program which of its windows has the focus, as the window system would: window,
// or none when the user works in another program. Qt 6.8 deprecates the call without a public
// way to say this; QWidget::activateWindow() only asks, and the alert's tests count the
// activations that the answer brings.
inline void setActive(QWidget *window)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}
inline void activate(QWidget *window)
{
    setActive(window);
}
inline void focusElsewhere()
{
    setActive(nullptr);
}

// Answers at once, inside the call, as a fast local disk does in effect.
class ImmediateLengths final : public platform::LengthSource
{
public:
    void measure(const QString &path, const Answer &answer) override
    {
        answer(platform::measureFile(path));
    }
};

// Holds each request until the test answers it, as a slow or hung file system would.
class HeldLengths final : public platform::LengthSource
{
public:
    void measure(const QString &path, const Answer &answer) override
    {
        asked.append(path);
        m_pending = answer;
    }
    bool outstanding() const { return bool(m_pending); }
    // Gives the outstanding request the length the file has now.
    void answerNow()
    {
        Answer answer = std::exchange(m_pending, nullptr);
        answer(platform::measureFile(asked.last()));
    }
    QStringList asked;

private:
    Answer m_pending;
};

// Keeps what the program tells the desktop, and picks the notice as the user would.
class RecordingNotifier final : public platform::Notifier
{
public:
    void show(const platform::Notice &notice, Picked picked) override
    {
        shown.append(notice);
        up = true;
        m_picked = std::move(picked);
    }
    void withdraw() override
    {
        withdrawnWhileUp += up ? 1 : 0;
        up = false;
        m_picked = nullptr;
    }
    void pick(const QByteArray &activationToken = QByteArray()) const
    {
        if (!m_picked)
            qFatal("no notice is up to pick");
        m_picked(activationToken);
    }

    QList<platform::Notice> shown;
    bool up = false;
    int withdrawnWhileUp = 0;

private:
    Picked m_picked;
};

// A window system that can do what the test says (by default, what Wayland can), says the keys
// in down are down, and counts the alert's requests for attention.
class RecordingWindowSystem final : public desktop::WindowSystem
{
public:
    explicit RecordingWindowSystem(Abilities abilities = {}) : WindowSystem(abilities) {}
    QList<quint32> keysDown() const override { return down; }
    void keepAbove(QWidget *window, bool above) override
    {
        if (above)
            keptAbove.insert(window);
        else
            keptAbove.remove(window);
        WindowSystem::keepAbove(window, above);
    }
    void askForAttention(QWidget *window) override
    {
        attentionAsked.append(window);
        WindowSystem::askForAttention(window);
    }
    QList<QWidget *> attentionAsked;
    QList<quint32> down;
    QSet<QWidget *> keptAbove;
};

// Plans each editor the alert asks for and counts those planned, answering within the call;
// starts each planned one (also within the call) unless told not to (then every planned launch
// succeeds without a process).
class RecordingLauncher final : public platform::Launcher
{
public:
    void launch(const platform::LaunchRequest &request, const Answer &answer) override
    {
        platform::LaunchPlan plan;
        Status status =
            platform::planLaunch(request.commandLine, request.editor, request.fileName, &plan);
        if (status) {
            plans.append(plan);
            if (startsProcesses)
                status = platform::launchDetached(plan);
        }
        answer(status);
    }
    QList<platform::LaunchPlan> plans;
    bool startsProcesses = true;
};

class Program
{
public:
    // A null dataTxt starts the program with no data.txt at all.
    // With lengths null, each length is measured at once, in the call.
    explicit Program(const QByteArray &dataTxt = QByteArray(),
                     std::unique_ptr<platform::LengthSource> lengths = nullptr)
    {
        resetSharedRecords();
        if (!dataTxt.isNull() && !writeBytes(QString::fromLatin1(kSettingsFileName), dataTxt))
            qFatal("cannot write data.txt");
        start(std::move(lengths));
    }
    explicit Program(const StoredSettings &record,
                     std::unique_ptr<platform::LengthSource> lengths = nullptr)
        : Program(formatted(record), std::move(lengths))
    {
    }

    // Starts the program (again) in its folder.
    void start(std::unique_ptr<platform::LengthSource> lengths = nullptr)
    {
        auto recorder = std::make_unique<RecordingNotifier>();
        notices = recorder.get();
        form = std::make_unique<Form1>(Form1::Services{
            clock, lengths ? std::move(lengths) : std::make_unique<ImmediateLengths>(),
            std::move(recorder), launches, windows, readSettings});
    }

    QString dir() const { return cwd.path(); }
    QString path(const QString &name) const { return cwd.filePath(name); }

    QAction *command(const char *name) const { return child<QAction>(form.get(), name); }
    void choose(const char *name) const { command(name)->trigger(); }
    bool enabled(const char *name) const { return command(name)->isEnabled(); }
    QString label(const char *name) const { return child<QLabel>(form.get(), name)->text(); }
    bool ticking() const { return child<QTimer>(form.get(), "Timer1")->isActive(); }
    void tick(int count) const
    {
        for (int i = 0; i < count; ++i)
            form->OnTick();
    }
    // The alert that is open, if any: a closed one may linger until its deletion.
    Form2 *alert() const
    {
        const QList<Form2 *> alerts = form->findChildren<Form2 *>();
        for (Form2 *a : alerts)
            if (!a->isHidden())
                return a;
        return nullptr;
    }
    Form3 *settingsWindow() const { return form->findChild<Form3 *>(); }

    TempCwd cwd; // first: the program starts inside it
    FakeClock clock;
    RecordingLauncher launches; // before form, which uses it
    RecordingWindowSystem windows;
    std::unique_ptr<Form1> form;
    RecordingNotifier *notices = nullptr; // owned by form

private:
    static QByteArray formatted(const StoredSettings &record)
    {
        QByteArray bytes;
        if (!formatSettings(record, &bytes))
            qFatal("test settings cannot be stored");
        return bytes;
    }
};

} // namespace korrivel::testing
