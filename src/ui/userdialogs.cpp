#include "ui/userdialogs.h"

QStringList MainSaveFilters()
{
    return {QStringLiteral("Trevalo Configruation file (*.ini)"), QStringLiteral("Log file (*.txt)"),
            QStringLiteral("Any file (*.*)")};
}
