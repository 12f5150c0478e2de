/*
 * Connects the platform's notification services to the application. start() leads from permission
 * to registration to a stored device token, while a tap on a notification leads to a checked
 * conversation id and onOpenConversation. Calls that may arrive on other threads are passed to the
 * manager's own thread before they touch its fields. The centre must be set before start(), which
 * otherwise does nothing.
 */
#include "push/PushManager.h"

#include "push/ConversationId.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

PushManager& PushManager::shared()
{
    // Never deleted, so the delegate pointer and the captured `this` stay valid until the process
    // ends.
    static PushManager* instance = new PushManager;
    return *instance;
}

PushManager::PushManager() : m_registrar(std::make_shared<NoRemoteNotifications>())
{
    // The centre may call from another thread, possibly first; the fields live on the main thread.
    if (auto* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

void PushManager::start()
{
    if (!m_center)
        return;
    m_center->setDelegate(this);
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the centre may have been replaced by null while this call was
            // queued.
            if (!m_center)
                return;
            m_center->requestAuthorization(
                AuthorizationOption::Alert | AuthorizationOption::Sound | AuthorizationOption::Badge,
                [this](bool granted) {
                    // The answer may come on any thread; this brings it back to the manager's.
                    QMetaObject::invokeMethod(this, [this, granted] { authorisationAnswered(granted); });
                });
        },
        Qt::QueuedConnection);
}

void PushManager::authorisationAnswered(bool granted)
{
    if (!granted || !m_registrar)
        return;
    m_registrar->registerForRemoteNotifications([this](const QByteArray& token) { received(token); },
                                                [](const QString&) {});
}

void PushManager::received(const QByteArray& deviceToken)
{
    // Stored before the callback, so deviceToken() already returns the new value there. Bytes 0A
    // FF become "0aff".
    m_deviceToken = QString::fromLatin1(deviceToken.toHex());
    if (onDeviceToken)
        onDeviceToken(*m_deviceToken);
}

void PushManager::handleTap(const QVariantMap& userInfo)
{
    const auto it = userInfo.constFind(QStringLiteral("conversationId"));
    // toString() would turn a number into text, so only a real string is accepted.
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::QString)
        return;
    if (!isPlausibleConversationId(it->toString()))
        return;
    if (onOpenConversation)
        onOpenConversation(it->toString());
}

PresentationOptions PushManager::willPresent(const QVariantMap&)
{
    return PresentationOption::Banner | PresentationOption::Sound;
}

void PushManager::didReceive(const QVariantMap& userInfo, const std::function<void()>& completionHandler)
{
    // userInfo is copied, since the reference may be gone when the queued call runs. The
    // completion handler does not wait for the tap to be handled.
    QMetaObject::invokeMethod(
        this, [userInfo] { PushManager::shared().handleTap(userInfo); }, Qt::QueuedConnection);
    completionHandler();
}

void PushManager::setNotificationCenter(std::shared_ptr<NotificationCenter> center)
{
    m_center = std::move(center);
}

void PushManager::setRegistrar(std::shared_ptr<RemoteNotificationRegistrar> registrar)
{
    m_registrar = std::move(registrar);
}
