// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Under a dark theme (light text on dark windows) every text drawn on one of the windows'
// fixed colours must keep a fixed dark text colour, never the theme's light one.
#include "program.h"
#include "resources/look.h"
#include "widgets/application.h"

#include <QApplication>
#include <QGroupBox>
#include <QPalette>
#include <QRadioButton>
#include <QTest>
#include <cmath>

using namespace korrivel;
using namespace korrivel::testing;

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear first, then weighted by
// how bright the eye finds it. The weights add up to 1, so black gives 0 and white gives 1.
double luminance(QColor c)
{
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The WCAG contrast ratio. The lighter colour goes on top whichever argument it is, so the order
// of a and b does not matter; the result runs from 1 for equal colours to 1.05 / 0.05 = 21 for
// black and white.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The mean colour of the pixels in area that stand out from background: the text's strokes.
bool textColour(const QImage &image, QRect area, QColor background, QColor *text)
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            // The sum of the three channel differences runs from 0 to 765. Faint antialiased edges
            // fall under the limit and do not pull the mean towards the background: on white, a
            // grey of 215 counts (3 * 40 = 120), one of 216 does not.
            if (distance < 120)
                continue;
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++count;
        }
    }
    // A few stray pixels are not text. This also keeps the division below from a count of 0, and
    // leaves *text as it was.
    if (count < 10)
        return false;
    *text = QColor::fromRgbF(float(r / count), float(g / count), float(b / count));
    return true;
}

} // namespace

// Qt Test pairs the _data slot with the test slot by name and runs the test once for each row;
// initTestCase runs once, before them all.
class DarkThemeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textOnFixedColoursStaysDark_data();
    void textOnFixedColoursStaysDark();
};

void DarkThemeTest::initTestCase()
{
    // The application's palette is set before the bootstrap and before any window is made, so they
    // all start from the dark theme. The Disabled group keeps its default colours.
    QPalette dark;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::WindowText, Qt::white);
        dark.setColor(group, QPalette::Base, QColor(0x10, 0x10, 0x10));
        dark.setColor(group, QPalette::Text, Qt::white);
        dark.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::ButtonText, Qt::white);
    }
    QApplication::setPalette(dark);
    widgets::bootstrapApplication();
}

void DarkThemeTest::textOnFixedColoursStaysDark_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QColor>("background");
    for (const char *label : {"Label1", "Label4", "Label6", "Label7", "Label8"})
        QTest::addRow("main window %s", label)
            << "Form1" << label << (QByteArray(label) == "Label1" ? look::kCyan : look::kGreen);
    for (const char *label : {"Label1", "Label2", "Label3", "Label4"})
        QTest::addRow("alert %s", label) << "Form2" << label << look::kGreen;
    for (const char *label : {"Label1", "Label5"})
        QTest::addRow("settings %s", label) << "Form3" << label << look::kYellow;
    QTest::newRow("settings Label3, on the window") << "Form3"
                                                    << "Label3" << look::kCyan;
    QTest::newRow("settings Option2") << "Form3"
                                      << "Option2" << look::kCyan;
    QTest::newRow("settings Frame1's caption") << "Form3"
                                               << "Frame1" << look::kCyan;
}

// Renders one window, averages the strokes inside one control and compares them with the fixed
// colour the row names.
void DarkThemeTest::textOnFixedColoursStaysDark()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QColor, background);
    StoredSettings record = defaultSettings();
    record.IntervalMinutes = 5;
    record.DisplayText1 = QStringLiteral("ログが更新されました");
    record.DisplayText2 = QStringLiteral("すぐに");
    record.DisplayText3 = QStringLiteral("確認してください");
    Program program(record);
    program.choose("M4"); // before Start: the settings window
    program.choose("M5"); // the time, the interval and the count shown
    QWidget *shown = program.form.get();
    if (window == "Form2")
        shown = ShowAlert(program.form.get(), [] {},
                          {program.launches, *program.notices, program.windows});
    else if (window == "Form3")
        shown = program.settingsWindow();
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    // Found by object name, so the names in the rows must match those the windows give their
    // controls.
    QWidget *widget = shown->findChild<QWidget *>(control);
    QVERIFY(widget);
    // In the window's coordinates, since the picture taken below is of the whole window.
    QRect area(widget->mapTo(shown, QPoint(0, 0)), widget->size());
    if (control == "Frame1") // its caption, above the frame's panel
        area.setHeight(widget->fontMetrics().height());
    // A border differs from the background too and would be averaged in as if it were text.
    area.adjust(2, 2, -2, -2); // inside any border
    const QImage image = shown->grab().toImage();
    QColor text;
    QVERIFY2(textColour(image, area, background, &text), "no text drawn");
    // 4.5 is WCAG's minimum for normal text. On pure cyan (luminance 0.787), white text reaches
    // only 1.05 / 0.837 = 1.25, while black reaches 0.837 / 0.05 = 16.7.
    const double ratio = contrast(text, background);
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("text %1 on %2: contrast %3:1")
                                          .arg(text.name(), background.name())
                                          .arg(ratio, 0, 'f', 2)));
}

QTEST_MAIN(DarkThemeTest)
#include "tst_dark_theme.moc"
