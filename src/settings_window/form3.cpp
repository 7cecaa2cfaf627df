// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "settings_window/form3.h"

#include "platform/launcher.h"
#include "resources/look.h"
#include "settings/interval_rule.h"
#include "settings/settings.h"
#include "settings/settings_format.h"
#include "widgets/accessibility.h"
#include "widgets/em_centred_label.h"
#include "widgets/message.h"
#include "widgets/place.h"
#include "widgets/push_button.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

namespace korrivel {
namespace {

// Only the user's own choice, made seeing what would run, lets a data.txt that was not theirs
// at start-up choose the program that 確認 starts.
void askToAllowTheEditor(QWidget *owner)
{
    platform::LaunchPlan plan;
    if (!platform::planLaunch(Settings.EditorCommand, Settings.Editor, Settings.CheckFile, &plan))
        return; // nothing that could run; 確認 says why
    const QString command = Settings.EditorCommand;
    widgets::askWithAllShown(
        owner, "allowEditor", QStringLiteral("エディタの起動"),
        QStringLiteral("起動時の data.txt はこのユーザーのものとして信頼できませんでした（%1）。"
                       "\n\n確認ボタンで、次のプログラムを次の引数で実行します。\n\n%2\n\n"
                       "このとおりに実行してよいですか？")
            .arg(untrustedEditorReason().value_or(QString()), platform::describePlan(plan)),
        [owner, command] {
            if (Settings.EditorCommand != command)
                return; // changed since it was shown
            if (Status allowed = allowEditorChoice(); !allowed)
                widgets::showWarning(
                    owner, "allowEditorRefused", QStringLiteral("エディタの起動"),
                    QStringLiteral("エディタは起動しません: %1").arg(allowed.reason()));
        });
}

} // namespace

Form3::Form3(QWidget *owner, QLabel *intervalLabel, Saver saver)
    : widgets::SolidWindow(look::kCyan, owner, Qt::Window), m_intervalLabel(intervalLabel),
      m_saver(saver ? std::move(saver) : Saver([](const StoredSettings &record) {
          SaveOutcome outcome;
          outcome.status = SaveSettings(record, &outcome.unstorable);
          return outcome;
      }))
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Option"));
    // No icon of its own: unset, Qt would give it the main window's.
    setWindowIcon(QIcon());
    widgets::setAccessibleRole(this, QAccessible::Window);
    createRows();
    createOptions();
    createButtons();
    setFocusOrder();
    Text1->setFocus();

    resize(look::twipsSize(8055, 5700));
    move(look::twipsPoint(360, 660));

    Load();
}

Form3::~Form3()
{
    if (m_save)
        m_save->drop();
}

std::span<const Form3::FieldRow> Form3::fieldRows()
{
    static const FieldRow rows[] = {
        {SettingsField::CheckFile, &StoredSettings::CheckFile, &Form3::Label1, "Label1",
         u"チェックファイル", &Form3::Text1, "Text1", 120, 5175, Qt::AlignLeft},
        {SettingsField::IntervalMinutes, nullptr, &Form3::Label2, "Label2", u"チェック間隔",
         &Form3::Text2, "Text2", 2400, 1575, Qt::AlignRight},
        {SettingsField::Editor, &StoredSettings::Editor, &Form3::Label4, "Label4",
         u"使用するエディタ", &Form3::Text3, "Text3", 720, 5175, Qt::AlignLeft},
        {SettingsField::DisplayText1, &StoredSettings::DisplayText1, &Form3::Label5, "Label5",
         u"表示文字列（１）", &Form3::Text4, "Text4", 3000, 5175, Qt::AlignLeft},
        {SettingsField::DisplayText2, &StoredSettings::DisplayText2, &Form3::Label6, "Label6",
         u"表示文字列（２）", &Form3::Text5, "Text5", 3600, 5175, Qt::AlignLeft},
        {SettingsField::DisplayText3, &StoredSettings::DisplayText3, &Form3::Label7, "Label7",
         u"表示文字列（３）", &Form3::Text6, "Text6", 4200, 5175, Qt::AlignLeft},
    };
    return rows;
}

