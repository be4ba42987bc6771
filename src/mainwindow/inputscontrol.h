#pragma once
// Control logic of the page "NMEA Inputs/Outputs": speeds, talker IDs,
// input modes, priorities, default routes and the priority time-out. The
// option boxes on this page belong to TOptionsControl.

#include "mainwindow/pagecontrol.h"

class QComboBox;
class QLineEdit;
class TInputsPage;

class TInputsControl : public TPageControl
{
    Q_OBJECT
public:
    TInputsControl(TInputsPage &page, const TPageContext &context, QObject *parent);

    // Step 1 of ApplyConfig: this page's values and visibility.
    void apply();

    // Change handlers, named as on the window.
    void cbBaudIOChange(QComboBox *sender);
    void cbPrioChange();
    void cbPrioTimeoutChange();
    void chbRouteClick();
    void cbModeInChange();
    void edtTalkIDKeyPress();
    void edtTalkIDKeyDown(QLineEdit *sender);
    void edtTalkIDExit(QLineEdit *sender);

private:
    void wire();
    QList<QLineEdit *> talkerFields() const;

    TInputsPage &m_page;
    // Set while a refused talker ID is being reported: the message takes the
    // focus, which must not count as leaving the field again.
    bool m_reportingTalkerId = false;
};
