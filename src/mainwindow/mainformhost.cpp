// What the session asks of the window.

#include "link/comm.h"
#include "mainwindow/logcontrol.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/viewerpanel.h"
#include "session/session.h"
#include "ui/amadvled.h"
#include "ui/stats.h"
#include "ui/userdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

void TMainForm::message(const QString &text, MessageKind kind)
{
    // A silent device looks the same whether the identification or a
    // command waited for it: the error display, as for any failed command.
    if (text == QLatin1String(NoResponseText))
        kind = Error;
    // A lost TCP link that is to be retried says so in the status bar: a
    // message box would stand in front of a window that has reconnected.
    if (text == QLatin1String(TcpLostText) && m_ui->chbReconnect->isChecked() && !m_session->isOpen()) {
        startReconnect(text + QLatin1Char('.'));
        return;
    }
    switch (kind) {
    case Information:
        m_dialogs.information(text);
        break;
    case Warning:
        m_dialogs.warning(text);
        break;
    case Error:
        m_dialogs.error(text);
        break;
    }
}

bool TMainForm::question(const QString &text)
{
    return m_dialogs.question(text);
}

void TMainForm::sentenceReceived(const TSentence &sentence)
{
    m_viewer->sentenceReceived(sentence);
}

void TMainForm::showSentence(const TSentence &sentence)
{
    m_viewer->ShowSentence(sentence);
}

void TMainForm::sentenceSent(const QByteArray &sentence)
{
    m_viewer->sentenceSent(sentence);
}

void TMainForm::refreshViewer()
{
    m_viewer->RefreshViewer();
    showDropped();
}

void TMainForm::showDropped()
{
    const quint64 dropped = m_link->droppedDatagrams();
    if (dropped == m_droppedShown)
        return;
    m_droppedShown = dropped;
    m_droppedPanel->setText(QStringLiteral("Dropped: %1 datagrams").arg(dropped));
    m_droppedPanel->setVisible(dropped > 0);
}

void TMainForm::setViewerGreyed(bool greyed)
{
    m_viewer->setGreyed(greyed);
}

void TMainForm::overflow(bool output1, bool output2)
{
    if (output1)
        m_ui->ldOverflow1->setLedOn(true);
    if (output2)
        m_ui->ldOverflow2->setLedOn(true);
}

void TMainForm::overflowOff()
{
    m_ui->ldOverflow1->setLedOn(false);
    m_ui->ldOverflow2->setLedOn(false);
}

void TMainForm::statistics(const QList<int32_t> &fields)
{
    m_stats->setValues(fields);
}

void TMainForm::logWritten(int32_t lines)
{
    m_logControl->lineWritten(lines);
}

// The firmware update's hooks are in mainformfirmware.cpp.
