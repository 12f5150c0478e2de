#pragma once

#include <QFlags>
#include <QVariantMap>

#include <functional>

// What the agent is asked to allow: the bits the platform's notification centre uses.
enum class AuthorizationOption { Badge = 1, Sound = 2, Alert = 4 };
Q_DECLARE_FLAGS(AuthorizationOptions, AuthorizationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(AuthorizationOptions)

// How a notification is shown while the application is frontmost.
enum class PresentationOption { Badge = 1, Sound = 2, List = 8, Banner = 16 };
Q_DECLARE_FLAGS(PresentationOptions, PresentationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PresentationOptions)

// Receives the notification centre's calls, on a thread of the centre's choosing.
class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;

    // A notification arrives while the application is frontmost.
    virtual PresentationOptions willPresent(const QVariantMap& userInfo) = 0;
    // The agent responded to (opened) a notification; `completionHandler` must be called once.
    virtual void didReceive(const QVariantMap& userInfo, const std::function<void()>& completionHandler) = 0;
};

// The desktop's notification centre, as the push manager needs it.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    virtual void setDelegate(NotificationCenterDelegate* delegate) = 0;
    // Asks the agent for permission. `completion` is called once, on any thread, with whether it
    // was granted; an error of the request counts as not granted.
    virtual void requestAuthorization(AuthorizationOptions options,
                                      std::function<void(bool granted)> completion) = 0;
};
