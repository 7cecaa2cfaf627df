// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

// The alert's tests' driver: the program ready to raise the alert, and a fake editor that
// records how it was started.

#include "program.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace korrivel::testing {

// Records each call's arguments, one per line in brackets, to calls.txt beside itself.
inline constexpr char kFakeEditor[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/calls.txt\"\n"
    "{ echo call; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> \"$out\"\n";

inline bool installScript(const QString &path, const QByteArray &body, bool executable = true)
{
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return QDir().mkpath(QFileInfo(path).path()) && writeBytes(path, body) &&
           QFile::setPermissions(path, permissions);
}

// The program started on a watched file, ready to raise the alert.
class AlertFixture : public Program
{
public:
    explicit AlertFixture(const QString &editor = QString(), const QString &separator = " ",
                          const QString &checkFile = QStringLiteral("watched.log"))
        : Program(settings(editor, separator, checkFile))
    {
    }

    enum class Focus
    {
        Elsewhere, // another program holds the focus
        Ours,      // the main window is active
    };

    // Gives the focus to window, as the desktop would; with none, another program has it.
    static bool focusOn(QWidget *window)
    {
        setActive(window);
        return !window || QTest::qWaitForWindowActive(window);
    }
    // The focus to this program's main window or to another program.
    bool takeFocus(Focus focus) const
    {
        if (focus == Focus::Ours)
            form->show();
        return focusOn(focus == Focus::Ours ? form.get() : nullptr);
    }

    // Starts the watch and changes the file so that the 60th tick raises the alert.
    Form2 *raise(Focus focus = Focus::Elsewhere)
    {
        if (!takeFocus(focus))
            return nullptr;
        if (!writeBytes(Settings.CheckFile, "a"))
            return nullptr;
        choose("M5");
        if (!writeBytes(Settings.CheckFile, "amore"))
            return nullptr;
        tick(60);
        return alert();
    }

private:
    static StoredSettings settings(const QString &editor, const QString &separator,
                                   const QString &checkFile)
    {
        StoredSettings record = defaultSettings();
        record.CheckFile = checkFile;
        record.Editor = editor;
        record.Separator = separator;
        record.IntervalMinutes = 1;
        record.DisplayText1 = QStringLiteral("ログが更新されました");
        record.DisplayText3 = QStringLiteral("確認してください");
        return record;
    }
};

// What the fake editor in dir recorded: "call" for each start, then its arguments.
inline QStringList calls(const QString &dir)
{
    const std::optional<QByteArray> bytes = readBytes(dir + "/calls.txt");
    if (!bytes)
        return {};
    return QString::fromUtf8(*bytes).split('\n', Qt::SkipEmptyParts);
}

} // namespace korrivel::testing
