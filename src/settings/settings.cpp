// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/settings.h"

#include "platform/files.h"
#include "platform/trust.h"
#include "settings/settings_format.h"

namespace korrivel {
namespace {

QString settingsPath()
{
    return QString::fromLatin1(kSettingsFileName);
}

// Why data.txt could not be read at start-up; while set, this run never writes over it.
QString g_unreadableReason;
// Why the editor that data.txt names at start-up is not this user's choice; cleared once the
// user's own save has replaced it.
QString g_untrustedReason;
// data.txt as this run last read, wrote or was told to overwrite it.
platform::FileStamp g_known;

} // namespace

SettingsRecord Settings;

Status LoadSettings()
{
    g_unreadableReason.clear();
    g_untrustedReason.clear();
    platform::removeSaveLeftovers(settingsPath());
    g_known = platform::stampOf(settingsPath());

    // Only the stored fields: EditorCommand is ComposeEditorCommand()'s.
    StoredSettings &stored = Settings;
    stored = defaultSettings();

    const platform::FileContents contents =
        platform::readRegularFile(settingsPath(), kMaxSettingsFileBytes);
    switch (contents.outcome) {
    case platform::FileContents::Outcome::Missing:
        return Status::success();
    case platform::FileContents::Outcome::Unreadable:
        g_unreadableReason = contents.reason;
        break;
    case platform::FileContents::Outcome::Read: {
        bool complete = false;
        StoredSettings read = parseSettings(contents.bytes, &complete);
        if (contents.truncated && !complete) {
            // Taking the part that fits would save the record shortened at the next ＯＫ.
            g_unreadableReason = QStringLiteral("%1 バイトを超えていて、設定が最後まで読めません")
                                     .arg(kMaxSettingsFileBytes);
            break;
        }
        stored = read;
        if (Status trusted = platform::mayChooseProgramsToRun(settingsPath()); !trusted) {
            g_untrustedReason = trusted.reason();
            return Status::failure(
                QStringLiteral(
                    "%1。\nこの設定のエディタは起動しません。ＯＫで保存し直すと起動できます。")
                    .arg(g_untrustedReason));
        }
        return Status::success();
    }
    }
    return Status::failure(
        QStringLiteral("%1 を読み込めませんでした: %2").arg(settingsPath(), g_unreadableReason));
}

void ComposeEditorCommand()
{
    Settings.EditorCommand = Settings.Editor + Settings.Separator + Settings.CheckFile;
}

Status writeSettingsFile(const QByteArray &bytes)
{
    if (!g_unreadableReason.isEmpty())
        return Status::failure(
            QStringLiteral("%1 は起動時に読み込めなかった（%2）ため、上書きしません。"
                           "ファイルを確かめてから、プログラムを起動し直してください。")
                .arg(settingsPath(), g_unreadableReason));
    if (Status written = platform::replaceFileContents(settingsPath(), bytes); !written) {
        g_known = platform::stampOf(settingsPath()); // a failed write in place is this run's own
        return Status::failure(
            QStringLiteral("%1 を保存できませんでした: %2").arg(settingsPath(), written.reason()));
    }
    g_untrustedReason.clear(); // what data.txt holds now is the user's own
    g_known = platform::stampOf(settingsPath());
    return Status::success();
}

Status checkUnchangedSinceRead()
{
    const platform::FileStamp now = platform::stampOf(settingsPath());
    if (now == g_known)
        return Status::success();
    g_known = now; // said once: the next save writes over it
    return Status::failure(
        QStringLiteral(
            "%1 は、このプログラムが読み込んだ後で、ほかのプログラムによって変更されました。"
            "もう一度ＯＫを押すと、その変更を上書きして保存します。")
            .arg(settingsPath()));
}

QString untrustedEditorReason()
{
    return g_untrustedReason;
}

Status SaveSettings(SettingsField *failing)
{
    QByteArray bytes;
    if (Status formatted = formatSettings(Settings, &bytes, failing); !formatted)
        return formatted;
    return writeSettingsFile(bytes);
}

} // namespace korrivel
