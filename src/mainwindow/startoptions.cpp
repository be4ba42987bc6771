/*
 * Parses the desktop program's command line with QCommandLineParser into TStartOptions. It returns
 * a text for an error, a help or a version request, and nullopt when the window may start. Only
 * options given on the line overwrite the caller's values, except serialPort and connect, which
 * are always set.
 */
#include "mainwindow/startoptions.h"

#include <QCommandLineParser>

std::optional<QString> ParseStartOptions(const QStringList &arguments, TStartOptions &options, bool *helpOrVersion)
{
    if (helpOrVersion)
        *helpOrVersion = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configuration and monitoring of Trevalo-3 multiplexers."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption choice({QStringLiteral("c"), QStringLiteral("choice")},
                                    QStringLiteral("Connection to choose, as the port box shows it: \"UDP All\", "
                                                   "\"UDP\", \"TCP\" or a serial port."),
                                    QStringLiteral("caption"));
    const QCommandLineOption host({QStringLiteral("H"), QStringLiteral("host")},
                                  QStringLiteral("Host address of a network connection."), QStringLiteral("address"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Network port (10110 by default)."), QStringLiteral("port"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Offer this serial device as a connection choice too."),
                                    QStringLiteral("path"));
    const QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("Connect once the window is shown."));
    parser.addOptions({choice, host, port, serial, connect});

    if (!parser.parse(arguments))
        return parser.errorText();
    // Help and version are checked before positional arguments, so "--help extra" still shows
    // help.
    if (parser.isSet(help) || parser.isSet(version)) {
        if (helpOrVersion)
            *helpOrVersion = true;
        // The version text reads QCoreApplication::applicationVersion, so it is empty unless that
        // was set before parsing.
        return parser.isSet(help) ? parser.helpText() : QStringLiteral("tvlconfig3 ") + QCoreApplication::applicationVersion();
    }
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument: ") + parser.positionalArguments().constFirst();
    if (parser.isSet(choice))
        options.choice = parser.value(choice);
    if (parser.isSet(host))
        options.host = parser.value(host);
    if (parser.isSet(port))
        options.port = parser.value(port);
    // The value of an option not given is an empty string, which StartSerialPorts takes as no
    // extra port.
    options.serialPort = parser.value(serial);
    options.connect = parser.isSet(connect);
    // A choice already in options counts too. Example: "--connect" alone is refused; "--connect -c
    // TCP" passes.
    if (options.connect && !options.choice)
        return QStringLiteral("--connect needs a connection (--choice)");
    return std::nullopt;
}
