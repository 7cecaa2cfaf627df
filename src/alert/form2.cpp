#include "alert/form2.h"

#include "platform/launcher.h"
#include "resources/look.h"
#include "settings/settings.h"

#include <QApplication>
#include <QLabel>

namespace korrivel {
namespace {

const QString kStars = QString(16, QChar(0x2605)); // ★

} // namespace

Form2::Form2(QWidget *owner, std::function<void()> resumeTicking)
    : QWidget(owner, Qt::Window), m_resumeTicking(std::move(resumeTicking))
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Caution"));
    look::setBackground(this, look::kRed);

    const QFont regular = look::minchoFont(look::kMincho, 24, false);
    const QFont bold = look::minchoFont(look::kMincho, 24, true);
    const look::LabelLook stars{regular, Qt::AlignHCenter, look::Border::Single, look::kGreen,
                                look::kBlue};
    const look::LabelLook framed{bold, Qt::AlignHCenter, look::Border::Single, look::kGreen, {}};
    const look::LabelLook plain{bold, Qt::AlignHCenter, look::Border::None, look::kGreen, {}};
    using look::makeLabel;
    using look::twipsRect;
    Label4 = makeLabel(this, "Label4", twipsRect(120, 360, 7815, 615), kStars, stars);
    Label1 = makeLabel(this, "Label1", twipsRect(360, 1320, 6375, 495), {}, framed);
    Label2 = makeLabel(this, "Label2", twipsRect(960, 2160, 6375, 495), {}, plain);
    Label3 = makeLabel(this, "Label3", twipsRect(1320, 3000, 6375, 495), {}, framed);
    Label5 = makeLabel(this, "Label5", twipsRect(120, 3840, 7815, 615), kStars, stars);

    Command1 = look::makeButton(this, "Command1", twipsRect(1200, 4800, 2175, 615),
                                QStringLiteral("確認"), regular);
    Command2 = look::makeButton(this, "Command2", twipsRect(4320, 4800, 2175, 615),
                                QStringLiteral("終了"), regular);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);

    Label6 = makeLabel(this, "Label6", twipsRect(120, 5760, 7815, 615), kStars, stars);

    setTabOrder(Command1, Command2);
    Command1->setFocus();

    resize(look::twipsSize(8085, 6615));
    move(look::twipsPoint(330, 510));

    Load();
}

void Form2::Load()
{
    Label1->setText(Settings.DisplayText1);
    Label2->setText(Settings.DisplayText2);
    Label3->setText(Settings.DisplayText3);
}

void Form2::Command1_Click()
{
    platform::LaunchPlan plan;
    Status status =
        platform::planLaunch(Settings.EditorCommand, Settings.Editor, Settings.CheckFile, &plan);
    if (status)
        status = platform::launchDetached(plan);
    if (status)
        return;

    look::openWarning(this, "launchFailure", QStringLiteral("エディタの起動"),
                      QStringLiteral("エディタを起動できませんでした。\n\nコマンド: %1\n%2")
                          .arg(Settings.EditorCommand, status.reason()));
}

void Form2::Command2_Click()
{
    m_resumeTicking();
    close();
}

Form2 *ShowAlert(QWidget *owner, std::function<void()> resumeTicking)
{
    // A closed alert may linger until its deletion is processed; it does not count as open.
    Form2 *alert = nullptr;
    for (Form2 *child : owner->findChildren<Form2 *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            alert = child;
    }
    if (!alert)
        alert = new Form2(owner, std::move(resumeTicking));
    // Keys typed into another program must stay there: only while this program holds the
    // focus does the alert take it (on 確認). Otherwise it comes up on top without the focus
    // and the desktop is asked to draw the user's attention to it.
    const bool ourFocus = QApplication::activeWindow() != nullptr;
    alert->setAttribute(Qt::WA_ShowWithoutActivating, !ourFocus);
    alert->setWindowState(alert->windowState() & ~Qt::WindowMinimized);
    alert->show();
    alert->raise();
    if (ourFocus)
        alert->activateWindow();
    else
        QApplication::alert(alert);
    return alert;
}

} // namespace korrivel
