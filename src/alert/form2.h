// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "desktop/window_system.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "widgets/key_guard.h"
#include "widgets/solid_window.h"

#include <functional>

class QLabel;

namespace korrivel::widgets {
class PushButton;
}

namespace korrivel {

// What the alert uses of the world outside the program: where 確認 starts the editor, how
// the desktop hears of an alert open without the focus, and what the window system lets the
// alert do as it opens (see presentAlert()).
struct AlertServices
{
    platform::Launcher &launcher;
    platform::Notifier &notifier;
    desktop::WindowSystem &windows;
};

// The red "Caution" window that a changed length opens.
//
// | control  | what it is   | what it shows or does                                 |
// |----------|--------------|-------------------------------------------------------|
// | Label4   | row of stars | a border of 16 stars above the texts                  |
// | Label1   | framed text  | DisplayText1                                          |
// | Label2   | text         | DisplayText2                                          |
// | Label3   | framed text  | DisplayText3                                          |
// | Label5   | row of stars | the same stars below the texts                        |
// | Command1 | button 確認  | opens the watched file in the editor; the alert stays |
// | Command2 | button 終了  | resumes the watch and closes the alert                |
// | Label6   | row of stars | the same stars below the buttons                      |
class Form2 : public widgets::SolidWindow
{
    Q_OBJECT
public:
    // resumeTicking restarts the main window's tick timer (the 終了 button).
    Form2(QWidget *owner, std::function<void()> resumeTicking, const AlertServices &services);

    // Shown without the focus: keys typed meanwhile are meant for another program.
    void holdKeys(widgets::KeyGuard::KeysDown keysDown) { m_keys->hold(std::move(keysDown)); }
    const widgets::KeyGuard &keys() const { return *m_keys; }
    // The desktop notice of this alert: its caption and its texts.
    platform::Notice notice() const;
    // The user picked the alert's notice: the alert comes to the front and takes the keys;
    // activationToken is the desktop's permission for that, if it gave one.
    void comeForward(const QByteArray &activationToken);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void Load();
    void Command1_Click(); // 確認: open the watched file in the editor
    void Command2_Click(); // 終了: resume the watch and close

    std::function<void()> m_resumeTicking;
    AlertServices m_services;
    widgets::KeyGuard *m_keys = nullptr;
    int m_launching = 0; // launches asked for and not yet answered

    QLabel *Label4 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    widgets::PushButton *Command1 = nullptr;
    widgets::PushButton *Command2 = nullptr;
    QLabel *Label6 = nullptr;
};

// Creates the alert window if owner has none open, then presents it (presentAlert()). An open
// alert keeps its texts.
Form2 *ShowAlert(QWidget *owner, std::function<void()> resumeTicking,
                 const AlertServices &services);

} // namespace korrivel
