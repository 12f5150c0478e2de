/*
 * Defines the session's log category, with debug messages off by default.
 */
#include "session/Logging.h"

Q_LOGGING_CATEGORY(lcSession, "tellwick.session", QtInfoMsg)
