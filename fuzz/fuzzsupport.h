#pragma once
// What the targets that need Qt's event machinery share: one application
// object, and silence, so that the logging of millions of runs does not
// drown the fuzzer's own reports.

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

inline void FuzzQuietMessages(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg)
        std::abort();
}

inline void FuzzStartApplication(int *argc, char ***argv)
{
    qInstallMessageHandler(FuzzQuietMessages);
    static QCoreApplication app(*argc, *argv);
}

// Hard failure with a reason the crash report shows.
[[noreturn]] inline void FuzzFail(const char *why)
{
    fprintf(stderr, "fuzz check failed: %s\n", why);
    std::abort();
}
#define FUZZ_CHECK(cond)                                                                                    \
    do {                                                                                                    \
        if (!(cond))                                                                                        \
            FuzzFail(#cond);                                                                                \
    } while (0)