void Form3::createRows()
{
    const QFont captionFont = look::minchoFont(look::kMincho, 14.25, true);
    const QFont textFont = look::minchoFont(look::kMincho, 14.25, false);
    const widgets::LabelLook caption{
        .alignment = Qt::AlignHCenter, .border = true, .background = look::kYellow};
    for (const FieldRow &row : fieldRows()) {
        auto *label = widgets::place<widgets::EmCentredLabel>(
            this, row.labelName, look::twipsRect(120, row.top, 2535, 375), captionFont,
            QString::fromUtf16(row.caption), caption);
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
    // The unit after the interval box, read out with it.
    Text2->setAccessibleDescription(Label3->text());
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
        {&Form3::Option1, "Option1", 360, QStringLiteral("空白"), kDefaultSeparator.toString()},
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
        connect(option, &QRadioButton::toggled, this, [separator = entry.separator](bool marked) {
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

void Form3::setFocusOrder()
{
    QWidget *const order[] = {Text1,   Text2,   Text3,   Text4,    Text5,   Text6,
                              Option1, Option2, Option3, Command1, Command2};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void Form3::Load()
{
    for (const FieldRow &row : fieldRows()) {
        (this->*row.box)
            ->setText(row.text ? Settings.*row.text : QString::number(Settings.IntervalMinutes));
    }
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
    edited.IntervalMinutes = *interval;
    for (const FieldRow &row : fieldRows()) {
        if (row.text)
            edited.*row.text = (this->*row.box)->text();
    }
    // A command too long to be shown and judged is never taken.
    if (Status sized =
            platform::checkCommandSize(edited.Editor + edited.Separator + edited.CheckFile);
        !sized) {
        refuse(sized.reason());
        return;
    }
    // Saved first: a save that fails takes nothing, so キャンセル leaves the run on what data.txt
    // holds. The save waits on the file system (a share may stall), off the window thread.
    const QString typedInterval = Text2->text();
    const auto answered = [this, edited, interval = *interval,
                           typedInterval](const SaveOutcome &saved) {
        saveAnswered(saved, edited, interval, typedInterval);
    };
    m_save = platform::BackgroundCall<SaveOutcome>::start(
        [saver = m_saver, edited] { return saver(edited); }, this,
        [this, answered](const SaveOutcome &saved) {
            m_save.reset();
            showSaving(false);
            answered(saved);
        });
    if (!m_save) { // no thread to be had: saved here
        answered(m_saver(edited));
    } else if (std::optional<SaveOutcome> saved = m_save->waitFor(kSaveWait)) {
        m_save.reset();
        answered(*saved);
    } else {
        showSaving(true);
    }
}

void Form3::showSaving(bool saving)
{
    // One save at a time, and no closing while it runs: the settings in force change only
    // once it has answered, and the window is there to say how it went.
    Command1->setText(saving ? QStringLiteral("保存中…") : QStringLiteral("ＯＫ"));
    Command1->setEnabled(!saving);
    Command2->setEnabled(!saving);
}

void Form3::closeEvent(QCloseEvent *event)
{
    if (m_save)
        event->ignore();
    else
        widgets::SolidWindow::closeEvent(event);
}

void Form3::saveAnswered(const SaveOutcome &saved, const StoredSettings &edited, qint16 interval,
                         const QString &typedInterval)
{
    if (!saved.status) {
        refuse(saved.unstorable ? QStringLiteral("「%1」の内容は保存できません。%2")
                                      .arg(captionOf(*saved.unstorable), saved.status.reason())
                                : saved.status.reason());
        return;
    }

    // Taken in this order, whatever order the rows are laid out in: the interval, the watched
    // file and the editor, the command built from them, then the three texts.
    m_intervalLabel->setText(typedInterval);
    Settings.IntervalMinutes = interval;
    Settings.CheckFile = edited.CheckFile;
    Settings.Editor = edited.Editor;
    ComposeEditorCommand();
    Settings.DisplayText1 = edited.DisplayText1;
    Settings.DisplayText2 = edited.DisplayText2;
    Settings.DisplayText3 = edited.DisplayText3;
    // Asked only where はい can lift the refusal; elsewhere 確認 says why and what to do.
    if (editorChoiceMayBeAllowed())
        askToAllowTheEditor(parentWidget());
    close();
}

QString Form3::captionOf(SettingsField field) const
{
    for (const FieldRow &row : fieldRows()) {
        if (row.field == field)
            return (this->*row.label)->text();
    }
    return Frame1->title(); // the separator, which the option buttons set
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
