// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Reads the grabs that `make screenshots` makes and checks each window's size and colours, so
// that a layout regression fails.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One pixel to check: what names it in the test row, and at is counted from the top left of the
// client area, so colours() adds the menu bar's height for form1.
struct Probe
{
    const char *what;
    QPoint at;
    QRgb colour;
};

// Written as 0xAARRGGBB with full alpha, because the checks compare the whole QRgb and not just
// its lower 24 bits.
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kCyan = 0xFF00FFFF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kBlue = 0xFF0000FF;

// Looks for an exact match, so the blended pixels at a glyph's edge don't count. The area must lie
// inside the image; bottom() and right() are its last row and column, hence the <=.
bool containsColour(const QImage &image, QRect area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

// The share of area's pixels that are nearly black: the cores of the text's strokes.
double darkShare(const QImage &image, QRect area)
{
    // A grey below 51 is under a fifth of 255, which leaves out most blended edge pixels. The area
    // must not be empty, or the division below has a zero divisor.
    qint64 dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 51 ? 1 : 0;
    return double(dark) / double(area.width() * area.height());
}

// Rounds position and size separately: (24, 88, 425, 33) at 1.5 becomes (36, 132, 638, 50).
QRect scaled(QRect area, double scale)
{
    return QRect(qRound(area.x() * scale), qRound(area.y() * scale), qRound(area.width() * scale),
                 qRound(area.height() * scale));
}

} // namespace

class LooksTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void colours_data();
    void colours();
    void starsAreBlue();
    void japaneseTextIsDrawn();
    void boldAtEveryScale_data();
    void boldAtEveryScale();

private:
    // A grab that is missing or unreadable gives a null image of size 0×0, which the size checks
    // in initTestCase() catch.
    QImage grab(const QString &name) const { return QImage(m_dir.filePath(name + ".png")); }
    QTemporaryDir m_dir;
};

// Runs once before the other tests and fills m_dir with the 1× grabs they all read; if it fails,
// Qt Test runs none of them.
void LooksTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess tool;
    tool.start(QStringLiteral(SCREENSHOTS_TOOL), {QStringLiteral(SAMPLE_DATA), m_dir.path()});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(grab("form1").width(), 451);
    QVERIFY(grab("form1").height() > 254); // the client area and the menu bar above it
    QCOMPARE(grab("form2").size(), QSize(539, 441));
    QCOMPARE(grab("form3").size(), QSize(537, 380));
}

void LooksTest::colours_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("at"); // in the client area
    QTest::addColumn<uint>("colour");
    // form1's client area is 451×254, so (448, 251) lies as far from its last pixel (450, 253) as
    // (2, 2) does from the first. A transparent label must show the window's green.
    const Probe form1[] = {
        {"background", {2, 2}, kGreen},
        {"background at the bottom right", {448, 251}, kGreen},
        {"Label1", {11, 27}, kCyan},
        {"Label2", {11, 91}, kCyan},
        {"Label3", {315, 155}, kCyan},
        {"Label6 is transparent", {275, 27}, kGreen},
        {"Label7 is transparent", {211, 155}, kGreen},
    };
    const Probe form2[] = {
        {"background", {2, 2}, kRed},  {"between the text labels", {5, 130}, kRed},
        {"Label4", {10, 26}, kGreen},  {"Label1", {27, 91}, kGreen},
        {"Label2", {66, 146}, kGreen}, {"Label3", {91, 203}, kGreen},
        {"Label5", {10, 258}, kGreen}, {"Label6", {10, 386}, kGreen},
    };
    const Probe form3[] = {
        {"background", {2, 2}, kCyan},
        {"Label1", {11, 11}, kYellow},
        {"Label4", {11, 51}, kYellow},
        {"Label2", {11, 163}, kYellow},
        {"Label5", {11, 203}, kYellow},
        {"Label7", {11, 283}, kYellow},
        {"Frame1", {250, 130}, kCyan},
        {"Option2", {270, 116}, kCyan},
        {"Label3 is transparent", {360, 162}, kCyan},
    };
    // The arrays differ in length, so probes is a generic reference: it keeps the array type that
    // the range-for needs.
    const auto rows = [](const char *window, const auto &probes) {
        for (const Probe &p : probes)
            QTest::addRow("%s %s", window, p.what)
                << QString::fromLatin1(window) << p.at << uint(p.colour);
    };
    rows("form1", form1);
    rows("form2", form2);
    rows("form3", form3);
}

