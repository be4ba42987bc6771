#pragma once
// Saving a window's picture for the README, once its last changes are painted.

#include "../tests/support/eventwait.h"

#include <QString>
#include <QWidget>
#include <cstdio>

inline bool saveShot(QWidget &window, const QString &path, const char *program)
{
    runEventsFor(300);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}
