#include "resources/look.h"

#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>

namespace korrivel::look {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

QSize twipsSize(int width, int height)
{
    return QSize(px(width), px(height));
}

QPoint twipsPoint(int left, int top)
{
    return QPoint(px(left), px(top));
}

void registerFontSubstitutes()
{
    // IPA's Mincho faces (fonts-ipafont-mincho) first, then other Japanese serif faces that
    // may be installed, so that Japanese text never shows as boxes.
    const QStringList serifFallbacks{QStringLiteral("IPAexMincho"),
                                     QStringLiteral("Noto Serif CJK JP"),
                                     QStringLiteral("TakaoMincho"), QStringLiteral("IPAPGothic"),
                                     QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(kProportionalMincho,
                               QStringList{QStringLiteral("IPAPMincho")} + serifFallbacks);
    QFont::insertSubstitutions(kMincho, QStringList{QStringLiteral("IPAMincho")} + serifFallbacks);
}

QFont minchoFont(const QString &family, qreal points, bool bold)
{
    QFont font(family);
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Buttons fill with the Button role, other widgets with Window.
    palette.setColor(widget->backgroundRole(), colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel *makeLabel(QWidget *parent, const char *name, QRect geometry, const QString &text,
                  const LabelLook &look)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(look.font);
    label->setAlignment(look.alignment | Qt::AlignVCenter);
    if (look.border == Border::Single) {
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
    }
    if (look.background)
        setBackground(label, *look.background);
    if (look.text) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *look.text);
        label->setPalette(palette);
    }
    return label;
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));

    const QFontMetrics metrics(font());
    const int em = QFontInfo(font()).pixelSize();
    const int baseline = area.top() + (area.height() - em) / 2 + metrics.ascent();
    const int width = metrics.horizontalAdvance(text());
    int x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - width;
    painter.drawText(QPoint(x, baseline), text());
}

PushButton::PushButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key presses once, as Space does: no editor per key repeat.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

PushButton *makeButton(QWidget *parent, const char *name, QRect geometry, const QString &text,
                       const QFont &font)
{
    auto *button = new PushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFont(font);
    return button;
}

void openWarning(QWidget *parent, const char *name, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // What the user typed is shown as typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    // Modeless: the main window's commands, its close box and Exit keep working meanwhile.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace korrivel::look
