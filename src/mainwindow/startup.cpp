/*
 * Applies startup settings: the program's identity, the serial ports to offer, and the
 * command-line address, port and connection choice on the main window.
 */
#include "mainwindow/startup.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "ui/version.h"

#include <QCoreApplication>
#include <QLineEdit>

void SetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kelvaro"));
    QCoreApplication::setApplicationName(QStringLiteral("TVLConfig3"));
    QCoreApplication::setApplicationVersion(ProgramVersionText());
}

QList<TSerialPortEntry> StartSerialPorts(const TStartOptions &options)
{
    QList<TSerialPortEntry> ports = SystemSerialPorts();
    if (!options.serialPort.isEmpty())
        ports.append({QString(), options.serialPort});
    return ports;
}

std::optional<QString> ApplyStartOptions(TMainForm &form, const TStartOptions &options)
{
    // Address and port go in first, so they are already in the fields when the choice is selected;
    // they stay set even when the choice is refused.
    if (options.host)
        form.ui().edtMuxIP->setText(*options.host);
    if (options.port)
        form.ui().edtMuxPort->setText(*options.port);
    if (options.choice && !form.selectConnection(*options.choice))
        return QStringLiteral("No connection choice \"%1\"").arg(*options.choice);
    return std::nullopt;
}
