/*
 * Defines the logging categories; all but lcAttachment leave debug messages off unless logging
 * rules enable them.
 */
#include "server/Logging.h"

Q_LOGGING_CATEGORY(lcApi, "tellwick.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSocket, "tellwick.socket", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "tellwick.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "tellwick.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAttachment, "tellwick.attachment")
