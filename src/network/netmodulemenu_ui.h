#pragma once
// The Tools menu's "Trevalo-3&E" entries of the main window: search, IP
// assignment and network settings of the Ethernet model's network module.
// Owns the three dialogs; the main window creates one of these and forgets it.

#include <QObject>

class TAssignIPDlg;
class TMainForm;
class TNetworkDlg;
class TUserDialogs;
class TXPortListDlg;

class TNetModuleMenu : public QObject
{
    Q_OBJECT
public:
    TNetModuleMenu(TMainForm &form, TUserDialogs &dialogs);

    TXPortListDlg &listDialog() { return *m_list; }
    TAssignIPDlg &assignDialog() { return *m_assign; }
    TNetworkDlg &networkDialog() { return *m_network; }

    void miTrevalo3EClick();
    void miSearch3EClick();
    void miAssignIPClick();
    void miNetworkSetupClick();

private:
    TMainForm &m_form;
    TUserDialogs &m_dialogs;
    TAssignIPDlg *m_assign;
    TXPortListDlg *m_list;
    TNetworkDlg *m_network;
};
