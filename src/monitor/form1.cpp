#include "monitor/form1.h"

#include "alert/form2.h"
#include "monitor/monitor_state.h"
#include "platform/files.h"
#include "resources/app_icon.h"
#include "resources/look.h"
#include "settings/settings.h"
#include "settings_window/form3.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace korrivel {
namespace {

constexpr int kTickMilliseconds = 1000;

QAction *addCommand(QMenuBar *bar, const char *name, const QString &caption)
{
    QAction *action = bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

Form1::Form1(platform::Clock &clock, QWidget *parent) : QMainWindow(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korrivel for Win95"));
    setWindowIcon(look::appIcon());

    QMenuBar *bar = menuBar();
    bar->setNativeMenuBar(false);
    // The whole window is drawn in the proportional Mincho face, its commands included.
    bar->setFont(look::minchoFont(look::kProportionalMincho, bar->font().pointSizeF(), false));
    M5 = addCommand(bar, "M5", QStringLiteral("スタート"));
    M1 = addCommand(bar, "M1", QStringLiteral("再スタート"));
    M2 = addCommand(bar, "M2", QStringLiteral("中断"));
    M4 = addCommand(bar, "M4", QStringLiteral("設定"));
    D1 = addCommand(bar, "D1", QString(46, u' ')); // a spacer; choosing it does nothing
    M3 = addCommand(bar, "M3", QStringLiteral("終了"));
    connect(M5, &QAction::triggered, this, &Form1::StartMonitoring);
    connect(M1, &QAction::triggered, this, &Form1::M1_Click);
    connect(M2, &QAction::triggered, this, &Form1::M2_Click);
    connect(M4, &QAction::triggered, this, &Form1::M4_Click);
    connect(M3, &QAction::triggered, this, &Form1::M3_Click);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    look::setBackground(client, look::kGreen);
    setCentralWidget(client);

    const QFont big = look::minchoFont(look::kProportionalMincho, 18, true);
    const QFont small = look::minchoFont(look::kProportionalMincho, 14.25, true);
    const look::LabelLook caption{big, Qt::AlignHCenter, look::Border::Single, look::kCyan, {}};
    const look::LabelLook value{big, Qt::AlignRight, look::Border::None, {}, {}};
    const look::LabelLook unit{small, Qt::AlignLeft, look::Border::None, {}, {}};
    using look::makeLabel;
    using look::twipsRect;
    Label1 = makeLabel(client, "Label1", twipsRect(120, 360, 3135, 495),
                       QStringLiteral("前回チェック時間"), caption);
    Label6 = makeLabel(client, "Label6", twipsRect(4080, 360, 1935, 495), {}, value);
    Label2 = makeLabel(client, "Label2", twipsRect(120, 1320, 5175, 495),
                       QStringLiteral("次回チェックは前回チェックから"), caption);
    Label7 = makeLabel(client, "Label7", twipsRect(3120, 2280, 1215, 495), {}, value);
    Label3 = makeLabel(client, "Label3", twipsRect(4680, 2280, 1815, 495),
                       QStringLiteral("分後です。"), caption);
    Label4 = makeLabel(client, "Label4", twipsRect(2280, 3240, 1335, 375),
                       QStringLiteral("経過時間"), unit);
    Label8 = makeLabel(client, "Label8", twipsRect(3960, 3120, 1095, 495), {}, value);
    Label5 =
        makeLabel(client, "Label5", twipsRect(5400, 3240, 495, 375), QStringLiteral("秒"), unit);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &Form1::OnTick);

    const QSize clientSize = look::twipsSize(6765, 3810);
    resize(clientSize.width(), clientSize.height() + bar->sizeHint().height());
    move(look::twipsPoint(465, 915));

    Load();
}

void Form1::Load()
{
    if (Status loaded = LoadSettings(); !loaded) {
        // Said once the window stands, so that the message has a window to sit over.
        QMetaObject::invokeMethod(
            this,
            [this, reason = loaded.reason()] {
                look::openWarning(this, "loadFailure", QStringLiteral("設定の読み込み"),
                                  reason + QStringLiteral("\n\n設定は空のまま始めます。"));
            },
            Qt::QueuedConnection);
    }
    ComposeEditorCommand();
    StopTicking();
    SetCommandState(CommandState::Ready);
}

void Form1::SetCommandState(CommandState state)
{
    m_state = state;
    M4->setEnabled(state == CommandState::Ready);
    M5->setEnabled(state == CommandState::Ready || state == CommandState::Configuring);
    M1->setEnabled(state == CommandState::Paused);
    M2->setEnabled(state == CommandState::Running);
}

void Form1::StopTicking()
{
    Timer1->stop();
}

void Form1::ResumeTicking()
{
    // Already ticking (Restart was chosen while an alert stood open): keep the rhythm.
    if (!Timer1->isActive())
        Timer1->start(kTickMilliseconds);
}

void Form1::M1_Click()
{
    SetCommandState(CommandState::Running);
    ResumeTicking();
}

void Form1::M2_Click()
{
    SetCommandState(CommandState::Paused);
    StopTicking();
}

void Form1::M4_Click()
{
    SetCommandState(CommandState::Configuring);
    ShowSettingsWindow(this, Label7);
}

void Form1::M3_Click()
{
    // Ends the run at once: the event loop returns and every window goes with this one.
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // No program without its main window: the close box ends the run like Exit.
    event->accept();
    QCoreApplication::exit(0);
}

void Form1::StartMonitoring()
{
    MonitorStateRecord &state = MonitorState;
    state.BaseLength = platform::measureFile(Settings.CheckFile);
    state.LastCheckTime = platform::formatTimeOfDay(m_clock.currentTime());
    Label6->setText(state.LastCheckTime);
    state.TickCount = 0;
    Label8->setText(formatElapsedSeconds(state.TickCount));
    Label7->setText(QString::number(Settings.IntervalMinutes));
    state.TargetTicks = targetTicksFor(Settings.IntervalMinutes);
    ResumeTicking();
    SetCommandState(CommandState::Running);
}

void Form1::OnTick()
{
    MonitorStateRecord &state = MonitorState;
    state.TickCount = nextTickCount(state.TickCount);
    Label8->setText(formatElapsedSeconds(state.TickCount));
    if (state.TickCount != state.TargetTicks)
        return;

    state.LastLength = platform::measureFile(Settings.CheckFile);
    if (isChange(state.BaseLength, state.LastLength)) {
        StopTicking();
        state.BaseLength = state.LastLength;
        ShowAlert(this, [this] { ResumeTicking(); });
    } else {
        state.BaseLength = acceptedWithoutAlert(state.BaseLength, state.LastLength);
    }
    // Label8 keeps showing the count that triggered the check until the next tick.
    state.TickCount = 0;
    state.LastCheckTime = platform::formatTimeOfDay(m_clock.currentTime());
    Label6->setText(state.LastCheckTime);
}

} // namespace korrivel
