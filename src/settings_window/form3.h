// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#pragma once

#include "platform/background_call.h"
#include "settings/settings.h"
#include "widgets/solid_window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korrivel {

// The "Option" window in which the user edits the settings and saves them to data.txt.
//
// | control  | what it is        | what it shows or does                                        |
// |----------|-------------------|--------------------------------------------------------------|
// | Label1   | caption           | "チェックファイル" (the watched file)                        |
// | Text1    | text box          | CheckFile                                                    |
// | Label4   | caption           | "使用するエディタ" (the editor)                              |
// | Text3    | text box          | Editor                                                       |
// | Frame1   | frame             | "エディターにファイルを渡すときのオプション" (the separator) |
// | Option1  | option button     | "空白": Separator " "; marked when the window opens          |
// | Option2  | option button     | "「－」": Separator " -"                                     |
// | Option3  | option button     | "「／」": Separator " /"                                     |
// | Label2   | caption           | "チェック間隔" (the interval)                                |
// | Text2    | text box          | IntervalMinutes, read back by the interval rule              |
// | Label3   | unit caption      | "分" (minutes)                                               |
// | Label5   | caption           | "表示文字列（１）" (display text 1)                          |
// | Text4    | text box          | DisplayText1                                                 |
// | Label6   | caption           | "表示文字列（２）" (display text 2)                          |
// | Text5    | text box          | DisplayText2                                                 |
// | Label7   | caption           | "表示文字列（３）" (display text 3)                          |
// | Text6    | text box          | DisplayText3                                                 |
// | Command1 | button ＯＫ       | saves the boxes to data.txt, takes them and closes           |
// | Command2 | button キャンセル | closes; the boxes' edits are lost                            |
class Form3 : public widgets::SolidWindow
{
    Q_OBJECT
public:
    // What a save gave: its status and, when a text cannot be stored, which field.
    struct SaveOutcome
    {
        Status status = Status::success();
        std::optional<SettingsField> unstorable;
    };
    // How ＯＫ saves: SaveSettings() unless a test says otherwise.
    using Saver = std::function<SaveOutcome(const StoredSettings &record)>;

    // intervalLabel is the main window's label that ＯＫ shows the typed interval in.
    Form3(QWidget *owner, QLabel *intervalLabel, Saver saver = nullptr);
    ~Form3() override;
    Q_DISABLE_COPY_MOVE(Form3)

    // How long ＯＫ waits for the save before the window says it is saving and lets the
    // program go on: a local disk answers well within it.
    static constexpr std::chrono::milliseconds kSaveWait{100};

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // One row of the window for each field that a text box edits: the box, its caption and
    // where the field is kept. Load, ＯＫ and the refusals all go by it.
    struct FieldRow
    {
        SettingsField field;
        QString StoredSettings::*text; // null for the interval, which is a number
        QLabel *Form3::*label;
        const char *labelName;
        const char16_t *caption;
        QLineEdit *Form3::*box;
        const char *boxName;
        int top;      // twips
        int boxWidth; // twips
        Qt::Alignment alignment;
    };
    // In the order Load fills the boxes: Text1, Text2, Text3, Text4, Text5, Text6.
    static std::span<const FieldRow> fieldRows();

    void createRows();
    void createOptions();
    void createButtons();
    void setFocusOrder();
    void Load();
    void Command1_Click(); // ＯＫ
    void Command2_Click(); // キャンセル
    // ＯＫ once the save of edited has answered: takes it, or says why not.
    void saveAnswered(const SaveOutcome &saved, const StoredSettings &edited, qint16 interval,
                      const QString &typedInterval);
    void showSaving(bool saving);

    // Says what is wrong in a message over this window, which stays open.
    void refuse(const QString &message);
    // How this window names a field: the caption beside its box.
    QString captionOf(SettingsField field) const;

    QLabel *m_intervalLabel;
    Saver m_saver;
    std::shared_ptr<platform::BackgroundCall<SaveOutcome>> m_save; // while unanswered

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Text3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label5 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Text6 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};

// Creates the settings window and shows it, modeless: the main window stays usable.
Form3 *ShowSettingsWindow(QWidget *owner, QLabel *intervalLabel);

} // namespace korrivel
