#pragma once
// Saving a window's picture for the README, once its last changes are painted.

#include "../tests/support/eventwait.h"
#include "../tests/support/formlink.h"

#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <optional>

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

// The folder named on the command line; none, after a usage line, when the
// program was not given exactly one.
inline std::optional<QDir> shotsFolder(const char *program)
{
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", program);
        return std::nullopt;
    }
    return QDir(args.at(1));
}

// A picture taker keeps its settings in a folder of its own, never the user's.
struct TScratchSettings {
    QTemporaryDir dir;
    TScratchSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path()); }
};

