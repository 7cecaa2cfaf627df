// Must not compile: settings/ and platform/ see Qt Core only.
#include "settings/settings.h"

#include <QWidget>

int main()
{
    return 0;
}
