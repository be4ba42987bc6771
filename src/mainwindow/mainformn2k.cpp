// The NMEA 2000 device list in the window: created with it, fed by the
// session, shown by the Device List button; its converter notice switches
// input 1; the routing grid's Device column and route capture read it.

#include "mainwindow/configcontrols.h"
#include "mainwindow/guard.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/routedevices.h"
#include "mainwindow/tablepages.h"
#include "mainwindow/tablescontrol.h"
#include "n2k/deviceinfoform_ui.h"
#include "n2k/devicelist.h"
#include "n2k/devicelistform_ui.h"
#include "n2k/n2kbus_link.h"

#include <QPushButton>

void TMainForm::createN2K()
{
    m_n2kList = new TN2KDeviceList(this);
    m_n2kBus = std::make_unique<TN2KBusLink>(*m_n2kList, *m_session, *this);
    m_n2kInfoForm = new TN2KDeviceInfoForm(*m_n2kList, m_dialogs, this);
    m_n2kListForm = new TN2KDeviceListForm(
        *m_n2kList, *m_n2kInfoForm, m_dialogs,
        [this](const QByteArray &line) { m_n2kBus->write(line); }, this);
    connect(m_n2kList, &TN2KDeviceList::OnChange, this,
            [this] { runGuarded(m_dialogs, [this] { m_n2kListForm->UpdateView(); }); });
    // Direct: the list goes on with its scan only once input 1 is switched.
    connect(
        m_n2kList, &TN2KDeviceList::converterNotice, this,
        [this] { runGuarded(m_dialogs, [this] { converterNotice(); }); }, Qt::DirectConnection);
    new TRouteDevices(*m_ui->tabRouting->grid, m_configControls->tables().routeModel(), m_config,
                      *m_n2kList, *m_n2kListForm, m_dialogs, this);
    connect(m_ui->tabNMEA2000->btnShowN2KDevices, &QPushButton::clicked, this,
            [this] { runGuarded(m_dialogs, [this] { btnShowN2KDevicesClick(); }); });
}

void TMainForm::btnShowN2KDevicesClick()
{
    m_n2kListForm->Browse();
}

void TMainForm::n2kSentence(const TSentence &sentence)
{
    m_n2kBus->n2kSentence(sentence);
}

void TMainForm::n2kReset(bool scan)
{
    m_n2kBus->n2kReset(scan);
}
