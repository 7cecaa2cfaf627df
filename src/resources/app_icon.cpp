#include "resources/app_icon.h"

#include <QPixmap>

#include "resources/korrivel_icon.xpm"

namespace korrivel::look {

QIcon appIcon()
{
    return QIcon(QPixmap(korrivel_icon_xpm));
}

} // namespace korrivel::look
