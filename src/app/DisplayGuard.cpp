/*
 * Swaps in a Qt message handler for the guard's lifetime. The handler queues messages in held(),
 * except a fatal one about the platform plugin, which ends the process; the destructor replays the
 * queue.
 */
#include "app/DisplayGuard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<Held>& held()
{
    static QList<Held> messages;
    return messages;
}

// One slot shared by all guards, so their lifetimes must not overlap.
QtMessageHandler previous = nullptr;

QByteArray displayName()
{
    if (qEnvironmentVariableIsSet("DISPLAY"))
        return "the display \"" + qgetenv("DISPLAY") + "\" does not answer";
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return "the display \"" + qgetenv("WAYLAND_DISPLAY") + "\" does not answer";
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

void guarded(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        // With DISPLAY set to ":9" the line names ":9", even if WAYLAND_DISPLAY is set too.
        std::fprintf(stderr, "tellwick: %s; run it in a desktop session\n", displayName().constData());
        std::_Exit(1);
    }
    held().append({type, QByteArray(context.category), text});
}

} // namespace

DisplayGuard::DisplayGuard()
{
    previous = qInstallMessageHandler(guarded);
}

DisplayGuard::~DisplayGuard()
{
    // Restored before the replay; otherwise guarded() would append the messages to the list being
    // walked.
    qInstallMessageHandler(previous);
    for (const Held& message : std::as_const(held())) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held().clear();
}
