// The configuration pages in the window: created with it, shown from the
// model once a configuration has been read.

#include "common/flagscope.h"
#include "mainwindow/configcontrols.h"
#include "mainwindow/mainform.h"
#include "mainwindow/pagerules.h"
#include "session/session.h"

void TMainForm::createConfigControls()
{
    m_configControls = new TConfigControls(*this, m_dialogs);
}

void TMainForm::ApplyConfig()
{
    // Only a configuration that has been read is shown: before that (while
    // identifying, monitoring only, after an unanswered read) the disabled
    // controls stay empty instead of showing values no device reported.
    if (!m_controlsEnabled || !m_configControls)
        return;
    const FlagScope updating = m_session->updatingScope();
    m_configControls->apply();
    m_routeFeatures = RouteFeaturesFor(m_routeFeatures, m_config);
}

void TMainForm::n2kSettingsChanged()
{
    if (!m_controlsEnabled || !m_configControls)
        return;
    const FlagScope updating = m_session->updatingScope();
    m_configControls->applyN2K();
}
