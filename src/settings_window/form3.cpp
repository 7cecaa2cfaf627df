#include "settings_window/form3.h"

#include "resources/look.h"
#include "settings/settings.h"
#include "settings/settings_format.h"
#include "settings_window/interval_rule.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>

namespace korrivel {
namespace {

using look::twipsRect;

QLineEdit *makeTextBox(QWidget *parent, const char *name, QRect geometry, const QFont &font,
                       Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setFont(font);
    box->setAlignment(alignment | Qt::AlignVCenter);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QRadioButton *makeOption(QGroupBox *frame, const char *name, QRect geometry, const QString &caption,
                         const QFont &font)
{
    auto *option = new QRadioButton(caption, frame);
    option->setObjectName(QString::fromLatin1(name));
    option->setGeometry(geometry);
    option->setFont(font);
    look::setBackground(option, look::kCyan);
    return option;
}

} // namespace

Form3::Form3(QWidget *owner, QLabel *intervalLabel)
    : QWidget(owner, Qt::Window), m_intervalLabel(intervalLabel)
{
    setObjectName(QStringLiteral("Form3"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Option"));
    look::setBackground(this, look::kCyan);

    const QFont captionFont = look::minchoFont(look::kMincho, 14.25, true);
    const QFont textFont = look::minchoFont(look::kMincho, 14.25, false);
    const look::LabelLook caption{
        captionFont, Qt::AlignHCenter, look::Border::Single, look::kYellow, {}};
    using look::makeLabel;

    Label1 = makeLabel(this, "Label1", twipsRect(120, 120, 2535, 375),
                       QStringLiteral("チェックファイル"), caption);
    Text1 = makeTextBox(this, "Text1", twipsRect(2760, 120, 5175, 420), textFont);
    Label4 = makeLabel(this, "Label4", twipsRect(120, 720, 2535, 375),
                       QStringLiteral("使用するエディタ"), caption);
    Text3 = makeTextBox(this, "Text3", twipsRect(2760, 720, 5175, 420), textFont);

    Frame1 = new QGroupBox(QStringLiteral("エディターにファイルを渡すときのオプション"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(120, 1320, 7815, 855));
    Frame1->setFont(look::minchoFont(look::kMincho, 12, false));
    look::setBackground(Frame1, look::kCyan);
    Option1 = makeOption(Frame1, "Option1", twipsRect(360, 360, 1815, 375), QStringLiteral("空白"),
                         captionFont);
    Option2 = makeOption(Frame1, "Option2", twipsRect(2520, 360, 1815, 375),
                         QStringLiteral("「－」"), captionFont);
    Option3 = makeOption(Frame1, "Option3", twipsRect(5040, 360, 1815, 375),
                         QStringLiteral("「／」"), captionFont);
    Option1->setChecked(true);
    // Marking an option takes effect at once; EditorCommand follows at the next ＯＫ.
    connect(Option1, &QRadioButton::clicked, this,
            [] { Settings.Separator = QStringLiteral(" "); });
    connect(Option2, &QRadioButton::clicked, this,
            [] { Settings.Separator = QStringLiteral(" -"); });
    connect(Option3, &QRadioButton::clicked, this,
            [] { Settings.Separator = QStringLiteral(" /"); });

    Label2 = makeLabel(this, "Label2", twipsRect(120, 2400, 2535, 375),
                       QStringLiteral("チェック間隔"), caption);
    Text2 = makeTextBox(this, "Text2", twipsRect(2760, 2400, 1575, 420), textFont, Qt::AlignRight);
    Label3 = makeLabel(
        this, "Label3", twipsRect(4680, 2400, 735, 375), QStringLiteral("分"),
        {look::minchoFont(look::kMincho, 18, true), Qt::AlignLeft, look::Border::None, {}, {}});
    Label5 = makeLabel(this, "Label5", twipsRect(120, 3000, 2535, 375),
                       QStringLiteral("表示文字列（１）"), caption);
    Text4 = makeTextBox(this, "Text4", twipsRect(2760, 3000, 5175, 420), textFont);
    Label6 = makeLabel(this, "Label6", twipsRect(120, 3600, 2535, 375),
                       QStringLiteral("表示文字列（２）"), caption);
    Text5 = makeTextBox(this, "Text5", twipsRect(2760, 3600, 5175, 420), textFont);
    Label7 = makeLabel(this, "Label7", twipsRect(120, 4200, 2535, 375),
                       QStringLiteral("表示文字列（３）"), caption);
    Text6 = makeTextBox(this, "Text6", twipsRect(2760, 4200, 5175, 420), textFont);

    Command1 = look::makeButton(this, "Command1", twipsRect(1320, 4920, 1935, 495),
                                QStringLiteral("ＯＫ"), look::minchoFont(look::kMincho, 12, true));
    Command2 = look::makeButton(this, "Command2", twipsRect(4560, 4920, 1935, 495),
                                QStringLiteral("キャンセル"), captionFont);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);

    QWidget *const tabOrder[] = {Text1,   Text2,   Text3,   Text4,    Text5,   Text6,
                                 Option1, Option2, Option3, Command1, Command2};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    Text1->setFocus();

    resize(look::twipsSize(8055, 5700));
    move(look::twipsPoint(360, 660));

    Load();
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
        refuse(QStringLiteral("「チェック間隔」の値「%1」は範囲外です。"
                              "-32768 から 32767 までの数を入力してください。")
                   .arg(Text2->text()));
        return;
    }
    SettingsRecord edited = Settings;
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

    m_intervalLabel->setText(Text2->text());
    Settings.IntervalMinutes = *interval;
    Settings.CheckFile = Text1->text();
    Settings.Editor = Text3->text();
    ComposeEditorCommand();
    Settings.DisplayText1 = Text4->text();
    Settings.DisplayText2 = Text5->text();
    Settings.DisplayText3 = Text6->text();
    // bytes are the stored fields of Settings as they now stand.
    if (Status saved = writeSettingsFile(bytes); !saved) {
        // The settings are taken already; the window stays for another ＯＫ or a キャンセル.
        refuse(saved.reason());
        return;
    }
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
    look::openWarning(this, "refusal", QStringLiteral("設定"), message);
}

Form3 *ShowSettingsWindow(QWidget *owner, QLabel *intervalLabel)
{
    auto *window = new Form3(owner, intervalLabel);
    window->show();
    return window;
}

} // namespace korrivel
