#pragma once
// What the benchmarks that drive the window in this process share: main()
// (offscreen unless told otherwise, settings in a scratch folder, the exit
// status that judge() decided), the window's connection to the simulated
// device, and a count of the lines the device sends.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../tests/support/formlink.h"
#include "judge.h"
#include "sim/simhost.h"

#include <atomic>

// Counts the lines the simulated device puts out (on the device's thread).
struct LineCounter {
    std::atomic<qint64> lines{0};
    void attach(TSimHost &sim)
    {
        sim.run([this](TSimDevice &d) {
            QObject::connect(&d, &TSimDevice::output, &d,
                             [this](const QByteArray &bytes) { lines += bytes.count('\n'); });
        });
    }
};


inline int runWindowBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchExitCode();
}
