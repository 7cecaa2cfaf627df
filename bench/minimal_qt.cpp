// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The yardstick for start-up and memory: the smallest Qt Widgets program with a main window,
// a menu bar and a label. With --japanese the menu item and the label are Japanese, drawn in
// IPA's Mincho, as any program for this program's users must draw them.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool japanese = argc > 1 && QByteArray(argv[1]) == "--japanese";
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal Qt"));
    auto *label =
        new QLabel(japanese ? QStringLiteral("前回チェック時間") : QStringLiteral("Hello"));
    if (japanese) {
        const QFont mincho(QStringLiteral("IPAPMincho"), 18);
        window.menuBar()->setFont(QFont(QStringLiteral("IPAPMincho")));
        label->setFont(mincho);
    }
    window.menuBar()->addAction(japanese ? QStringLiteral("終了") : QStringLiteral("Quit"), &app,
                                &QApplication::quit);
    window.setCentralWidget(label);
    window.show();
    return QApplication::exec();
}
