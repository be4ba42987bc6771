#include "ui/userdialogs.h"

QStringList MainSaveFilters()
{
    return {QStringLiteral("Trevalo Configruation file (*.ini)"), QStringLiteral("Log file (*.txt)"),
            QStringLiteral("Any file (*.*)")};
}

QStringList MainOpenFilters()
{
    return {QStringLiteral("Trevalo Configuration (*.ini)"), QStringLiteral("Trevalo Firmware Image (*.tvl)"),
            QStringLiteral("WiFi Firmware Image (*.bin)"), QStringLiteral("Any file (*.*)")};
}
