// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// A text too wide for its label: drawn whole in a smaller font, or cut at its end below half
// the size, and read out whole. Measured on the alert's own labels, pixel by pixel.
#include "program.h"
#include "widgets/application.h"
#include "widgets/em_centred_label.h"

#include <QAccessible>
#include <QFontInfo>
#include <QTest>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// Columns of area in which anything darker than the fill is drawn: the text's ink.
std::pair<int, int> inkColumns(const QImage &image, QRect area)
{
    int left = -1;
    int right = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

QString logUpdated()
{
    return QStringLiteral("ログファイルが更新されました。確認してください。");
}
QString alphabet()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

} // namespace

class EmCentredLabelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { widgets::bootstrapApplication(); }
    void textIsShownWhole_data();
    void textIsShownWhole();
};

void EmCentredLabelTest::textIsShownWhole_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shrinks"); // drawn smaller than the label's font
    QTest::addColumn<bool>("cut");     // drawn cut at its end

    QTest::newRow("a text that fits keeps the label's font")
        << "Label1"
        << "ログが更新されました" << false << false;
    QTest::newRow("the Japanese example, framed") << "Label1" << logUpdated() << true << false;
    QTest::newRow("the Japanese example, unframed") << "Label2" << logUpdated() << true << false;
    QTest::newRow("letters and digits") << "Label3" << alphabet() << true << false;
    QTest::newRow("too long even at half the size")
        << "Label1" << logUpdated() + logUpdated() + logUpdated() << true << true;
}

void EmCentredLabelTest::textIsShownWhole()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, shrinks);
    QFETCH(bool, cut);
    StoredSettings record = defaultSettings();
    record.DisplayText1 = label == "Label1" ? text : QString();
    record.DisplayText2 = label == "Label2" ? text : QString();
    record.DisplayText3 = label == "Label3" ? text : QString();
    Program program(record);
    Form2 *alert =
        ShowAlert(program.form.get(), [] {}, {program.launches, *program.notices, program.windows});
    QVERIFY(QTest::qWaitForWindowExposed(alert));
    auto *shown = child<widgets::EmCentredLabel>(alert, label);

    const widgets::EmCentredLabel::Drawn drawn = shown->drawn();
    const int full = QFontInfo(shown->font()).pixelSize();
    const int used = QFontInfo(drawn.font).pixelSize();
    QCOMPARE(used < full, shrinks);
    QVERIFY2(2 * used >= full, qPrintable(QStringLiteral("%1 px of %2").arg(used).arg(full)));
    if (cut) {
        QVERIFY(drawn.text.endsWith(QChar(0x2026))); // …
        QVERIFY(text.startsWith(drawn.text.chopped(1)));
        QCOMPARE(used, (full + 1) / 2);
    } else {
        QCOMPARE(drawn.text, text);
    }
    // Read out whole, however it is drawn.
    QCOMPARE(shown->text(), text);
    QCOMPARE(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name), text);

    // The ink stays clear of the label's sides, centred: nothing of the text is cut off by
    // them (a text that overflows is clipped on both sides and its ink touches both).
    const QImage image = shown->grab().toImage();
    const QRect area = shown->contentsRect();
    const auto [left, right] = inkColumns(image, area);
    QVERIFY(left >= 0);
    const int before = left - area.left();
    const int after = area.right() - right;
    QVERIFY2(before > 0 && after > 0, qPrintable(QStringLiteral("ink from %1 to %2 in %3 to %4")
                                                     .arg(left)
                                                     .arg(right)
                                                     .arg(area.left())
                                                     .arg(area.right())));
    QVERIFY2(qAbs(before - after) <= full / 2,
             qPrintable(QStringLiteral("%1 px before, %2 after").arg(before).arg(after)));
}

QTEST_MAIN(EmCentredLabelTest)
#include "tst_em_centred_label.moc"
