#pragma once

#include <QLoggingCategory>

// Diagnostics of the session store. Never a token, a password or a message body.
Q_DECLARE_LOGGING_CATEGORY(lcSession)
