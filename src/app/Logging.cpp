/*
 * Defines the lcApp category, with debug messages off by default.
 */
#include "app/Logging.h"

Q_LOGGING_CATEGORY(lcApp, "tellwick.app", QtInfoMsg)
