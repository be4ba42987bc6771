/*
 * Supplies the filter lists of the main window's file dialogs and adds a default extension to a
 * bare name.
 */
#include "ui/userdialogs.h"

#include <QFileInfo>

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

QString WithDefaultExtension(const QString &fileName, const QString &extension)
{
    // Only the name part is checked for a dot, so "dir.v2/boat" becomes "dir.v2/boat.ini"; an
    // empty name (a cancel) stays empty.
    if (fileName.isEmpty() || QFileInfo(fileName).fileName().contains(QLatin1Char('.')))
        return fileName;
    return fileName + QLatin1Char('.') + extension;
}
