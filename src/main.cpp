// The program: starts the application object, runs the window loop and ends it.

#include "app/ui/VessaApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CVessaApp app;
    app.UseQtServices();
    if (!app.InitInstance(QApplication::arguments().mid(1))) {
        app.ExitInstance();
        return 1;
    }
    QApplication::exec();
    return app.ExitInstance();
}
