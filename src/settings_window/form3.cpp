// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings_window/form3.h"

#include "resources/look.h"
#include "settings/settings.h"
#include "settings/settings_format.h"
#include "settings_window/interval_rule.h"
#include "widgets/accessibility.h"
#include "widgets/em_centred_label.h"
#include "widgets/message.h"
#include "widgets/place.h"
#include "widgets/push_button.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

namespace korrivel {

Form3::Form3(QWidget *owner, QLabel *intervalLabel)
    : widgets::SolidWindow(look::kCyan, owner, Qt::Window), m_intervalLabel(intervalLabel)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Option"));
    widgets::setAccessibleRole(this, QAccessible::Window);
    createRows();
    createOptions();
    createButtons();
    setTabOrder();
    Text1->setFocus();

    resize(look::twipsSize(8055, 5700));
    move(look::twipsPoint(360, 660));

    Load();
}

void Form3::createRows()
{
    const QFont captionFont = look::minchoFont(look::kMincho, 14.25, true);
    const QFont textFont = look::minchoFont(look::kMincho, 14.25, false);
    const widgets::LabelLook caption{
        .alignment = Qt::AlignHCenter, .border = true, .background = look::kYellow};
    // Each caption label beside its text box, top to bottom.
    const struct
    {
        int top;
        QLabel *Form3::*label;
        const char *labelName;
        QString text;
        QLineEdit *Form3::*box;
        const char *boxName;
        int boxWidth;
        Qt::Alignment alignment;
    } rows[] = {
        {120, &Form3::Label1, "Label1", QStringLiteral("チェックファイル"), &Form3::Text1, "Text1",
         5175, Qt::AlignLeft},
        {720, &Form3::Label4, "Label4", QStringLiteral("使用するエディタ"), &Form3::Text3, "Text3",
         5175, Qt::AlignLeft},
        {2400, &Form3::Label2, "Label2", QStringLiteral("チェック間隔"), &Form3::Text2, "Text2",
         1575, Qt::AlignRight},
        {3000, &Form3::Label5, "Label5", QStringLiteral("表示文字列（１）"), &Form3::Text4, "Text4",
         5175, Qt::AlignLeft},
        {3600, &Form3::Label6, "Label6", QStringLiteral("表示文字列（２）"), &Form3::Text5, "Text5",
         5175, Qt::AlignLeft},
        {4200, &Form3::Label7, "Label7", QStringLiteral("表示文字列（３）"), &Form3::Text6, "Text6",
         5175, Qt::AlignLeft},
    };
    for (const auto &row : rows) {
        auto *label = widgets::place<widgets::EmCentredLabel>(
            this, row.labelName, look::twipsRect(120, row.top, 2535, 375), captionFont, row.text,
            caption);
        auto *box = widgets::place<QLineEdit>(
            this, row.boxName, look::twipsRect(2760, row.top, row.boxWidth, 420), textFont);
        box->setAlignment(row.alignment | Qt::AlignVCenter);
        box->setMaxLength(std::numeric_limits<int>::max());
        // A screen reader names each box by its caption.
        label->setBuddy(box);
        this->*row.label = label;
        this->*row.box = box;
    }
    Label3 = widgets::place<widgets::EmCentredLabel>(
        this, "Label3", look::twipsRect(4680, 2400, 735, 375),
        look::minchoFont(look::kMincho, 18, true), QStringLiteral("分"),
        widgets::LabelLook{.alignment = Qt::AlignLeft});
}

void Form3::createOptions()
{
    Frame1 =
        widgets::place<QGroupBox>(this, "Frame1", look::twipsRect(120, 1320, 7815, 855),
                                  look::minchoFont(look::kMincho, 12, false),
                                  QStringLiteral("エディターにファイルを渡すときのオプション"));
    // Cyan from the application's palette for frames and option buttons (look::registerPalettes).
    Frame1->setAutoFillBackground(true);
    const QFont font = look::minchoFont(look::kMincho, 14.25, true);
    // Which separator each option stands for.
    const struct
    {
        QRadioButton *Form3::*option;
        const char *name;
        int left;
        QString caption;
        QString separator;
    } options[] = {
        {&Form3::Option1, "Option1", 360, QStringLiteral("空白"), QStringLiteral(" ")},
        {&Form3::Option2, "Option2", 2520, QStringLiteral("「－」"), QStringLiteral(" -")},
        {&Form3::Option3, "Option3", 5040, QStringLiteral("「／」"), QStringLiteral(" /")},
    };
    for (const auto &entry : options) {
        auto *option = widgets::place<QRadioButton>(
            Frame1, entry.name, look::twipsRect(entry.left, 360, 1815, 375), font, entry.caption);
        option->setAutoFillBackground(true);
        this->*entry.option = option;
    }
    Option1->setChecked(true); // whatever Separator holds; opening the window changes nothing
    // Marking an option takes effect at once, however it is marked: a click (on the marked one
    // too), the keys, or a screen reader's toggle action, which only toggles. EditorCommand
    // follows at the next ＯＫ.
    for (const auto &entry : options) {
        QRadioButton *option = this->*entry.option;
        connect(option, &QRadioButton::clicked, this,
                [separator = entry.separator] { Settings.Separator = separator; });
        connect(option, &QRadioButton::toggled, this,
                [separator = entry.separator](bool marked) {
                    if (marked)
                        Settings.Separator = separator;
                });
    }
}

