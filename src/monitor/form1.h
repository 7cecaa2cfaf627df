// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/length_source.h"
#include "platform/notifier.h"
#include "widgets/window_system.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTimer;

namespace korrivel {

// Which menu commands are enabled.
enum class CommandState
{
    Ready,
    Configuring,
    Running,
    Paused
};

// The main window: the state of the watch, the menu bar of commands and the tick timer. A
// window of its own, never a child. clazy:excludeall=ctor-missing-parent-argument
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    // lengths measures the watched file, by default on a thread of its own; notifier tells the
    // desktop of an alert, by default through its notifications; the alert's 確認 starts the
    // editor through launcher; windows says how the alert may come up.
    explicit Form1(platform::Clock &clock = platform::systemClock(),
                   std::unique_ptr<platform::LengthSource> lengths = nullptr,
                   std::unique_ptr<platform::Notifier> notifier = nullptr,
                   platform::Launcher &launcher = platform::processLauncher(),
                   widgets::WindowSystem &windows = widgets::desktopWindowSystem());

    void SetCommandState(CommandState state);
    CommandState commandState() const { return m_state; }

    void StopTicking();
    void ResumeTicking();

    // Start (the Click of M5) and the Timer event of Timer1: the check cycle.
    void StartMonitoring();
    void OnTick();

    // A length asked for and not yet answered: the count waits at the check tick meanwhile.
    bool measuring() const { return m_measuring; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenu();
    void createLabels();
    void createTimer();
    void Load();
    void M1_Click(); // Restart
    void M2_Click(); // Pause
    void M4_Click(); // Settings
    void M3_Click(); // Exit

    // Asks for the watched file's length; then runs with it once it is known.
    void measure(std::function<void(platform::FileLength)> then);
    void finishCheck(platform::FileLength length); // what a check tick does with the length

    platform::Clock &m_clock;
    std::unique_ptr<platform::LengthSource> m_lengths;
    std::unique_ptr<platform::Notifier> m_notifier;
    platform::Launcher &m_launcher;
    widgets::WindowSystem &m_windows;
    bool m_measuring = false;
    CommandState m_state = CommandState::Ready;

    QAction *M5 = nullptr;
    QAction *M1 = nullptr;
    QAction *M2 = nullptr;
    QAction *M4 = nullptr;
    QAction *D1 = nullptr;
    QAction *M3 = nullptr;

    QLabel *Label1 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label5 = nullptr;

    QTimer *Timer1 = nullptr;
};

} // namespace korrivel
