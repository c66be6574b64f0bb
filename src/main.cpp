// The program: starts the application object, runs the window loop and ends it.

#include "app/ui/VessaApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Qt takes the C library's locale from the environment; numbers in files, reports and entry
    // checks are always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    CVessaApp app;
    app.UseQtServices();
    if (!app.InitInstance(QApplication::arguments().mid(1))) {
        app.ExitInstance();
        return 1;
    }
    QApplication::exec();
    return app.ExitInstance();
}