void LooksTest::colours()
{
    QFETCH(QString, window);
    QFETCH(QPoint, at);
    QFETCH(uint, colour);
    const QImage image = grab(window);
    // The menu bar takes whatever height the grab has beyond the 254 client rows. In a grab 276
    // high, that is 22, and the probe (2, 2) reads pixel (2, 24).
    const int menuHeight = window == "form1" ? image.height() - 254 : 0;
    const QRgb seen = image.pixel(at + QPoint(0, menuHeight));
    QVERIFY2(seen == colour, qPrintable(QStringLiteral("#%1 instead of #%2")
                                            .arg(seen & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                            .arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
}

// One blue pixel anywhere in each strip is enough, so the test doesn't depend on where the font
// puts the star.
void LooksTest::starsAreBlue()
{
    const QImage alert = grab("form2");
    for (const QRect stars :
         {QRect(8, 24, 521, 41), QRect(8, 256, 521, 41), QRect(8, 384, 521, 41)})
        QVERIFY(containsColour(alert, stars, kBlue));
}

void LooksTest::japaneseTextIsDrawn()
{
    // Text pixels inside the caption labels: black strokes, not just the fill.
    const QImage settings = grab("form3");
    QVERIFY(containsColour(settings, QRect(10, 10, 165, 21), 0xFF000000));
    const QImage alert = grab("form2");
    QVERIFY(containsColour(alert, QRect(30, 90, 400, 29), 0xFF000000));
}

void LooksTest::boldAtEveryScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("label"); // at 1×
    // The Mincho faces have no bold: Qt makes it up, and at 2× its drawing loses it.
    const QRect alertText(24, 88, 425, 33);   // the alert's first text, 24 pt
    // Both rectangles count from the top left of the whole grab, menu bar included, as darkShare()
    // gets them without the shift that colours() makes.
    const QRect mainCaption(10, 46, 204, 26); // 前回チェック時間, 18 pt
    for (const double scale : {1.5, 2.0, 3.0}) {
        QTest::addRow("alert text at %g×", scale) << scale << "form2" << alertText;
        QTest::addRow("main window caption at %g×", scale) << scale << "form1" << mainCaption;
    }
}

void LooksTest::boldAtEveryScale()
{
    QFETCH(double, scale);
    QFETCH(QString, window);
    QFETCH(QRect, label);
    QTemporaryDir dir;
    QProcess tool;
    // Only the tool's process gets the scale, on top of the inherited environment; Qt reads the
    // variable at startup.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(SCREENSHOTS_TOOL), {QStringLiteral(SAMPLE_DATA), dir.path()});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const QImage shown(dir.filePath(window + ".png"));
    // Shows that the scale took effect: form1 at 1.5 must be 677 wide, from 676.5.
    QCOMPARE(shown.width(), qRound(grab(window).width() * scale));

    // The bold text against its look at 1×.
    const double atOne = darkShare(grab(window), label);
    const double here = darkShare(shown, scaled(label, scale));
    // Without this floor a blank label at 1× would bring the limit below down to zero. Shares,
    // unlike pixel counts, can be compared across scales: 0.20 at 1× asks for more than 0.17 here.
    QVERIFY(atOne > 0.1);
    QVERIFY2(here > 0.85 * atOne,
             qPrintable(QStringLiteral("%1 at %2×, %3 at 1×").arg(here).arg(scale).arg(atOne)));
}

// No GUI application is needed: the windows live in the tool's process, and QImage works without
// one.
QTEST_GUILESS_MAIN(LooksTest)
#include "tst_looks.moc"
