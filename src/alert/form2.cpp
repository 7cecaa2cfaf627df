// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "alert/form2.h"

#include "alert/presentation.h"
#include "platform/launcher.h"
#include "resources/look.h"
#include "settings/settings.h"
#include "widgets/accessibility.h"
#include "widgets/em_centred_label.h"
#include "widgets/message.h"
#include "widgets/place.h"
#include "widgets/push_button.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace korrivel {
namespace {

QString starRow()
{
    return QString(16, QChar(0x2605)); // ★
}

} // namespace

Form2::Form2(QWidget *owner, std::function<void()> resumeTicking, const AlertServices &services)
    : widgets::SolidWindow(look::kRed, owner, Qt::Window),
      m_resumeTicking(std::move(resumeTicking)), m_services(services)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Caution"));
    // No icon of its own: unset, Qt would give it the main window's.
    setWindowIcon(QIcon());
    // Read out as an alert when it opens: its title, then the three texts (see Load()).
    widgets::setAccessibleRole(this, QAccessible::AlertMessage);
    createControls();
    m_keys = new widgets::KeyGuard(this);
    // A pause lets typing through to 確認, which opens the editor, harmless; 終了 takes a key held.
    m_keys->needsHold(Command2);
    for (widgets::PushButton *button : {Command1, Command2})
        connect(m_keys, &widgets::KeyGuard::holdingChanged, button,
                &widgets::PushButton::setDrawnInactive);
    setTabOrder(Command1, Command2);
    Command1->setFocus();

    resize(look::twipsSize(8085, 6615));
    move(look::twipsPoint(330, 510));

    Load();
}

void Form2::createControls()
{
    const QFont regular = look::minchoFont(look::kMincho, 24, false);
    const QFont bold = look::minchoFont(look::kMincho, 24, true);
    const widgets::LabelLook stars{.alignment = Qt::AlignHCenter,
                                   .border = true,
                                   .background = look::kGreen,
                                   .text = look::kBlue};
    const widgets::LabelLook framed{
        .alignment = Qt::AlignHCenter, .border = true, .background = look::kGreen};
    const widgets::LabelLook plain{.alignment = Qt::AlignHCenter, .background = look::kGreen};
    const struct
    {
        QLabel *Form2::*label;
        const char *name;
        QRect geometry;
        QString text; // the display texts are set by Load()
        const QFont &font;
        const widgets::LabelLook &look;
    } rows[] = {
        {&Form2::Label4, "Label4", look::twipsRect(120, 360, 7815, 615), starRow(), regular, stars},
        {&Form2::Label1, "Label1", look::twipsRect(360, 1320, 6375, 495), {}, bold, framed},
        {&Form2::Label2, "Label2", look::twipsRect(960, 2160, 6375, 495), {}, bold, plain},
        {&Form2::Label3, "Label3", look::twipsRect(1320, 3000, 6375, 495), {}, bold, framed},
        {&Form2::Label5, "Label5", look::twipsRect(120, 3840, 7815, 615), starRow(), regular,
         stars},
        {&Form2::Label6, "Label6", look::twipsRect(120, 5760, 7815, 615), starRow(), regular,
         stars},
    };
    for (const auto &row : rows) {
        QLabel *label = widgets::place<widgets::EmCentredLabel>(this, row.name, row.geometry,
                                                                row.font, row.text, row.look);
        if (&row.look == &stars)
            widgets::setAccessibleRole(label, QAccessible::Separator); // nothing to read out
        this->*row.label = label;
    }

    Command1 = widgets::place<widgets::PushButton>(
        this, "Command1", look::twipsRect(1200, 4800, 2175, 615), regular, QStringLiteral("確認"));
    Command2 = widgets::place<widgets::PushButton>(
        this, "Command2", look::twipsRect(4320, 4800, 2175, 615), regular, QStringLiteral("終了"));
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
}

void Form2::Load()
{
    Label1->setText(Settings.DisplayText1);
    Label2->setText(Settings.DisplayText2);
    Label3->setText(Settings.DisplayText3);
    QStringList texts{Settings.DisplayText1, Settings.DisplayText2, Settings.DisplayText3};
    texts.removeAll(QString());
    setAccessibleDescription(texts.join(QLatin1Char('\n')));
}

platform::Notice Form2::notice() const
{
    // What a screen reader reads of it: its caption and the texts Load() showed.
    return {windowTitle(), accessibleDescription()};
}

void Form2::comeForward(const QByteArray &activationToken)
{
    m_keys->release();
    m_services.windows.bringForward(this, activationToken);
}

void Form2::closeEvent(QCloseEvent *event)
{
    m_services.notifier.withdraw();
    event->accept();
    m_services.windows.windowClosed();
}

void Form2::Command1_Click()
{
    if (const std::optional<QString> untrusted = untrustedEditorReason()) {
        widgets::showWarning(
            this, "launchFailure", QStringLiteral("エディタの起動"),
            // The reason ends with the way out that works for it.
            QStringLiteral("エディタを起動しません: %1。\n\nほかのユーザーが選んだかもしれない"
                           "プログラムは実行しません。\n\nコマンド: %2")
                .arg(*untrusted, Settings.EditorCommand));
        return;
    }
    // Planned and started off this thread: an editor on a share that stalls holds up no window,
    // and a second 確認 meanwhile starts a second editor. Until every launch has answered, the
    // busy pointer shows that the press was taken. A failure that comes after the alert has
    // closed is said over the main window.
    ++m_launching;
    setCursor(Qt::BusyCursor);
    const QString command = Settings.EditorCommand;
    m_services.launcher.launch(
        {command, Settings.Editor, Settings.CheckFile},
        [alert = QPointer<Form2>(this), owner = QPointer<QWidget>(parentWidget()),
         command](const Status &status) {
            if (alert && --alert->m_launching == 0)
                alert->unsetCursor();
            QWidget *over = alert && alert->isVisible() ? alert.data() : owner.data();
            if (status || !over)
                return;
            widgets::showWarning(
                over, "launchFailure", QStringLiteral("エディタの起動"),
                QStringLiteral("エディタを起動できませんでした。\n\nコマンド: %1\n%2")
                    .arg(command, status.reason()));
        });
}

void Form2::Command2_Click()
{
    m_resumeTicking();
    close();
}

Form2 *ShowAlert(QWidget *owner, std::function<void()> resumeTicking, const AlertServices &services)
{
    // A closed alert may linger until its deletion is processed; it does not count as open.
    Form2 *alert = nullptr;
    const QList<Form2 *> alerts =
        owner->findChildren<Form2 *>(QString(), Qt::FindDirectChildrenOnly);
    for (Form2 *child : alerts) {
        if (!child->isHidden())
            alert = child;
    }
    if (!alert)
        alert = new Form2(owner, std::move(resumeTicking), services);
    presentAlert(alert, services);
    return alert;
}

} // namespace korrivel
