#include "monitor/form1.h"
#include "resources/look.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    korrivel::look::registerFontSubstitutes();
    korrivel::Form1 form;
    form.show();
    return app.exec();
}
