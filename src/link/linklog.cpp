/*
 * Defines the link's logging category, with debug messages off by default.
 */
#include "link/linklog.h"

Q_LOGGING_CATEGORY(lcLink, "tvl.link", QtInfoMsg)