void Form3::createButtons()
{
    Command1 = widgets::place<widgets::PushButton>(
        this, "Command1", look::twipsRect(1320, 4920, 1935, 495),
        look::minchoFont(look::kMincho, 12, true), QStringLiteral("ＯＫ"));
    Command2 = widgets::place<widgets::PushButton>(
        this, "Command2", look::twipsRect(4560, 4920, 1935, 495),
        look::minchoFont(look::kMincho, 14.25, true), QStringLiteral("キャンセル"));
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
}

void Form3::setTabOrder()
{
    QWidget *const order[] = {Text1,   Text2,   Text3,   Text4,    Text5,   Text6,
                              Option1, Option2, Option3, Command1, Command2};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form3::Load()
{
    Text1->setText(Settings.CheckFile);
    Text2->setText(QString::number(Settings.IntervalMinutes));
    Text3->setText(Settings.Editor);
    Text4->setText(Settings.DisplayText1);
    Text5->setText(Settings.DisplayText2);
    Text6->setText(Settings.DisplayText3);
}

void Form3::Command1_Click()
{
    // Refusals come before anything is taken, so Settings, the main window and data.txt stay
    // as they were and the user's typing stays in the boxes.
    const std::optional<qint16> interval = parseTypedInterval(Text2->text());
    if (!interval) {
        refuse(QStringLiteral("「%1」の値「%2」は範囲外です。"
                              "-32768 から 32767 までの数を入力してください。")
                   .arg(captionOf(SettingsField::IntervalMinutes), Text2->text()));
        return;
    }
    StoredSettings edited = Settings;
    edited.CheckFile = Text1->text();
    edited.Editor = Text3->text();
    edited.IntervalMinutes = *interval;
    edited.DisplayText1 = Text4->text();
    edited.DisplayText2 = Text5->text();
    edited.DisplayText3 = Text6->text();
    QByteArray bytes;
    SettingsField failing{};
    if (Status storable = formatSettings(edited, &bytes, &failing); !storable) {
        refuse(QStringLiteral("「%1」の内容は保存できません。%2")
                   .arg(captionOf(failing), storable.reason()));
        return;
    }

    if (Status unchanged = checkUnchangedSinceRead(); !unchanged) {
        refuse(unchanged.reason());
        return;
    }
    // bytes are the stored fields as they will stand. Saved first: a save that fails takes
    // nothing, so キャンセル leaves the run on what data.txt holds.
    if (Status saved = writeSettingsFile(bytes); !saved) {
        refuse(saved.reason());
        return;
    }

    m_intervalLabel->setText(Text2->text());
    Settings.IntervalMinutes = *interval;
    Settings.CheckFile = Text1->text();
    Settings.Editor = Text3->text();
    ComposeEditorCommand();
    Settings.DisplayText1 = Text4->text();
    Settings.DisplayText2 = Text5->text();
    Settings.DisplayText3 = Text6->text();
    close();
}

QString Form3::captionOf(SettingsField field) const
{
    switch (field) {
    case SettingsField::CheckFile:
        return Label1->text();
    case SettingsField::Editor:
        return Label4->text();
    case SettingsField::IntervalMinutes:
        return Label2->text();
    case SettingsField::DisplayText1:
        return Label5->text();
    case SettingsField::DisplayText2:
        return Label6->text();
    case SettingsField::DisplayText3:
        return Label7->text();
    case SettingsField::Separator:
        return Frame1->title();
    }
    return {};
}

void Form3::Command2_Click()
{
    close();
}

void Form3::refuse(const QString &message)
{
    widgets::showWarning(this, "refusal", QStringLiteral("設定"), message);
}

Form3 *ShowSettingsWindow(QWidget *owner, QLabel *intervalLabel)
{
    auto *window = new Form3(owner, intervalLabel);
    window->show();
    return window;
}

} // namespace korrivel
