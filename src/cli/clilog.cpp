/*
 * Defines the tool's log category, shown from warnings upward by default.
 */
#include "cli/clilog.h"

Q_LOGGING_CATEGORY(lcCli, "tvl.cli", QtWarningMsg)
