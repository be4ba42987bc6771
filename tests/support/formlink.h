#pragma once
// The main window connects to the simulated multiplexer's TCP port on
// loopback, as a user would: address, port, the TCP choice, Connect.

#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"

#include <QLineEdit>
#include <QString>

inline void connectOverTcp(TMainForm &form, quint16 port)
{
    const TMainFormUi &ui = form.ui();
    ui.edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    ui.edtMuxPort->setText(QString::number(port));
    form.selectConnection(QStringLiteral("TCP"));
    form.btnConnectClick();
}
