/*
 * Wires the main window's Trevalo-3E menu entries to the search, IP assignment and network
 * settings dialogs, each created once in the constructor and then reused. Every handler runs
 * through runGuarded with the user dialogs. After the settings dialog is accepted, the main
 * window's connection type, host and port fields are updated from that dialog's controls.
 */
#include "network/netmodulemenu_ui.h"
#include "common/convert.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "network/assignipdlg_ui.h"
#include "network/networkdlg_ui.h"
#include "network/xportlistdlg_ui.h"
#include "session/session.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

TNetModuleMenu::TNetModuleMenu(TMainForm &form, TUserDialogs &dialogs)
    : QObject(&form), m_form(form), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("NetModuleMenu"));
    m_assign = new TAssignIPDlg(dialogs, form.progress(), &form);
    m_list = new TXPortListDlg(dialogs, *m_assign, form.progress(), &form);
    m_network = new TNetworkDlg(dialogs, form.progress(), &form);

    const TMainFormUi &u = form.ui();
    // Wraps a member handler into a slot that runs it inside runGuarded, so all four connections
    // share one pattern.
    const auto guarded = [this](void (TNetModuleMenu::*handler)()) {
        return [this, handler] { runGuarded(m_dialogs, [this, handler] { (this->*handler)(); }); };
    };
    connect(u.miTrevalo3E, &QMenu::aboutToShow, this, guarded(&TNetModuleMenu::miTrevalo3EClick));
    connect(u.miSearch3E, &QAction::triggered, this, guarded(&TNetModuleMenu::miSearch3EClick));
    connect(u.miAssignIP, &QAction::triggered, this, guarded(&TNetModuleMenu::miAssignIPClick));
    connect(u.miNetworkSetup, &QAction::triggered, this,
            guarded(&TNetModuleMenu::miNetworkSetupClick));
    // Called once here so the network setup entry's enabled state already matches the host field
    // before the menu first opens.
    miTrevalo3EClick();
}

void TNetModuleMenu::miTrevalo3EClick()
{
    const TMainFormUi &u = m_form.ui();
    const bool address = !u.edtMuxIP->text().isEmpty();
    u.miNetworkSetup->setEnabled(address);
    u.miNetworkSetup->setStatusTip(address ? QString() : QStringLiteral("Needs a host address"));
}

void TNetModuleMenu::miSearch3EClick()
{
    // The host field changes only when the list dialog was accepted with a non-empty selection.
    if (m_dialogs.exec(*m_list) == QDialog::Accepted && !m_list->selectedIP().isEmpty())
        m_form.ui().edtMuxIP->setText(m_list->selectedIP());
}

void TNetModuleMenu::miAssignIPClick()
{
    // Clearing the MAC field starts each assignment without the MAC of an earlier one.
    m_assign->edtMAC->clear();
    m_dialogs.exec(*m_assign);
}

void TNetModuleMenu::miNetworkSetupClick()
{
    const TMainFormUi &u = m_form.ui();
    if (u.edtMuxIP->text().isEmpty()) return;
    m_network->setModuleAddress(u.edtMuxIP->text());
    if (m_dialogs.exec(*m_network) != QDialog::Accepted) return;
    // The module now answers with its new settings: connect again with them.
    if (m_form.session().isOpen()) m_form.session().disconnectLink();
    m_form.selectConnection(m_network->rbTCP->isChecked() ? QStringLiteral("TCP")
                                                          : QStringLiteral("UDP"));
    if (m_network->edtIP->text() != QLatin1String("0.0.0.0"))
        u.edtMuxIP->setText(m_network->edtIP->text());
    // The port the module took: a number beyond 16 bits keeps its low bits.
    int32_t port = 0;
    const QString portText = m_network->edtPort->text();
    u.edtMuxPort->setText(tryStrToInt(portText.toLatin1(), port) ? QString::number(port & 0xFFFF)
                                                                 : portText);
    m_form.UpdateMainWindow();
}
