#pragma once

#include "platform/status.h"

#include <QString>

namespace korrivel {

// The user's settings for the whole run. The first seven fields are stored in data.txt in
// this order; EditorCommand is derived from them.
struct SettingsRecord
{
    QString CheckFile;
    QString Editor;
    qint16 IntervalMinutes = 0;
    QString DisplayText1;
    QString DisplayText2;
    QString DisplayText3;
    QString Separator;

    QString EditorCommand;

    friend bool operator==(const SettingsRecord &, const SettingsRecord &) = default;
};

// The one settings record of the program, shared by every window.
extern SettingsRecord Settings;

// The settings file, opened by its bare name in the current folder.
inline constexpr char kSettingsFileName[] = "data.txt";

// Fills the stored fields of Settings from data.txt. A missing or unreadable file gives the
// defaults of parseSettings().
void LoadSettings();

// EditorCommand = Editor + Separator + CheckFile, nothing added.
void ComposeEditorCommand();
QString composeEditorCommand(const QString &editor, const QString &separator,
                             const QString &checkFile);

// Rewrites data.txt from Settings, atomically. Nothing is written when a text cannot be
// stored or the file cannot be replaced; the reason says which.
Status SaveSettings();

} // namespace korrivel
