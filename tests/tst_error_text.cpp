// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// The Japanese reasons that the platform layer gives for system errors.
#include "platform/error_text.h"

#include <QTest>
#include <cstring>

using namespace korrivel;

class ErrorTextTest : public QObject
{
    Q_OBJECT
private slots:
    void reasonsAreJapanese_data();
    void reasonsAreJapanese();
};

void ErrorTextTest::reasonsAreJapanese_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no space") << ENOSPC << "ディスクの空きが足りません";
    QTest::newRow("file too large") << EFBIG << "ディスクの空きが足りません";
    QTest::newRow("permission") << EACCES << "権限がありません";
    QTest::newRow("operation not permitted") << EPERM << "権限がありません";
    QTest::newRow("folder gone") << ENOENT << "フォルダーがありません";
    QTest::newRow("read-only file system") << EROFS << "読み取り専用";
    QTest::newRow("I/O error") << EIO << "入出力エラー";
}

void ErrorTextTest::reasonsAreJapanese()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    const QString text = platform::describeError(error);
    QVERIFY2(text.contains(reason), qPrintable(text));
    // The system's own words follow in brackets.
    QVERIFY2(text.endsWith(QStringLiteral("（%1）").arg(QString::fromLocal8Bit(strerror(error)))),
             qPrintable(text));
}

QTEST_GUILESS_MAIN(ErrorTextTest)
#include "tst_error_text.moc"
