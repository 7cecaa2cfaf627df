// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings/settings.h"

#include "platform/file_reading.h"
#include "platform/file_saving.h"
#include "settings/settings_format.h"

namespace korrivel {
namespace {

QString settingsPath()
{
    return QString::fromLatin1(kSettingsFileName);
}

using FileState = SettingsFileState;

// What this run learnt of data.txt when it read and saved it: with Settings and MonitorState,
// a shared record of the run, kept here as only the store reads it (forgetSettingsFile()).
FileState &fileState()
{
    static FileState state;
    return state;
}

} // namespace

SettingsRecord Settings;

SettingsReading readSettings()
{
    SettingsReading reading;
    FileState &file = reading.file;
    platform::removeSaveLeftovers(settingsPath());
    file.known = platform::stampOf(settingsPath());

    StoredSettings &stored = reading.stored;
    stored = defaultSettings();

    // Read once, and judged by the walk to it and the descriptor that was read.
    const platform::SettingsFileRead read =
        platform::readSettingsFile(settingsPath(), kMaxSettingsFileBytes);
    const platform::FileContents &contents = read.contents;
    switch (contents.outcome) {
    case platform::FileContents::Outcome::Missing:
        return reading;
    case platform::FileContents::Outcome::LinkRefused:
        reading.status = Status::failure(contents.reason);
        return reading;
    case platform::FileContents::Outcome::Unreadable:
        file.unreadableReason = contents.reason;
        break;
    case platform::FileContents::Outcome::Read: {
        bool complete = false;
        StoredSettings parsed = parseSettings(contents.bytes, &complete);
        if (contents.truncated && !complete) {
            // Taking the part that fits would save the record shortened at the next ＯＫ.
            file.unreadableReason =
                QStringLiteral("%1 バイトを超えていて、設定が最後まで読めません")
                    .arg(kMaxSettingsFileBytes);
            break;
        }
        stored = parsed;
        if (read.untrusted) {
            // The reason ends with the way out that works for it: ＯＫ and はい are promised
            // only where they can lift the refusal.
            file.untrustedReason = *read.untrusted;
            reading.status = Status::failure(
                QStringLiteral("この設定のエディタは起動しません: %1。").arg(file.untrustedReason));
        }
        return reading;
    }
    }
    reading.status = Status::failure(
        QStringLiteral("%1 を読み込めませんでした: %2").arg(settingsPath(), file.unreadableReason));
    return reading;
}

SettingsReading unansweredSettings(const QString &reason)
{
    SettingsReading reading;
    reading.stored = defaultSettings();
    reading.file.unreadableReason = reason;
    reading.status = Status::failure(
        QStringLiteral("%1 を読み込めませんでした: %2").arg(settingsPath(), reason));
    return reading;
}

Status takeSettings(const SettingsReading &reading)
{
    // Only the stored fields: EditorCommand is ComposeEditorCommand()'s.
    static_cast<StoredSettings &>(Settings) = reading.stored;
    fileState() = reading.file;
    return reading.status;
}

Status LoadSettings()
{
    return takeSettings(readSettings());
}

void ComposeEditorCommand()
{
    Settings.EditorCommand = Settings.Editor + Settings.Separator + Settings.CheckFile;
}

namespace {

// Writes bytes that formatSettings() made as data.txt.
Status writeSettingsFile(const QByteArray &bytes)
{
    if (!fileState().unreadableReason.isEmpty())
        return Status::failure(
            QStringLiteral("%1 は起動時に読み込めなかった（%2）ため、上書きしません。"
                           "ファイルを確かめてから、プログラムを起動し直してください。")
                .arg(settingsPath(), fileState().unreadableReason));
    const Status written = platform::replaceFileContents(settingsPath(), bytes);
    // What the write did to data.txt, even a failed one in place, is this run's own doing.
    fileState().known = platform::stampOf(settingsPath());
    if (!written)
        return Status::failure(
            QStringLiteral("%1 を保存できませんでした: %2").arg(settingsPath(), written.reason()));
    return Status::success();
}

// Fails when data.txt was written, replaced or removed by another program since this run last
// read or wrote it (an editor, sed -i, a second instance), so that a save does not silently
// undo that change; a second call, unless it changed again, succeeds.
Status checkUnchangedSinceRead()
{
    const platform::FileStamp now = platform::stampOf(settingsPath());
    if (now == fileState().known)
        return Status::success();
    fileState().known = now; // said once: the next save writes over it
    return Status::failure(
        QStringLiteral(
            "%1 は、このプログラムが読み込んだ後で、ほかのプログラムによって変更されました。"
            "もう一度ＯＫを押すと、その変更を上書きして保存します。")
            .arg(settingsPath()));
}

} // namespace

std::optional<QString> untrustedEditorReason()
{
    if (fileState().untrustedReason.isEmpty())
        return std::nullopt;
    return fileState().untrustedReason;
}

namespace {

// Why data.txt as it now stands may not choose the editor of Settings: judged by the same walk
// and read as at start-up, it must be read, have no reason against it, be the very file this
// run last wrote or read, and hold the record in force.
std::optional<QString> reasonAgainstEditorChoice()
{
    const platform::SettingsFileRead read =
        platform::readSettingsFile(settingsPath(), kMaxSettingsFileBytes);
    // What another program did to the file since the save is undone by saving again.
    const QString saveAgain =
        QStringLiteral("設定ウィンドウのＯＫで保存し直してから、もう一度確かめて許可してください");
    switch (read.contents.outcome) {
    case platform::FileContents::Outcome::Missing:
        return QStringLiteral("%1 がありません。%2").arg(settingsPath(), saveAgain);
    case platform::FileContents::Outcome::Unreadable:
        return QStringLiteral("%1 を読み込めません: %2。%1 を確かめてください")
            .arg(settingsPath(), read.contents.reason);
    case platform::FileContents::Outcome::LinkRefused:
        return read.contents.reason;
    case platform::FileContents::Outcome::Read:
        break;
    }
    if (read.untrusted)
        return read.untrusted;
    const StoredSettings &inForce = Settings;
    if (read.contents.stamp != fileState().known || read.contents.truncated ||
        !(parseSettings(read.contents.bytes) == inForce))
        return QStringLiteral("%1 は、表示した設定を保存した後で、ほかのプログラムによって"
                              "変更されました。%2")
            .arg(settingsPath(), saveAgain);
    return std::nullopt;
}

} // namespace

bool editorChoiceMayBeAllowed()
{
    return !fileState().untrustedReason.isEmpty() && !reasonAgainstEditorChoice();
}

Status allowEditorChoice()
{
    if (fileState().untrustedReason.isEmpty())
        return Status::success();
    // The file as it stands now: a save into another user's folder, or one others may write,
    // leaves data.txt as little the user's as it was.
    if (std::optional<QString> against = reasonAgainstEditorChoice()) {
        fileState().untrustedReason = *against;
        return Status::failure(*against);
    }
    fileState().untrustedReason.clear();
    return Status::success();
}

Status SaveSettings(const StoredSettings &record, std::optional<SettingsField> *unstorable)
{
    QByteArray bytes;
    SettingsField failing{};
    if (Status formatted = formatSettings(record, &bytes, &failing); !formatted) {
        if (unstorable)
            *unstorable = failing;
        return formatted;
    }
    if (Status unchanged = checkUnchangedSinceRead(); !unchanged)
        return unchanged;
    return writeSettingsFile(bytes);
}

void forgetSettingsFile()
{
    fileState() = {};
}

} // namespace korrivel
