// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/message.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace korrivel::widgets {
namespace {

constexpr qsizetype kLongestLine = 240;    // longer lines hold user text: shown elided
constexpr qsizetype kKeptAtEachEnd = 100;  // of an elided line, as README says
constexpr qsizetype kLongestUnbroken = 80; // a longer run without a break is given break points

// Break points in runs that have none, so that the message wraps.
QString breakable(const QString &shown)
{
    QString out;
    qsizetype run = 0;
    for (const QChar c : std::as_const(shown)) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestUnbroken) {
            out.append(QChar(0x200B)); // zero-width space: a break point, nothing shown
            run = 1;
        }
        out.append(c);
    }
    return out;
}

// A line of at most kLongestLine characters, or its first and last kKeptAtEachEnd with an
// ellipsis between, and break points in runs that have none, so that the message fits the
// screen and lays out at once.
QString fitted(const QString &line)
{
    QString shown = line;
    if (shown.size() > kLongestLine)
        shown = shown.left(kKeptAtEachEnd) + QChar(0x2026) + shown.right(kKeptAtEachEnd); // …
    return breakable(shown);
}

QString fittedText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = fitted(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void showWarning(QWidget *parent, const char *name, const QString &title, const QString &text)
{
    // One message of each kind: a new one takes the place of the one still open.
    QMessageBox *box = nullptr;
    const QList<QMessageBox *> boxes =
        parent->findChildren<QMessageBox *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    for (QMessageBox *open : boxes) {
        if (open->isVisible())
            box = open;
    }
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
        // The program's own buttons say ＯＫ, in full-width letters; Qt's translation says OK.
        box->button(QMessageBox::Ok)->setText(QStringLiteral("ＯＫ"));
        box->setObjectName(QString::fromLatin1(name));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
    }
    box->setWindowTitle(title);
    box->setText(fittedText(text));
    box->show();
    box->raise();
    box->activateWindow();
}

void askWithAllShown(QWidget *parent, const char *name, const QString &title, const QString &text,
                     std::function<void()> yes)
{
    auto *box =
        new QMessageBox(QMessageBox::Question, title, QString(), QMessageBox::NoButton, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->setText(breakable(text)); // nothing left out
    QPushButton *allow = box->addButton(QStringLiteral("はい"), QMessageBox::YesRole);
    QPushButton *refuse = box->addButton(QStringLiteral("いいえ"), QMessageBox::NoRole);
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [allow, yes = std::move(yes)](QAbstractButton *clicked) {
                         if (clicked == allow)
                             yes();
                     });
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace korrivel::widgets
