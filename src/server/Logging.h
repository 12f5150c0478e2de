#pragma once

#include <QLoggingCategory>

// Diagnostics of server access. Never a token, a password, a query or a message body.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcSocket)
