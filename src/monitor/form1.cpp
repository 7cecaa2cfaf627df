// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "monitor/form1.h"

#include "alert/form2.h"
#include "monitor/monitor_state.h"
#include "platform/file_length.h"
#include "resources/app_icon.h"
#include "resources/look.h"
#include "settings/settings.h"
#include "settings_window/form3.h"
#include "widgets/em_centred_label.h"
#include "widgets/menu_bar.h"
#include "widgets/message.h"
#include "widgets/place.h"
#include "widgets/solid_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

namespace korrivel {
namespace {

constexpr int kTickMilliseconds = 1000;

} // namespace

Form1::Form1(Services services)
    : m_clock(services.clock), m_lengths(std::move(services.lengths)),
      m_notifier(std::move(services.notifier)), m_launcher(services.launcher),
      m_windows(services.windows), m_reader(std::move(services.reader))
{
    Q_ASSERT(m_lengths && m_notifier && m_reader);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korrivel for Win95"));
    setWindowIcon(look::appIcon());
    createMenu();
    createLabels();
    createTimer();

    const QSize clientSize = look::twipsSize(6765, 3810);
    resize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
    move(look::twipsPoint(465, 915));

    Load();
}

void Form1::createMenu()
{
    auto *bar = new widgets::MenuBar(this);
    setMenuBar(bar);
    bar->setNativeMenuBar(false);
    // The whole window is drawn in the proportional Mincho face, its commands included.
    bar->setFont(look::minchoFont(look::kProportionalMincho, bar->font().pointSizeF(), false));
    const struct
    {
        QAction *Form1::*action;
        const char *name;
        QString caption;
        void (Form1::*handler)();
        QKeySequence shortcut;
    } commands[] = {
        {&Form1::M5, "M5", QStringLiteral("スタート"), &Form1::StartMonitoring,
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {&Form1::M1, "M1", QStringLiteral("再スタート"), &Form1::M1_Click,
         QKeySequence(Qt::CTRL | Qt::Key_R)},
        {&Form1::M2, "M2", QStringLiteral("中断"), &Form1::M2_Click,
         QKeySequence(Qt::CTRL | Qt::Key_P)},
        {&Form1::M4, "M4", QStringLiteral("設定"), &Form1::M4_Click,
         QKeySequence(Qt::CTRL | Qt::Key_O)},
        {&Form1::D1, "D1", QString(46, u' '), nullptr, {}}, // a spacer; choosing it does nothing
        {&Form1::M3, "M3", QStringLiteral("終了"), &Form1::M3_Click,
         QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto &command : commands) {
        QAction *action = bar->addAction(command.caption);
        action->setObjectName(QString::fromLatin1(command.name));
        // One key to each command, for the keyboard alone and under a screen reader; like the
        // item, it does nothing while the item is disabled.
        action->setShortcut(command.shortcut);
        if (command.handler)
            connect(action, &QAction::triggered, this, command.handler);
        this->*command.action = action;
    }
    bar->setSpacer(D1);
}

void Form1::createLabels()
{
    auto *client = new widgets::SolidWindow(look::kGreen, this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    const QFont big = look::minchoFont(look::kProportionalMincho, 18, true);
    const QFont small = look::minchoFont(look::kProportionalMincho, 14.25, true);
    const widgets::LabelLook caption{
        .alignment = Qt::AlignHCenter, .border = true, .background = look::kCyan};
    const widgets::LabelLook value{.alignment = Qt::AlignRight};
    const widgets::LabelLook unit{.alignment = Qt::AlignLeft};
    const struct
    {
        QLabel *Form1::*label;
        const char *name;
        QRect geometry;
        QString text;
        const QFont &font;
        const widgets::LabelLook &look;
    } rows[] = {
        {&Form1::Label1, "Label1", look::twipsRect(120, 360, 3135, 495),
         QStringLiteral("前回チェック時間"), big, caption},
        {&Form1::Label6, "Label6", look::twipsRect(4080, 360, 1935, 495), {}, big, value},
        {&Form1::Label2, "Label2", look::twipsRect(120, 1320, 5175, 495),
         QStringLiteral("次回チェックは前回チェックから"), big, caption},
        {&Form1::Label7, "Label7", look::twipsRect(3120, 2280, 1215, 495), {}, big, value},
        {&Form1::Label3, "Label3", look::twipsRect(4680, 2280, 1815, 495),
         QStringLiteral("分後です。"), big, caption},
        {&Form1::Label4, "Label4", look::twipsRect(2280, 3240, 1335, 375),
         QStringLiteral("経過時間"), small, unit},
        {&Form1::Label8, "Label8", look::twipsRect(3960, 3120, 1095, 495), {}, big, value},
        {&Form1::Label5, "Label5", look::twipsRect(5400, 3240, 495, 375), QStringLiteral("秒"),
         small, unit},
    };
    for (const auto &row : rows)
        this->*row.label = widgets::place<widgets::EmCentredLabel>(client, row.name, row.geometry,
                                                                   row.font, row.text, row.look);
}

void Form1::createTimer()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &Form1::OnTick);
}

Form1::~Form1()
{
    if (m_startRead)
        m_startRead->drop();
}

void Form1::Load()
{
    if (Status loaded = readAtStart(); !loaded) {
        // Said once the window stands, so that the message has a window to sit over.
        QMetaObject::invokeMethod(
            this,
            [this, reason = loaded.reason(), readAnyway = untrustedEditorReason().has_value()] {
                widgets::showWarning(
                    this, "loadFailure", QStringLiteral("設定の読み込み"),
                    readAnyway ? reason : reason + QStringLiteral("\n\n設定は空のまま始めます。"));
            },
            Qt::QueuedConnection);
    }
    ComposeEditorCommand();
    StopTicking();
    SetCommandState(CommandState::Ready);
}

Status Form1::readAtStart()
{
    // A data.txt on a share that does not answer must not hold the program up for ever.
    m_startRead = platform::BackgroundCall<SettingsReading>::start(
        m_reader, this,
        [this](SettingsReading reading) { settingsAnsweredLate(std::move(reading)); });
    if (!m_startRead) // no thread to be had: read here
        return takeSettings(m_reader());
    if (std::optional<SettingsReading> reading = m_startRead->waitFor(kStartReadWait)) {
        m_startRead.reset();
        return takeSettings(*reading);
    }
    // Until it answers, the run has empty settings and never saves over data.txt.
    return takeSettings(unansweredSettings(
        QStringLiteral("%1 秒待っても応答がありません（%2）")
            .arg(kStartReadWait.count() / 1000)
            .arg(QDir::current().absoluteFilePath(QString::fromLatin1(kSettingsFileName)))));
}

void Form1::settingsAnsweredLate(SettingsReading reading)
{
    m_startRead.reset();
    const QString name = QString::fromLatin1(kSettingsFileName);
    const QString notTaken =
        QStringLiteral("%1 が遅れて読み込めましたが、監視か設定を始めた後なので、その設定は使いま"
                       "せん。この実行では %1 に保存しません。プログラムを起動し直すと読み込みま"
                       "す。")
            .arg(name);
    // Settings that change under the user's hands would be a surprise: taken only when asked,
    // and only while nothing has been started with the empty ones.
    if (m_state != CommandState::Ready) {
        widgets::showWarning(this, "lateLoad", QStringLiteral("設定の読み込み"), notTaken);
        return;
    }
    auto late = std::make_shared<SettingsReading>(std::move(reading));
    widgets::askWithAllShown(
        this, "lateLoad", QStringLiteral("設定の読み込み"),
        QStringLiteral("%1 が遅れて読み込めました。この設定を使いますか？\n\nいいえのときは設定"
                       "は空のままで、この実行では %1 に保存しません。")
            .arg(name),
        [this, late, notTaken] {
            if (m_state != CommandState::Ready) {
                widgets::showWarning(this, "lateLoad", QStringLiteral("設定の読み込み"), notTaken);
                return;
            }
            const Status taken = takeSettings(*late);
            ComposeEditorCommand();
            if (!taken)
                widgets::showWarning(this, "loadFailure", QStringLiteral("設定の読み込み"),
                                     taken.reason());
        });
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

void Form1::measure(std::function<void(platform::FileLength)> then)
{
    m_measuring = true;
    m_lengths->measure(Settings.CheckFile, [this, then = std::move(then)](FileLength length) {
        m_measuring = false;
        then(length);
    });
}

bool Form1::cannotMeasure(FileLength length)
{
    const QString failure = length.isMeasured() ? QString() : m_lengths->failure();
    if (failure.isEmpty())
        return false;
    // The time shown would say a check was made: it says that none could be.
    Label6->setText(QStringLiteral("測れません"));
    if (!m_saidCannotMeasure) {
        m_saidCannotMeasure = true;
        widgets::showWarning(this, "measureFailure", QStringLiteral("監視"),
                             QStringLiteral("監視するファイルの長さを測れません。\n\n") + failure);
    }
    return true;
}

void Form1::StartMonitoring()
{
    MonitorStateRecord &state = MonitorState;
    measure([this](FileLength length) {
        MonitorState.BaseLength = length;
        cannotMeasure(length);
    });
    state.LastCheckTime = platform::formatTimeOfDay(m_clock.currentTime());
    Label6->setText(state.LastCheckTime);
    if (!m_measuring) // answered already, within the call
        cannotMeasure(state.BaseLength);
    state.TickCount = 0;
    Label8->setText(formatElapsedSeconds(state.TickCount));
    Label7->setText(QString::number(Settings.IntervalMinutes));
    state.TargetTicks = targetTicksFor(Settings.IntervalMinutes);
    ResumeTicking();
    SetCommandState(CommandState::Running);
}

void Form1::OnTick()
{
    // A slow file system holds the count at the check tick, never the window.
    if (m_measuring)
        return;
    MonitorStateRecord &state = MonitorState;
    state.TickCount = nextTickCount(state.TickCount);
    Label8->setText(formatElapsedSeconds(state.TickCount));
    if (state.TickCount != state.TargetTicks)
        return;
    measure([this](FileLength length) { finishCheck(length); });
}

void Form1::finishCheck(FileLength length)
{
    MonitorStateRecord &state = MonitorState;
    if (cannotMeasure(length)) {
        state.TickCount = 0; // the next check comes one interval later
        return;
    }
    state.LastLength = length;
    if (isChange(state.BaseLength, state.LastLength)) {
        StopTicking();
        state.BaseLength = state.LastLength;
        ShowAlert(this, [this] { ResumeTicking(); }, {m_launcher, *m_notifier, m_windows});
    } else {
        state.BaseLength = acceptedWithoutAlert(state.BaseLength, state.LastLength);
    }
    // Label8 keeps showing the count that triggered the check until the next tick.
    state.TickCount = 0;
    state.LastCheckTime = platform::formatTimeOfDay(m_clock.currentTime());
    Label6->setText(state.LastCheckTime);
}

} // namespace korrivel
