/*
 * Defines the tvl.gui logging category that runGuarded writes errors to.
 */
#include "mainwindow/guard.h"

Q_LOGGING_CATEGORY(lcGui, "tvl.gui")
