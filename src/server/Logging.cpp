#include "server/Logging.h"

Q_LOGGING_CATEGORY(lcApi, "tellwick.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSocket, "tellwick.socket", QtInfoMsg)
