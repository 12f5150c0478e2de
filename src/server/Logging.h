#pragma once

#include <QLoggingCategory>

// Every diagnostic category of the client, one per layer, declared here in the lowest library that
// logs so that each layer above can use its own. Never a token, a password, a query or a message
// body.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcSocket)
Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcAttachment)
