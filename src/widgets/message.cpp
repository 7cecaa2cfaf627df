// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers

#include "widgets/message.h"

#include <QMessageBox>

namespace korrivel::widgets {

void showWarning(QWidget *parent, const char *name, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace korrivel::widgets
