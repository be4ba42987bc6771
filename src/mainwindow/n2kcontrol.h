#pragma once
// Control logic of the page "NMEA 2000": the device function, source address
// and instance of the host, inputs 1 to 4 and conversions. The PGN boxes of
// this page belong to TOptionsControl.

#include "mainwindow/pagecontrol.h"

class TN2KPage;

class TN2KControl : public TPageControl
{
    Q_OBJECT
public:
    TN2KControl(TN2KPage &page, const TPageContext &context, QObject *parent);

    // Step 7 of ApplyConfig; also whenever the device reports addresses or
    // instances.
    void apply();

    // Change handlers, named as on the window.
    void cbDevFuncInChange();
    void edtSAKeyPress();
    void edtDIKeyPress();

private:
    TN2KPage &m_page;
};
