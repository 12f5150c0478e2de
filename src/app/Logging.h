#pragma once

#include <QLoggingCategory>

// Diagnostics of the application shell. Never a token, a password or a message body.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
