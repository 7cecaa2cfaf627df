// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "desktop/window_system.h"
#include "platform/background_call.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "platform/length_source.h"
#include "platform/notifier.h"
#include "settings/settings.h"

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
//
// | control | what it is         | what it shows or does                               |
// |---------|--------------------|-----------------------------------------------------|
// | M5      | command スタート   | Start: measures the base length, starts the watch   |
// | M1      | command 再スタート | Restart: the count goes on after Pause              |
// | M2      | command 中断       | Pause: stops the tick timer                         |
// | M4      | command 設定       | Settings: opens the settings window                 |
// | D1      | blank command      | a spacer before 終了; choosing it does nothing      |
// | M3      | command 終了       | Exit: ends the program at once                      |
// | Label1  | caption            | "前回チェック時間" (time of the last check)         |
// | Label6  | value              | the time of the last check, as 09:05                |
// | Label2  | caption            | "次回チェックは前回チェックから" (next check after) |
// | Label7  | value              | the interval in minutes; after ＯＫ, as typed       |
// | Label3  | caption            | "分後です。" (minutes later)                        |
// | Label4  | unit caption       | "経過時間" (time elapsed)                           |
// | Label8  | value              | the seconds counted since Start or the last check   |
// | Label5  | unit caption       | "秒" (seconds)                                      |
// | Timer1  | tick timer         | a tick a second while watching, stopped otherwise   |
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    // How data.txt is read at start-up.
    using SettingsReader = std::function<SettingsReading()>;

    // What the main window works through. main() builds the real ones; tests and tools pass
    // stand-ins. None is optional.
    struct Services
    {
        platform::Clock &clock;
        std::unique_ptr<platform::LengthSource> lengths; // measures the watched file
        std::unique_ptr<platform::Notifier> notifier;    // tells the desktop of an alert
        platform::Launcher &launcher;                    // starts the editor at 確認
        desktop::WindowSystem &windows;                  // how the alert may come up
        SettingsReader reader;                           // reads data.txt at start-up
    };

    explicit Form1(Services services);
    ~Form1() override;
    Q_DISABLE_COPY_MOVE(Form1)

    // How long start-up waits for data.txt before the window comes up without it.
    static constexpr std::chrono::milliseconds kStartReadWait{2000};

    void SetCommandState(CommandState state);
    CommandState commandState() const { return m_state; }

    void StopTicking();
    void ResumeTicking();

    // The check cycle: Start measures the base length and starts counting; each tick of Timer1
    // counts a second and, at the interval, measures the file again and raises the alert on a
    // change.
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
    Status readAtStart(); // LoadSettings(), made off the window thread
    void settingsAnsweredLate(SettingsReading reading);
    void M1_Click(); // Restart
    void M2_Click(); // Pause
    void M4_Click(); // Settings
    void M3_Click(); // Exit

    // Asks for the watched file's length; then runs with it once it is known.
    void measure(std::function<void(platform::FileLength)> then);
    void finishCheck(platform::FileLength length); // what a check tick does with the length
    // Whether length says the watch cannot measure at all; if so, the window says it.
    bool cannotMeasure(platform::FileLength length);

    platform::Clock &m_clock;
    std::unique_ptr<platform::LengthSource> m_lengths;
    std::unique_ptr<platform::Notifier> m_notifier;
    platform::Launcher &m_launcher;
    desktop::WindowSystem &m_windows;
    SettingsReader m_reader;
    std::shared_ptr<platform::BackgroundCall<SettingsReading>> m_startRead; // while unanswered
    bool m_measuring = false;
    bool m_saidCannotMeasure = false;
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
