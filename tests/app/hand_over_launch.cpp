// A later launch in miniature: hands its arguments to the running instance named by the first one.
// Exits 0 when they were taken, 1 when no instance took them.
#include "app/SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    const QString service = arguments.takeFirst();
    return QCoro::waitFor(SingleInstance::handOver(arguments, QDBusConnection::sessionBus(), service)) ? 0 : 1;
}
