// tellwick: the agent's desktop client.
#include "app/TellwickApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    configureApplication();
    const QStringList links = QApplication::arguments().mid(1);

    TellwickApp app;
    app.newWindow();
    app.openLinks(links);
    return QApplication::exec();
}
