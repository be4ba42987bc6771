#pragma once
// The configuration pages' control logic of the main window, one controller
// per page, with the File menu's configuration commands and the factory
// reset.

#include <QObject>

class TConfigFileMenu;
class TInputsControl;
class TMainForm;
class TN2KControl;
class TOptionsControl;
class TTablesControl;
class TUserDialogs;

class TConfigControls : public QObject
{
    Q_OBJECT
public:
    TConfigControls(TMainForm &form, TUserDialogs &dialogs);

    // Shows the whole model (ApplyConfig without the window's own parts).
    void apply();
    // The device reported NMEA 2000 addresses or instances.
    void applyN2K();

    void miResetFactorySettingsClick();

    TInputsControl &inputs() const { return *m_inputs; }
    TOptionsControl &options() const { return *m_options; }
    TTablesControl &tables() const { return *m_tables; }
    TN2KControl &n2k() const { return *m_n2k; }
    TConfigFileMenu &fileMenu() const { return *m_fileMenu; }

private:
    TMainForm &m_form;
    TUserDialogs &m_dialogs;
    TInputsControl *m_inputs;
    TOptionsControl *m_options;
    TTablesControl *m_tables;
    TN2KControl *m_n2k;
    TConfigFileMenu *m_fileMenu;
};
