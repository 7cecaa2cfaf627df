#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace korrivel::look {

// Layouts are drawn in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return twips / kTwipsPerPixel;
}
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);
QPoint twipsPoint(int left, int top);

inline const QColor kGreen{0x00, 0xFF, 0x00};
inline const QColor kRed{0xFF, 0x00, 0x00};
inline const QColor kCyan{0x00, 0xFF, 0xFF};
inline const QColor kYellow{0xFF, 0xFF, 0x00};
inline const QColor kBlue{0x00, 0x00, 0xFF};

// The two Mincho faces the windows ask for by name; registerFontSubstitutes() maps them onto
// what is installed.
inline const QString kProportionalMincho = QStringLiteral("ＭＳ Ｐ明朝");
inline const QString kMincho = QStringLiteral("ＭＳ 明朝");
void registerFontSubstitutes();
QFont minchoFont(const QString &family, qreal points, bool bold);

enum class Border
{
    None,
    Single
};

struct LabelLook
{
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    Border border = Border::None;
    std::optional<QColor> background; // none: transparent
    std::optional<QColor> text;       // none: the default text colour
};

// A label that centres the font's em square rather than its taller line box: a 24 pt Mincho
// line is 35 pixels, more than the 31 pixels inside a framed 33-pixel label, and QLabel would
// clip the tops of the glyphs or push them down.
class Label : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label placed in twips, as the layout tables give it.
QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text,
                  const LabelLook &look);

void setBackground(QWidget *widget, const QColor &colour);

// A push button that Enter and Return press as well as Space, without being any window's
// default button.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    PushButton(const QString &text, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A push button placed in twips.
PushButton *makeButton(QWidget *parent, const char *name, QRect geometry, const QString &text,
                       const QFont &font);

// A warning over parent that does not block: the windows behind it go on working.
void openWarning(QWidget *parent, const char *name, const QString &title, const QString &text);

} // namespace korrivel::look
