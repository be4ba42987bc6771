#pragma once
// Command-line options of the desktop program: which connection to choose
// and whether to connect once the window is up.

#include <QString>
#include <QStringList>
#include <optional>

struct TStartOptions {
    std::optional<QString> choice; // caption in the port box: "TCP", "UDP", a serial port
    std::optional<QString> host;
    std::optional<QString> port;
    QString serialPort;            // an extra serial port, e.g. a pseudo-terminal
    bool connect = false;
};

// arguments include the program name. Returns the text to show on error;
// help and version requests come back as text with helpOrVersion set.
std::optional<QString> ParseStartOptions(const QStringList &arguments, TStartOptions &options,
                                         bool *helpOrVersion = nullptr);
