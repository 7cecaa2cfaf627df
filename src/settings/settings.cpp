#include "settings/settings.h"

#include "platform/files.h"
#include "settings/settings_format.h"

namespace korrivel {
namespace {

// Far beyond any real settings line; keeps a huge or wrong data.txt from filling memory.
constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

} // namespace

SettingsRecord Settings;

void LoadSettings()
{
    QByteArray bytes;
    // EditorCommand is derived; only ComposeEditorCommand() changes it.
    const QString command = Settings.EditorCommand;
    if (platform::readFile(QString::fromLatin1(kSettingsFileName), kMaxSettingsFileBytes, &bytes))
        Settings = parseSettings(bytes);
    else
        Settings = defaultSettings();
    Settings.EditorCommand = command;
}

QString composeEditorCommand(const QString &editor, const QString &separator,
                             const QString &checkFile)
{
    return editor + separator + checkFile;
}

void ComposeEditorCommand()
{
    Settings.EditorCommand =
        composeEditorCommand(Settings.Editor, Settings.Separator, Settings.CheckFile);
}

Status SaveSettings()
{
    QByteArray bytes;
    if (Status formatted = formatSettings(Settings, &bytes); !formatted)
        return formatted;
    if (Status written =
            platform::writeFileAtomically(QString::fromLatin1(kSettingsFileName), bytes);
        !written)
        return Status::failure(QStringLiteral("%1 を保存できませんでした: %2")
                                   .arg(kSettingsFileName, written.reason()));
    return Status::success();
}

} // namespace korrivel
