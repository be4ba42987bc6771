#pragma once
#include "cli/cliargs.h"

#include <QString>

// The text of `tvlctl --help` (None) or `tvlctl COMMAND --help`.
QString HelpText(TCliRequest::Command command);
