// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"
#include "platform/file_reading.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace korrivel {

// The stored fields, to say which one a refusal is about.
enum class SettingsField
{
    CheckFile,
    Editor,
    IntervalMinutes,
    DisplayText1,
    DisplayText2,
    DisplayText3,
    Separator
};

// The seven settings that data.txt stores, in the order it stores them.
struct StoredSettings
{
    QString CheckFile;
    QString Editor;
    qint16 IntervalMinutes = 0;
    QString DisplayText1;
    QString DisplayText2;
    QString DisplayText3;
    QString Separator;

    // The bytes of data.txt that code page 932 does not define, which reading turned into
    // U+FFFD, for each text that held any: what a refusal to save them names. Not a setting,
    // so no part of what is written or compared.
    QMap<SettingsField, QByteArray> undefinedBytes;

    friend bool operator==(const StoredSettings &a, const StoredSettings &b)
    {
        return a.CheckFile == b.CheckFile && a.Editor == b.Editor &&
               a.IntervalMinutes == b.IntervalMinutes && a.DisplayText1 == b.DisplayText1 &&
               a.DisplayText2 == b.DisplayText2 && a.DisplayText3 == b.DisplayText3 &&
               a.Separator == b.Separator;
    }
};

// The user's settings for the whole run: the stored fields, and EditorCommand, which is
// derived from them and is no part of what is read, written or compared.
struct SettingsRecord : StoredSettings
{
    QString EditorCommand;
};

// The one settings record of the program, shared by every window.
extern SettingsRecord Settings;

// The settings file, opened by its bare name in the current folder.
inline constexpr char kSettingsFileName[] = "data.txt";

// The longest data.txt that is read whole; a longer record is neither read nor written.
inline constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 20;

// What the store knows of data.txt from reading and saving it.
struct SettingsFileState
{
    // Why data.txt could not be read at start-up; while set, this run never writes over it.
    QString unreadableReason;
    // Why the editor that data.txt names at start-up is not this user's choice; cleared once
    // the user's own save has replaced it.
    QString untrustedReason;
    // data.txt as this run last read, wrote or was told to overwrite it.
    platform::FileStamp known;
};

// One reading of data.txt, not yet taken into the run: LoadSettings() in two steps, so that
// the reading, which waits on the file system (a slow share may not answer for a long time),
// can be made off the window thread.
struct SettingsReading
{
    Status status = Status::success();
    StoredSettings stored;
    SettingsFileState file;
};

// Reads data.txt as LoadSettings() does, and removes what killed saves left beside it, but
// touches no shared record: safe on any thread.
SettingsReading readSettings();

// The reading of a data.txt that did not answer: the defaults, a failure naming the file and
// reason, and a data.txt that this run then never overwrites.
SettingsReading unansweredSettings(const QString &reason);

// Takes reading into Settings and the store (on the window thread), and gives its status.
Status takeSettings(const SettingsReading &reading);

// Fills the stored fields of Settings from data.txt, and removes what killed saves left
// beside it. data.txt is read once, reached and judged by one walk (readSettingsFile()): one
// that others own or may change, or that lies where others may put it, is read all the same,
// but fails with the reason and what to do about it, and its editor is not started
// (untrustedEditorReason()); a symbolic link of another user's that is not followed gives the
// defaults and fails naming it. A missing file gives the defaults of parseSettings(). A data.txt
// that exists but cannot be read (no permission, not a regular file, too long) also gives the
// defaults, fails with the reason, and is then never overwritten by this run.
Status LoadSettings();

// Why the editor of Settings must not be started, if it must not: data.txt at start-up was not
// the user's own (another user's file, or one others may write or swap). LoadSettings() fails
// with this reason too. A save does not lift it: only allowEditorChoice() does.
std::optional<QString> untrustedEditorReason();

// Whether allowEditorChoice() would now lift untrustedEditorReason(): data.txt as it stands
// (after the user's own save) is read, has no reason against it, and holds the record in force.
// The question that leads to allowEditorChoice() is asked only then.
bool editorChoiceMayBeAllowed();

// Lifts untrustedEditorReason(), once the user has seen the program and its arguments and
// agreed, and only when data.txt as it now stands may choose programs: read by the same walk
// as at start-up, with no reason against it, and unchanged since this run last wrote it. A
// missing, unreadable or changed data.txt keeps the refusal; untrustedEditorReason() says why.
Status allowEditorChoice();

// EditorCommand = Editor + Separator + CheckFile, nothing added.
void ComposeEditorCommand();

// Saves the stored fields of record as data.txt; what ＯＫ in the settings window does before it
// takes the record. Refuses, writing nothing:
// - a text that cannot be stored (formatSettings()), naming the field in *unstorable;
// - once, when data.txt was written, replaced or removed by another program since this run last
//   read or wrote it (an editor, sed -i, a second instance), so that the save does not silently
//   undo that change; the next call writes over it unless it changed again;
// - a data.txt that could not be read at start-up, or that cannot be replaced.
Status SaveSettings(const StoredSettings &record,
                    std::optional<SettingsField> *unstorable = nullptr);

// Forgets what this run learnt of data.txt (its stamp when last read or written, why it may not
// be overwritten, why its editor is not trusted), as a new run starts. That knowledge is a shared
// record of the run like Settings, kept inside the store; tests reset it with the other two.
void forgetSettingsFile();

} // namespace korrivel
