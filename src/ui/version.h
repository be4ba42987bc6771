#pragma once
// The program's own version, "major.minor.release".

#include <QString>

inline QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(TVL_VERSION_MAJOR).arg(TVL_VERSION_MINOR).arg(TVL_VERSION_PATCH);
}

// The application title: the caption of plain messages and of the error
// display.
inline QString ApplicationTitle()
{
    return QStringLiteral("TVL-Config3");
}
