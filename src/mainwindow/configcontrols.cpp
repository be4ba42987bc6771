/*
 * Builds one controller for each configuration page of the main window from a single shared page
 * context, plus the File menu's configuration commands, and wires the factory-reset menu item.
 * apply() has each page controller show the model in turn, while applyN2K() refreshes only the
 * NMEA 2000 page. Menu handlers run through runGuarded with the dialogs, as the File menu's do.
 */
#include "mainwindow/configcontrols.h"
#include "mainwindow/configfilemenu.h"
#include "mainwindow/guard.h"
#include "mainwindow/inputscontrol.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainformui.h"
#include "mainwindow/n2kcontrol.h"
#include "mainwindow/optionscontrol.h"
#include "mainwindow/tablescontrol.h"
#include "nmea/pklv.h"
#include "session/session.h"
#include "ui/userdialogs.h"

#include <QAction>

TConfigControls::TConfigControls(TMainForm &form, TUserDialogs &dialogs)
    : QObject(&form), m_form(form), m_dialogs(dialogs)
{
    const TMainFormUi &u = form.ui();
    // Every page controller gets this same context: the model, the session, the dialogs, and a
    // callback that calls the form's UpdateMainWindow.
    const TPageContext context{form.config(), form.session(), dialogs, [&form] { form.UpdateMainWindow(); }};
    m_inputs = new TInputsControl(*u.tabInputs, context, this);
    m_options = new TOptionsControl(form, *u.tabOptions, context, this);
    // The tables controller spans the routing, Modbus and AIS/MOB tabs and the page control, and
    // gets a callback that switches the form's controls on or off.
    m_tables = new TTablesControl(*u.PageControl, *u.tabRouting, *u.tabModbus, *u.tabAISMob, context,
                                  [&form](bool enable) { form.SetControlsEnabled(enable); }, this);
    m_n2k = new TN2KControl(*u.tabNMEA2000, context, this);
    // Not given this as parent: its own constructor makes the form its parent.
    m_fileMenu = new TConfigFileMenu(form, form.config(), form.session(), dialogs);
    connect(u.miResetFactorySettings, &QAction::triggered, this,
            [this] { runGuarded(m_dialogs, [this] { miResetFactorySettingsClick(); }); });
}

void TConfigControls::apply()
{
    m_inputs->apply();
    m_options->apply();
    m_tables->apply();
    m_n2k->apply();
}

void TConfigControls::applyN2K()
{
    m_n2k->apply();
}

void TConfigControls::miResetFactorySettingsClick()
{
    // The reset is sent only on a yes; the configuration is read back in either case.
    if (m_dialogs.question(QStringLiteral("This will restore the factory settings\rof the multiplexer. "
                                                 "Do you really want to proceed?")))
        m_form.session().SendSentence(CmdFactoryReset());
    // Whatever the answer, the window shows what the device holds now.
    m_form.btnReadConfigClick();
}
