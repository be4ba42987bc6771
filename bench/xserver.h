#pragma once
// A private X server (Xvfb) for the benchmarks that run the window as a
// process the way a user's desktop would show it, and a watch on it that
// tells when a window is mapped.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <memory>

class TXServer
{
public:
    TXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        // Xvfb picks a free display itself and writes its number once it
        // accepts clients.
        m_process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000)) return;
        QByteArray number;
        while (!number.contains('\n') && m_process.waitForReadyRead(10000))
            number += m_process.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return;
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~TXServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    TXServer(const TXServer &) = delete;
    TXServer &operator=(const TXServer &) = delete;

    // Empty when Xvfb is missing or did not start.
    const QString &display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// Watches the root window of a display for the first top-level window that
// is mapped. Start it before the program whose window it waits for.
class TMapWatch
{
public:
    explicit TMapWatch(const QString &display);
    ~TMapWatch();
    TMapWatch(const TMapWatch &) = delete;
    TMapWatch &operator=(const TMapWatch &) = delete;

    bool ok() const;
    // Waits until a window is mapped; false when none was in time.
    bool waitForMap(std::chrono::milliseconds timeout);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
