// Usage: icon_png OUT.png. Writes the program's icon as a PNG for the desktop's icon theme.
#include "resources/korrivel_icon.xpm"

#include <QImage>

int main(int argc, char *argv[])
{
    return argc == 2 && QImage(korrivel_icon_xpm).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
