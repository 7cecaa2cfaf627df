// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "base/status.h"

#include <QByteArray>
#include <QString>

namespace korrivel {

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

    friend bool operator==(const StoredSettings &, const StoredSettings &) = default;
};

// The user's settings for the whole run: the stored fields, and EditorCommand, which is
// derived from them and is no part of what is read, written or compared.
struct SettingsRecord : StoredSettings
{
    QString EditorCommand;
};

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

// The one settings record of the program, shared by every window.
extern SettingsRecord Settings;

// The settings file, opened by its bare name in the current folder.
inline constexpr char kSettingsFileName[] = "data.txt";

// The longest data.txt that is read whole; a longer record is neither read nor written.
inline constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 20;

// Fills the stored fields of Settings from data.txt, and removes what killed saves left
// beside it. data.txt is read once and judged by the descriptor read (readSettingsFile()):
// one that others own or may change is read all the same, but fails with the reason, and its
// editor is not started (untrustedEditorReason()); a symbolic link of another user's that is
// not followed gives the defaults and fails naming it. A missing file gives the
// defaults of parseSettings(). A data.txt that exists but cannot be read (no permission, not a
// regular file, too long) also gives the defaults, fails with the reason, and is then never
// overwritten by this run.
Status LoadSettings();

// Why the editor of Settings must not be started, or empty: data.txt at start-up was not the
// user's own (another user's file, or one others may write or swap). LoadSettings() fails
// with this reason too. A save does not lift it: only allowEditorChoice() does.
QString untrustedEditorReason();

// Lifts untrustedEditorReason(), once the user has seen the program and its arguments and
// agreed, and only when data.txt as it now stands may choose programs; otherwise fails, and
// untrustedEditorReason() says why.
Status allowEditorChoice();

// EditorCommand = Editor + Separator + CheckFile, nothing added.
void ComposeEditorCommand();

// Rewrites data.txt from Settings. Nothing is written when a text cannot be stored (the field
// is named in *failing) or the file cannot be replaced; the reason says which.
Status SaveSettings(SettingsField *failing = nullptr);

// Fails when data.txt was written, replaced or removed by another program since this run last
// read or wrote it (an editor, sed -i, a second instance), so that a save does not silently
// undo that change; a second call, unless it changed again, succeeds.
Status checkUnchangedSinceRead();

// Writes bytes that formatSettings() made as data.txt: what SaveSettings() does once the
// record is formatted.
Status writeSettingsFile(const QByteArray &bytes);

} // namespace korrivel
